/*
 * Asks for the values of one dental-laboratory XML file and hands them over as parameters, folder,
 * file name and an optional VAT rate. Reset() prepares the dialog at the start of an export and
 * Fill() puts in the proposals for a document; fields that Fill() does not touch keep what the
 * user set. accept() lets the dialog close with OK only when folder and file name are given and
 * both NEM numbers parse, and Params() relies on that check. "Pomiń" ends the dialog with a result
 * of its own and checks nothing.
 */
#include "app/dialogs/frmdentalexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/vatrates.h"

namespace {

// The object name is more than a label: Field() finds the boxes by it.
QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

TfrmDentalExport::TfrmDentalExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKZBV_VDZI_XML_Export"));
    setWindowTitle(QStringLiteral("Eksportowanie KZBV/VDZI XML"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Ścieżka do folderu zapisu eksportowanych plików dokumentów"), this));
    auto* pathRow = new QHBoxLayout;
    m_path = edit("edtPath", this);
    auto* browse = new QPushButton(QStringLiteral("Przeglądaj..."), this);
    // Keeps Enter for "OK" instead of opening the folder chooser.
    browse->setAutoDefault(false);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    lay->addLayout(pathRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseFolder ? ChooseFolder(m_path->text())
                                            : QFileDialog::getExistingDirectory(this, QStringLiteral("Wybierz folder"), m_path->text());
        if (!chosen.isEmpty())
            m_path->setText(QDir::toNativeSeparators(chosen));
    });

    auto* group = new QGroupBox(QStringLiteral("Dokument"), this);
    auto* form = new QFormLayout(group);
    m_fileName = edit("edtFileName", group);
    m_laborId = edit("edtLaborID", group);
    m_region = new QComboBox(group);
    m_region->setObjectName(QStringLiteral("cmbRegion"));
    m_region->addItems(Dental::Regions());
    m_nemPrice = edit("edtCenaNEM", group);
    m_nemValue = edit("edtWartoscNEM", group);
    m_order = edit("edtNumerZlecenia", group);
    form->addRow(QStringLiteral("Nazwa pliku"), m_fileName);
    form->addRow(QStringLiteral("Identyfikator sprzedawcy (Labor-ID)"), m_laborId);
    form->addRow(QStringLiteral("Region (Abrechnungsbereich)"), m_region);
    form->addRow(QStringLiteral("Cena jednostkowa NEM"), m_nemPrice);
    form->addRow(QStringLiteral("Wartość NEM"), m_nemValue);
    form->addRow(QStringLiteral("Numer zlecenia (Auftragsnummer)"), m_order);
    m_force = new QCheckBox(QStringLiteral("Wymuś zmianę stawki VAT w dokumencie na"), group);
    m_force->setObjectName(QStringLiteral("cbxForceDiffVat"));
    m_rate = new QComboBox(group);
    m_rate->setObjectName(QStringLiteral("cmbStawka"));
    for (const TVatRateRow& r : VatRates().Rows()) {
        if (!r.Enabled)
            continue;
        // The short name and the description are joined by two blanks; when one of them is empty
        // the other stands alone.
        const QString label = r.Skrot.isEmpty() ? r.Opis : r.Skrot + (r.Opis.isEmpty() ? QString() : QStringLiteral("  ") + r.Opis);
        // The raw value travels with the entry, so ForcedRate() rebuilds the exact rate and does
        // not parse the label.
        m_rate->addItem(label, QVariant::fromValue<qint64>(r.Stawka.raw()));
    }
    // A rate rather than a code (exempt, reverse charge) is the likely choice.
    for (int i = 0; i < m_rate->count(); ++i)
        if (m_rate->itemData(i).value<qint64>() >= 0) {
            m_rate->setCurrentIndex(i);
            break;
        }
    // Matches the unticked box; from here on the toggled signal keeps the two together.
    m_rate->setEnabled(false);
    connect(m_force, &QCheckBox::toggled, m_rate, &QWidget::setEnabled);
    form->addRow(m_force, m_rate);
    lay->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    QPushButton* skip = buttons->addButton(QStringLiteral("Pomiń"), QDialogButtonBox::ActionRole);
    skip->setObjectName(QStringLiteral("btnPomin"));
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmDentalExport::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The value 2 stands beside QDialog's Rejected (0) and Accepted (1), so the caller can tell
    // skipping one document from cancelling.
    connect(skip, &QPushButton::clicked, this, [this] { done(Skipped); });
    lay->addWidget(buttons);
    resize(560, sizeHint().height());
}

// The tick that forces a rate and the chosen rate are left alone, so they carry over from an
// earlier use of the same dialog.
void TfrmDentalExport::Reset(const QString& desktop)
{
    m_path->setText(QDir::toNativeSeparators(QDir(desktop).filePath(QStringLiteral("Eksport dokumentów"))));
    m_region->setCurrentIndex(0);
    m_nemPrice->setText(QStringLiteral("0"));
    m_nemValue->setText(QStringLiteral("0"));
}

// Overwrites the NEM zeros set by Reset(), while folder and region stay as the user left them
// between documents.
void TfrmDentalExport::Fill(const TDentalDefaults& proposed)
{
    m_fileName->setText(proposed.FileName);
    m_laborId->setText(proposed.LaborID);
    m_order->setText(proposed.OrderNumber);
    m_nemPrice->setText(proposed.NemPrice);
    m_nemValue->setText(proposed.NemValue);
}

// Meant to be read after accept(): the results of ParseNumber are ignored here because accept()
// has already refused text that does not parse.
TDentalParams TfrmDentalExport::Params() const
{
    TDentalParams p;
    p.LaborID = m_laborId->text().trimmed();
    p.Region = Dental::RegionCode(m_region->currentText());
    Dental::ParseNumber(m_nemPrice->text(), &p.NemPrice);
    Dental::ParseNumber(m_nemValue->text(), &p.NemValue);
    p.OrderNumber = m_order->text().trimmed();
    return p;
}

QString TfrmDentalExport::Folder() const
{
    // The box shows the platform's separators and callers get forward slashes, so on Windows
    // C:\Eksport is returned as C:/Eksport.
    return QDir::fromNativeSeparators(m_path->text().trimmed());
}

QString TfrmDentalExport::FileName() const
{
    return m_fileName->text().trimmed();
}

std::optional<Money> TfrmDentalExport::ForcedRate() const
{
    // No value means that the document keeps its own rates. The index is below zero when no rate
    // is enabled and the list is empty.
    if (!m_force->isChecked() || m_rate->currentIndex() < 0)
        return std::nullopt;
    return Money::fromRaw(m_rate->currentData().value<qint64>());
}

// Gives null for a name that no line edit of the dialog carries.
QLineEdit* TfrmDentalExport::Field(const char* objectName) const
{
    return findChild<QLineEdit*>(QLatin1String(objectName));
}

void TfrmDentalExport::accept()
{
    // Leaves the dialog open with the faulty field selected, ready for typing over. It returns
    // nothing, so "return refuse(...)" both reports and leaves accept().
    const auto refuse = [this](QLineEdit* field, const QString& message) {
        bsMessageDlg(message, mtWarning, windowTitle(), mbOK, this);
        field->setFocus();
        field->selectAll();
    };
    if (Folder().isEmpty())
        return refuse(m_path, QStringLiteral("Podaj folder zapisu plików."));
    if (FileName().isEmpty())
        return refuse(m_fileName, QStringLiteral("Podaj nazwę pliku."));
    // The null target asks only whether the text is a number; Params() reads the value later.
    if (!Dental::ParseNumber(m_nemPrice->text(), nullptr))
        return refuse(m_nemPrice, QStringLiteral("Nieprawidłowa liczba w polu \"Cena jednostkowa NEM\"."));
    if (!Dental::ParseNumber(m_nemValue->text(), nullptr))
        return refuse(m_nemValue, QStringLiteral("Nieprawidłowa liczba w polu \"Wartość NEM\"."));
    QDialog::accept();
}
