/*
 * Asks where and how one document is exported and turns the widgets' state into a path, a print
 * mode and two flags. The constructor fills the widgets from the remembered settings and the
 * document, accept() checks the path and stores the choices, and the getters compute their answers
 * from the widgets at the time of the call. The file type fixed at construction decides the
 * extension, the folder setting and whether the PDF kind is offered at all.
 */
#include "app/dialogs/frmexportdok.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/exportchoices.h"
#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/variablelist.h"
#include "output/exportdok.h"

namespace {

// These keys name values already stored in users' databases, so renaming one makes the dialog
// forget that choice.
const QString kPrintMode = QStringLiteral("DefaultExportPrintMode");
const QString kNoConversion = QStringLiteral("DefaultExportDisableCurrencyConvert");
const QString kPdfText = QStringLiteral("DefaultExportPdfText");

// PDF and HTML remember separate folders. Any type other than "HTML" falls to the PDF key, as it
// does for the extension in FilePath().
QString folderKey(const QString& fileType)
{
    return fileType == QLatin1String("HTML") ? QStringLiteral("DefaultExportHtmlPath") : QStringLiteral("DefaultExportPdfPath");
}

} // namespace

TfrmExportDok::TfrmExportDok(const QString& fileType, TDokSprzedazy& dok, TVariableList* dbMain,
                             const QString& documentsFolder, QWidget* parent)
    : QDialog(parent), m_fileType(fileType), m_dok(dok), m_db(dbMain)
{
    setWindowTitle(QStringLiteral("Eksportuj dokument"));
    setObjectName(QStringLiteral("frmExportDok"));
    // Both facts are read from the document once, here. PrintMode() uses these copies, so a later
    // change to the document does not reach the open dialog.
    m_origCopy = dok.ShowOrigCopy();
    m_conversionPossible = ExportConversionPossible(dok);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(fileType == QLatin1String("HTML") ? QStringLiteral("Plik HTML:") : QStringLiteral("Plik PDF:"), this));
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edtFilePath"));
    m_path->setMinimumWidth(420);
    auto* browseBtn = new QToolButton(this);
    browseBtn->setText(QStringLiteral("..."));
    browseBtn->setToolTip(QStringLiteral("Wybierz plik"));
    connect(browseBtn, &QToolButton::clicked, this, &TfrmExportDok::browse);
    row->addWidget(m_path);
    row->addWidget(browseBtn);
    lay->addLayout(row);

    // For HTML this block is skipped and m_text stays null; PdfText() and accept() test for that.
    // With no stored choice the default of 1 selects the text PDF.
    if (fileType == QLatin1String("PDF")) {
        auto* kind = new QGroupBox(QStringLiteral("Rodzaj pliku PDF"), this);
        auto* kl = new QVBoxLayout(kind);
        m_pictures = new QRadioButton(QStringLiteral("Obrazy stron (dokładnie jak wydruk)"), kind);
        m_text = new QRadioButton(QStringLiteral("PDF z tekstem (można wyszukiwać i kopiować, mały plik)"), kind);
        m_text->setObjectName(QStringLiteral("rbPdfText"));
        kl->addWidget(m_pictures);
        kl->addWidget(m_text);
        (RememberedInt(m_db, kPdfText, 1) ? m_text : m_pictures)->setChecked(true);
        lay->addWidget(kind);
    }

    m_marks = new QButtonGroup(this);
    m_markGroup = NewMarkGroup(this, m_marks, RememberedInt(m_db, kPrintMode, 0));
    // A document without original/copy marking shows the group greyed, with the remembered mark
    // still selected.
    m_markGroup->setEnabled(m_origCopy);
    lay->addWidget(m_markGroup);

    auto* options = new QGroupBox(QStringLiteral("Opcje"), this);
    auto* ol = new QVBoxLayout(options);
    m_noConversion = new QCheckBox(QStringLiteral("Wyłącz przeliczanie waluty"), options);
    m_noConversion->setObjectName(QStringLiteral("cbxDisableCurrencyConvert"));
    m_noConversion->setChecked(RememberedInt(m_db, kNoConversion, 0) != 0);
    // A PLN document has nothing to convert. Disabling the box leaves its remembered tick in
    // place, so accept() writes the same value back and a PLN export does not reset the choice
    // made for foreign currencies.
    m_noConversion->setEnabled(dok.Waluta() != QLatin1String("PLN"));
    ol->addWidget(m_noConversion);
    lay->addWidget(options);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Eksportuj"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmExportDok::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmExportDok::reject);
    lay->addWidget(buttons);

    // The remembered folder may have been deleted or sit on a drive that is not connected now, so
    // it is used only while it exists.
    QString folder = RememberedStr(m_db, folderKey(fileType));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = documentsFolder;
    m_path->setText(QDir(folder).filePath(ExportFileName(dok, fileType)));
}

