/*
 * Collects what is needed to mail a document and hands it over as one options record. The
 * constructor fills the fields from the document, the recipient and the remembered settings, and
 * takes two facts about the document that later decide the print mode. Options reads the widgets
 * at the moment of the call, both for the preview button and for sending. accept is the gate: it
 * checks the addresses, stores the choices for the next time and then closes the dialog.
 */
#include "app/dialogs/frmsendmail.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/widgets/exportchoices.h"
#include "app/widgets/messagedlg.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/variablelist.h"
#include "output/exportdok.h"


// The document is held by reference and the settings by plain pointer, so both must outlive the
// dialog. Settings are read here and written back in accept under the same keys, which have to
// stay in step.
TfrmSendMail::TfrmSendMail(TDokSprzedazy& dok, const TMailAddress& recipient, TVariableList* dbMain, QWidget* parent)
    : QDialog(parent), m_dok(dok), m_db(dbMain)
{
    setWindowTitle(QStringLiteral("Wyślij dokument"));
    setObjectName(QStringLiteral("frmSendMail"));
    m_origCopy = dok.ShowOrigCopy();
    m_conversionPossible = ExportConversionPossible(dok);

    auto* lay = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    lay->addWidget(m_tabs);

    // The message.
    auto* msg = new QWidget(m_tabs);
    auto* g = new QGridLayout(msg);
    g->addWidget(new QLabel(QStringLiteral("Adres"), msg), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nazwa"), msg), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Do:"), msg), 1, 0);
    m_to = new QLineEdit(recipient.Address, msg);
    m_to->setObjectName(QStringLiteral("edtTo"));
    m_toName = new QLineEdit(recipient.Name, msg);
    m_toName->setObjectName(QStringLiteral("edtToName"));
    g->addWidget(m_to, 1, 1);
    g->addWidget(m_toName, 1, 2);
    m_copy = new QCheckBox(QStringLiteral("Kopia do:"), msg);
    // The last copy address is filled in, but the box beside it stays unticked, so a copy goes out
    // just when the user asks for it.
    m_copyTo = new QLineEdit(RememberedStr(m_db, QStringLiteral("DefaultSendCCMailAddress")), msg);
    m_copyTo->setObjectName(QStringLiteral("edtCopyTo"));
    m_copyToName = new QLineEdit(RememberedStr(m_db, QStringLiteral("DefaultSendCCMailName")), msg);
    m_copyToName->setObjectName(QStringLiteral("edtCopyToName"));
    g->addWidget(m_copy, 2, 0);
    g->addWidget(m_copyTo, 2, 1);
    g->addWidget(m_copyToName, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Temat:"), msg), 3, 0);
    m_subject = new QLineEdit(DefaultMailSubject(dok), msg);
    m_subject->setObjectName(QStringLiteral("edtSubject"));
    g->addWidget(m_subject, 3, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Treść:"), msg), 4, 0, Qt::AlignTop);
    m_body = new QPlainTextEdit(msg);
    m_body->setObjectName(QStringLiteral("mmoBody"));
    // The explicit QString gives replace, which changes a string in place, a copy to work on. The
    // editor then holds plain \n line ends, and Options returns the body with them.
    m_body->setPlainText(QString(DefaultMailBody(dok)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    g->addWidget(m_body, 4, 1, 1, 2);
    m_receipt = new QCheckBox(QStringLiteral("Żądaj potwierdzenia doręczenia"), msg);
    m_receipt->setChecked(RememberedBool(m_db, QStringLiteral("DefaultDisposNotification")));
    g->addWidget(m_receipt, 5, 1, 1, 2);
    auto* hint = new QLabel(QStringLiteral("W temacie i treści można użyć wartości dokumentu w nawiasach, np. [Numer], [DoZaplaty]."), msg);
    hint->setWordWrap(true);
    g->addWidget(hint, 6, 1, 1, 2);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(2, 2);
    m_tabs->addTab(msg, QStringLiteral("Wiadomość"));

    // The attachment.
    auto* att = new QWidget(m_tabs);
    auto* al = new QVBoxLayout(att);
    // The label shows rich text because of the bold tag, so the caption is escaped; otherwise a &
    // or < in it would be read as markup.
    auto* caption = new QLabel(QStringLiteral("<b>%1</b>").arg(DokCaptionLocal(dok).toHtmlEscaped()), att);
    al->addWidget(caption);
    auto* fmt = new QGroupBox(QStringLiteral("Format załącznika"), att);
    auto* fl = new QVBoxLayout(fmt);
    m_pdf = new QRadioButton(QStringLiteral("PDF"), fmt);
    m_html = new QRadioButton(QStringLiteral("HTML"), fmt);
    auto* pdfKind = new QHBoxLayout;
    m_pdfText = new QRadioButton(QStringLiteral("z tekstem"), fmt);
    m_pdfPictures = new QRadioButton(QStringLiteral("obrazy stron"), fmt);
    // The four radio buttons share one parent, and Qt would make them a single exclusive set.
    // Separate groups let the PDF kind and the file format each keep their own choice.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_pdfText);
    kinds->addButton(m_pdfPictures);
    // The text form matches the printout page for page and is far smaller.
    (RememberedInt(m_db, QStringLiteral("DefaultExportPdfText"), 1) ? m_pdfText : m_pdfPictures)->setChecked(true);
    pdfKind->addSpacing(24);
    pdfKind->addWidget(m_pdfText);
    pdfKind->addWidget(m_pdfPictures);
    pdfKind->addStretch();
    // A remembered format other than exactly "HTML", including none at all, selects PDF.
    auto* formats = new QButtonGroup(this);
    formats->addButton(m_pdf);
    formats->addButton(m_html);
    fl->addWidget(m_pdf);
    fl->addLayout(pdfKind);
    fl->addWidget(m_html);
    (RememberedStr(m_db, QStringLiteral("DefaultSendAttachmentFormat")) == QLatin1String("HTML") ? m_html : m_pdf)->setChecked(true);
    al->addWidget(fmt);
    m_marks = new QButtonGroup(this);
    m_markGroup = NewMarkGroup(att, m_marks, RememberedInt(m_db, QStringLiteral("DefaultSendPrintMode"), 0));
    // The marking can be changed just for a document whose ShowOrigCopy() was true when the dialog
    // was built.
    m_markGroup->setEnabled(m_origCopy);
    al->addWidget(m_markGroup);
    m_noConversion = new QCheckBox(QStringLiteral("Wyłącz przeliczanie waluty"), att);
    m_noConversion->setChecked(RememberedBool(m_db, QStringLiteral("DefaultSendDisableCurrencyConvert")));
    // For a document in PLN the box is disabled but keeps its remembered tick, so accept writes
    // the same value back and the choice survives.
    m_noConversion->setEnabled(dok.Waluta() != QLatin1String("PLN"));
    al->addWidget(m_noConversion);
    al->addStretch();
    m_tabs->addTab(att, QStringLiteral("Załącznik"));

    auto* buttons = new QHBoxLayout;
    m_previewBtn = new QPushButton(QStringLiteral("&Podgląd"), this);
    m_settingsBtn = new QPushButton(QStringLiteral("&Ustawienia"), this);
    auto* send = new QPushButton(QStringLiteral("&Wyślij"), this);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    send->setDefault(true);
    buttons->addWidget(m_previewBtn);
    buttons->addWidget(m_settingsBtn);
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(send, &QPushButton::clicked, this, &TfrmSendMail::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmSendMail::reject);
    // The preview works on the fields as they stand, without the address checks of accept. A
    // KvError is shown here and leaves the dialog open, because an exception must not escape into
    // Qt's event loop.
    connect(m_previewBtn, &QPushButton::clicked, this, [this] {
        if (!Preview)
            return;
        try {
            Preview(Options());
        } catch (const KvError& e) {
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        }
    });
    connect(m_settingsBtn, &QPushButton::clicked, this, [this] {
        if (OpenSettings)
            OpenSettings();
    });
    connect(m_copy, &QCheckBox::toggled, this, &TfrmSendMail::updateEnabled);
    // Watching the PDF button is enough: the two formats exclude each other, so choosing HTML
    // toggles it as well.
    connect(m_pdf, &QRadioButton::toggled, this, &TfrmSendMail::updateEnabled);
    // The buttons were checked before the connections were made, so the enabled states are set
    // once by hand.
    updateEnabled();
    // Both callbacks are still empty at this point, so the two buttons start disabled. Whoever
    // assigns Preview or OpenSettings must call EnableButtons afterwards.
    EnableButtons();
    resize(620, 440);
}

void TfrmSendMail::EnableButtons()
{
    m_previewBtn->setEnabled(bool(Preview));
    m_settingsBtn->setEnabled(bool(OpenSettings));
}

void TfrmSendMail::updateEnabled()
{
    m_copyTo->setEnabled(m_copy->isChecked());
    m_copyToName->setEnabled(m_copy->isChecked());
    m_pdfText->setEnabled(m_pdf->isChecked());
    m_pdfPictures->setEnabled(m_pdf->isChecked());
}

// The comparison is exact, so "html" in small letters yields the PDF button.
QRadioButton* TfrmSendMail::FormatButton(const QString& format) const
{
    return format == QLatin1String("HTML") ? m_html : m_pdf;
}

bool TfrmSendMail::NoConversion() const
{
    return m_noConversion->isChecked();
}

TDokMailOptions TfrmSendMail::Options() const
{
    TDokMailOptions o;
    o.To = {m_to->text().trimmed(), m_toName->text().trimmed()};
    // A copy needs both the tick and an address; a name alone leaves Cc unset.
    if (m_copy->isChecked() && !m_copyTo->text().trimmed().isEmpty())
        o.Cc = TMailAddress{m_copyTo->text().trimmed(), m_copyToName->text().trimmed()};
    o.Subject = m_subject->text();
    o.Body = m_body->toPlainText();
    o.DispositionNotification = m_receipt->isChecked();
    o.Html = m_html->isChecked();
    // This reports the PDF kind even while HTML is chosen, as the disabled buttons keep their
    // state.
    o.PdfText = m_pdfText->isChecked();
    // Combines the two facts taken in the constructor with the current marking and currency box.
    o.PrintMode = ExportPrintMode(m_origCopy, m_marks->checkedId(), m_noConversion->isChecked(), m_conversionPossible);
    return o;
}

// Each failed check shows a message and returns before anything is stored, leaving the dialog open
// with the entries intact.
void TfrmSendMail::accept()
{
    if (m_to->text().trimmed().isEmpty()) {
        bsMessageDlg(QStringLiteral("Nie podano adresu email odbiorcy."), mtError, QString(), mbOK, this);
        m_tabs->setCurrentIndex(0);
        m_to->setFocus();
        return;
    }
    // The copy address is tested under the same condition by which Options uses it, so an unticked
    // or empty one does not block sending.
    if (!IsPlainMailAddress(m_to->text().trimmed())
        || (m_copy->isChecked() && !m_copyTo->text().trimmed().isEmpty() && !IsPlainMailAddress(m_copyTo->text().trimmed()))) {
        bsMessageDlg(QStringLiteral("Adres e-mail jest nieprawidłowy. Wpisz sam adres, na przykład jan@firma.pl."), mtError,
                     QString(), mbOK, this);
        // The message page comes to the front first, since the field to correct may be hidden
        // behind the attachment page. If the recipient is fine, the focus goes to the copy
        // address.
        m_tabs->setCurrentIndex(0);
        (IsPlainMailAddress(m_to->text().trimmed()) ? m_copyTo : m_to)->setFocus();
        return;
    }
    if (m_db) {
        // The writes share one try block, so the first KvError skips those that remain and the
        // dialog still closes as accepted.
        try {
            m_db->SetStr(QStringLiteral("DefaultSendAttachmentFormat"), m_html->isChecked() ? QStringLiteral("HTML") : QStringLiteral("PDF"));
            // checkedId() is -1 when no marking is chosen; it is stored as 0, which is also the
            // default used when the setting is read.
            m_db->SetInt(QStringLiteral("DefaultSendPrintMode"), std::max(0, m_marks->checkedId()));
            m_db->SetBool(QStringLiteral("DefaultDisposNotification"), m_receipt->isChecked());
            m_db->SetBool(QStringLiteral("DefaultSendDisableCurrencyConvert"), m_noConversion->isChecked());
            // Without the tick the stored copy address is left alone and is offered again next
            // time.
            if (m_copy->isChecked()) {
                m_db->SetStr(QStringLiteral("DefaultSendCCMailAddress"), m_copyTo->text().trimmed());
                m_db->SetStr(QStringLiteral("DefaultSendCCMailName"), m_copyToName->text().trimmed());
            }
            // The PDF kind is updated just where the setting already exists. Otherwise nothing is
            // created and the constructor keeps falling back to 1, the text form.
            if (m_pdf->isChecked() && m_db->Exists(QStringLiteral("DefaultExportPdfText")))
                m_db->SetInt(QStringLiteral("DefaultExportPdfText"), m_pdfText->isChecked() ? 1 : 0);
        } catch (const KvError&) {
            // Remembering the choices must not stop the message.
        }
    }
    QDialog::accept();
}
