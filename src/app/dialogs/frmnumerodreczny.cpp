/*
 * Lets the user set a document's number by hand, either as one free text or as counter, field
 * width, prefix and suffix with a live preview. Fill comes first: it remembers the document and
 * picks the page that suits it. NumberText then supplies the resulting number to both the preview
 * and the check on OK, which refuses an empty or already used number. The document itself is
 * changed only when Store is called.
 */
#include "app/dialogs/frmnumerodreczny.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/dokument.h"
#include "document/kverror.h"
#include "storage/numbering.h"
#include "storage/numberingeditor.h"

TfrmNumerOdreczny::TfrmNumerOdreczny(const QSqlDatabase& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmNumerOdreczny"));
    setWindowTitle(QStringLiteral("Ustaw odręcznie numer dokumentu"));
    m_modes = new QStackedWidget(this);

    auto* textPage = new QWidget(m_modes);
    m_text = new QLineEdit(textPage);
    m_text->setObjectName(QStringLiteral("edtNumer"));
    auto* tl = new QVBoxLayout(textPage);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* prompt = new QLabel(QStringLiteral("&Podaj odręczny numer dokumentu:"), textPage);
    prompt->setBuddy(m_text);
    tl->addWidget(prompt);
    tl->addWidget(m_text);
    tl->addStretch();
    // The text page has to be added first: TextMode and Fill identify it by index 0 and the parts
    // page by index 1.
    m_modes->addWidget(textPage);

    auto* partsPage = new QWidget(m_modes);
    m_counter = new QSpinBox(partsPage);
    m_counter->setObjectName(QStringLiteral("spnNumer"));
    m_counter->setRange(TNumerEditor::MinCounter, TNumerEditor::MaxCounter);
    m_size = new QSpinBox(partsPage);
    m_size->setObjectName(QStringLiteral("spnSize"));
    m_size->setRange(TNumerEditor::MinSize, TNumerEditor::MaxSize);
    m_prefix = new QLineEdit(partsPage);
    m_prefix->setObjectName(QStringLiteral("edtPrefix"));
    m_sufix = new QLineEdit(partsPage);
    m_sufix->setObjectName(QStringLiteral("edtSufix"));
    m_preview = new QLabel(partsPage);
    m_preview->setObjectName(QStringLiteral("lblNumer"));
    // Prefix and suffix are free text, so the preview must not interpret them as markup.
    m_preview->setTextFormat(Qt::PlainText);
    QFont bold = m_preview->font();
    bold.setBold(true);
    m_preview->setFont(bold);
    auto* help = new QLabel(TNumerEditor::PlaceholderHelp(), partsPage);
    help->setWordWrap(true);
    help->setEnabled(false);
    auto* form = new QFormLayout(partsPage);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Numer &bieżący:"), m_counter);
    form->addRow(QStringLiteral("Pole n&umeru:"), m_size);
    form->addRow(QStringLiteral("P&rzedrostek:"), m_prefix);
    form->addRow(QStringLiteral("Prz&yrostek:"), m_sufix);
    form->addRow(help);
    form->addRow(QStringLiteral("Numer:"), m_preview);
    m_modes->addWidget(partsPage);
    connect(m_counter, &QSpinBox::valueChanged, this, [this] { refreshPreview(); });
    connect(m_size, &QSpinBox::valueChanged, this, [this] { refreshPreview(); });
    connect(m_prefix, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    connect(m_sufix, &QLineEdit::textChanged, this, [this] { refreshPreview(); });

    auto* buttons = OkCancelButtons(this);
    InstallHelp(this, &Hooks, QStringLiteral("NumerOdreczny"), buttons);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_modes);
    main->addWidget(buttons);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 55);
}

bool TfrmNumerOdreczny::TextMode() const
{
    return m_modes->currentIndex() == 0;
}

// Keeps the address of `dok`, not a copy, so the document must stay alive as long as the dialog
// may preview or accept.
void TfrmNumerOdreczny::Fill(const TDokument& dok)
{
    m_dok = &dok;
    const bool text = ManualNumberAsText(dok);
    m_modes->setCurrentIndex(text ? 0 : 1);
    if (text) {
        m_text->setText(dok.Numer());
        m_text->selectAll();
        m_text->setFocus();
    } else {
        // With signals blocked, the four fields change without a preview in between that would mix
        // the old and new document's values. The single refresh below then shows the complete set.
        const QSignalBlocker b1(m_counter), b2(m_size), b3(m_prefix), b4(m_sufix);
        m_counter->setValue(dok.Num_num);
        m_size->setValue(dok.Num_size);
        m_prefix->setText(dok.Num_prefix);
        m_sufix->setText(dok.Num_sufix);
        m_counter->selectAll();
        m_counter->setFocus();
    }
    refreshPreview();
    adjustSize();
}

void TfrmNumerOdreczny::refreshPreview()
{
    // The field signals are connected in the constructor, so a change can arrive before Fill; the
    // preview is then left empty.
    m_preview->setText(m_dok ? NumberText() : QString());
}

// Typed text is trimmed, so " 15/A " gives "15/A" and blanks alone give an empty number, which
// accept refuses. In parts mode the number is computed from the document and the four fields, and
// is empty without a document.
QString TfrmNumerOdreczny::NumberText() const
{
    if (TextMode())
        return m_text->text().trimmed();
    return m_dok ? ManualNumberPreview(*m_dok, m_counter->value(), m_size->value(), m_prefix->text(), m_sufix->text())
                 : QString();
}

void TfrmNumerOdreczny::accept()
{
    const QString numer = NumberText();
    QWidget* focus = TextMode() ? static_cast<QWidget*>(m_text) : m_counter;
    // Shows the reason, then returns focus to the main field of the visible page. Each caller
    // returns straight after it, so the dialog stays open.
    auto refuse = [&](const QString& message) {
        bsMessageDlg(message, mtInformation, windowTitle(), mbOK, this);
        focus->setFocus();
    };
    if (numer.isEmpty())
        return refuse(QStringLiteral("Podaj numer dokumentu."));
    // The lookup needs the document's type and an open database; if either is missing, a non-empty
    // number is accepted without it.
    if (m_dok && m_db.isOpen()) {
        try {
            if (TNumbering::NumberExists(m_db, numer, m_dok->DokTyp()))
                return refuse(QStringLiteral("Dokument tego rodzaju o numerze %1 jest już zapisany w tabeli dokumentów. "
                                             "Podaj inny numer.")
                                  .arg(QuoteForMessage(numer)));
        } catch (const KvError& e) {
            // A failed lookup also refuses, since it leaves unknown whether the number is taken.
            return refuse(e.message());
        }
    }
    QDialog::accept();
}

// Makes no checks of its own, so call it after OK. It writes to the document passed in, using the
// trimmed text or the same four values that feed the preview.
void TfrmNumerOdreczny::Store(TDokument& dok) const
{
    if (TextMode())
        SetManualNumberText(dok, NumberText());
    else
        SetManualNumberParts(dok, m_counter->value(), m_size->value(), m_prefix->text(), m_sufix->text());
}