// Gives null for an index that has no button in the group.
QRadioButton* TfrmExportDok::MarkButton(int index) const
{
    return qobject_cast<QRadioButton*>(m_marks->button(index));
}

// Only fills in the path field; a cancelled file dialog returns an empty string and leaves the
// field alone. The file dialog is told not to ask about overwriting, and the name picked here may
// still get another extension in FilePath().
void TfrmExportDok::browse()
{
    const bool html = m_fileType == QLatin1String("HTML");
    const QString filter = html ? QStringLiteral("Strony sieci web (*.htm *.html)") : QStringLiteral("Dokumenty PDF (*.pdf)");
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), m_path->text(), filter, nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

// Replaces whatever follows the last dot with the type's extension and keeps earlier dots: for
// HTML, "faktura.1.pdf" becomes "faktura.1.html". A bare file name gets the path ".", the current
// directory.
QString TfrmExportDok::FilePath() const
{
    const QFileInfo fi(m_path->text().trimmed());
    const QString ext = m_fileType == QLatin1String("HTML") ? QStringLiteral(".html") : QStringLiteral(".pdf");
    return QDir(fi.path()).filePath(fi.completeBaseName() + ext);
}

// Passes on the raw state, including -1 from checkedId() when no mark is selected.
TPrintMode TfrmExportDok::PrintMode() const
{
    return ExportPrintMode(m_origCopy, m_marks->checkedId(), m_noConversion->isChecked(), m_conversionPossible);
}

bool TfrmExportDok::PdfText() const
{
    return m_text && m_text->isChecked();
}

bool TfrmExportDok::NoConversion() const
{
    return m_noConversion->isChecked();
}

// Checks the path first, then stores the choices, then closes. A failed check returns early, so
// the dialog stays open and no setting changes.
void TfrmExportDok::accept()
{
    const QFileInfo fi(m_path->text().trimmed());
    // Also catches a path that ends in a slash and a name that is just an extension: ".pdf" has an
    // empty base name.
    if (fi.completeBaseName().isEmpty()) {
        bsMessageDlg(QStringLiteral("Podaj nazwę pliku."), mtError, QString(), mbOK, this);
        m_path->setFocus();
        return;
    }
    if (!QFileInfo(fi.path()).isDir()) {
        bsMessageDlg(QStringLiteral("Folder \"%1\" nie istnieje.").arg(fi.path()), mtError, QString(), mbOK, this);
        m_path->setFocus();
        return;
    }
    if (m_db) {
        // The values are written one after another, so a KvError skips the remaining ones and
        // keeps those already written.
        try {
            // Stored as an absolute path, because a relative one would point elsewhere when the
            // program is started from another directory.
            m_db->SetStr(folderKey(m_fileType), fi.absolutePath());
            m_db->SetInt(kPrintMode, m_marks->checkedId() < 0 ? 0 : m_marks->checkedId());
            m_db->SetBool(kNoConversion, m_noConversion->isChecked());
            // The PDF kind is written only where the database already has this setting; it is not
            // created here.
            if (m_text && m_db->Exists(kPdfText))
                m_db->SetInt(kPdfText, m_text->isChecked() ? 1 : 0);
        } catch (const KvError&) {
            // Remembering the choices must not stop the export.
        }
    }
    QDialog::accept();
}
