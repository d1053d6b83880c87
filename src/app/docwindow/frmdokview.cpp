/*
 * Shows one sales document as a print image in its own window. A loader reads the document from a
 * file or a byte stream, and a report turns it into the pages that the preview draws. Both ways of
 * opening end in loaded(), which gives the document to the report, ties its change callbacks to
 * the window and builds the image. The window owns the loader and the report, while the preview
 * only borrows the report.
 */
#include "app/docwindow/frmdokview.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/pgpreview.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "output/dokform.h"

TFrmDokView::TFrmDokView(std::shared_ptr<TDokServices> services, QWidget* parent)
    : TFrmDokBase(parent), m_loader(std::make_unique<TDokLoader>(std::move(services))),
      m_report(std::make_unique<TDokReport>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QLabel(this);
    m_header->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_header);
    m_preview = new TpgPreview(this);
    layout->addWidget(m_preview, 1);
    m_preview->SetReport(&m_report->Report());
    connect(m_preview, &TpgPreview::pageChanged, this, &TFrmDokBase::statusChanged);
}

// The report is a member and is destroyed before the QWidget base deletes its children, so the
// preview has to let go of it here.
TFrmDokView::~TFrmDokView()
{
    // The preview is a child widget and goes before the report it shows.
    m_preview->SetReport(nullptr);
}

TDokSprzedazy* TFrmDokView::Dok() const
{
    return m_loader->Dok();
}

void TFrmDokView::OpenFromFile(const QString& fileName)
{
    m_loader->OpenFromFile(fileName);
    loaded();
}

void TFrmDokView::OpenFromStream(const QByteArray& value)
{
    m_loader->OpenFromStream(value);
    loaded();
}

void TFrmDokView::loaded()
{
    TDokSprzedazy* dok = m_loader->Dok();
    m_report->SetDok(dok);
    if (dok) {
        dok->OnChange = [this](TDokument&) { emit statusChanged(); };
        dok->OnFileNameChange = [this](TDokument&) {
            setWindowTitle(DokTitle());
            emit statusChanged();
        };
    }
    const QString title = DokTitle();
    // A document without a title is named after its bare file name, without the folder.
    setWindowTitle(title.isEmpty() ? QFileInfo(DokFileName()).fileName() : title);
    m_header->setText(DokFileName().isEmpty() ? QString()
                                              : QStringLiteral("Plik: %1").arg(QDir::toNativeSeparators(DokFileName())));
    ReMakeReport();
}

void TFrmDokView::SaveToFile(const QString& fileName)
{
    m_loader->SaveToFile(fileName, true);
    m_header->setText(QStringLiteral("Plik: %1").arg(QDir::toNativeSeparators(DokFileName())));
    setWindowTitle(DokTitle());
    emit statusChanged();
}

void TFrmDokView::ReMakeReport()
{
    if (!m_loader->Dok())
        return;
    m_report->ReMakeReport();
    m_preview->RedrawAll();
    // Keeps the page being read across a rebuild: page 3 stays 3, and a value below 1 becomes 1.
    m_preview->SetPage(qMax(1, m_preview->Page()));
    emit statusChanged();
}
