/*
 * Builds two dialogs from shared helpers for choice buttons and for the bottom row. A click on a
 * choice button stores its answer in the dialog's members and then calls accept(), so the caller
 * reads the getters after the dialog has closed as accepted. Cancelling calls reject() and stores
 * nothing, so the choice then still holds its initial value. The document dialog also checks a
 * typed page list before it stores anything, and a bad list keeps it open.
 */
#include "app/printdialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/messagedlg.h"

namespace {

QPushButton* choiceButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setMinimumHeight(34);
    // QDialog makes an auto-default button the default one when it gets the focus. With that off,
    // Enter stays with the button given setDefault(true).
    b->setAutoDefault(false);
    return b;
}

// Page lists as the printing engine reads them: numbers and ranges ("1-3", "5-") apart by commas.
const QRegularExpression& pageListPattern()
{
    // Each item needs a leading number, so "1-3,5-" passes while "-3", "1,,2" and an empty text
    // fail. Only the form is tested: "5-2" passes too.
    static const QRegularExpression re(QStringLiteral("^\\s*\\d+\\s*(-\\s*\\d*\\s*)?(,\\s*\\d+\\s*(-\\s*\\d*\\s*)?)*$"));
    return re;
}

// The caption must match the button's text exactly, including any "&" for the shortcut key.
QPushButton* findButton(const QList<QPushButton*>& buttons, const QString& caption)
{
    for (QPushButton* b : buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// "&Ustawienia drukarki..." on the left, "Anuluj" on the right.
QHBoxLayout* bottomRow(QDialog* dlg, const std::function<void()>& setup, bool setupEnabled)
{
    // The row has no parent yet; the caller's addLayout() hands it to the dialog's layout. The
    // buttons belong to the dialog from the start.
    auto* row = new QHBoxLayout;
    auto* b = new QPushButton(QStringLiteral("&Ustawienia drukarki..."), dlg);
    b->setObjectName(QStringLiteral("btnPrinterSetup"));
    b->setAutoDefault(false);
    b->setEnabled(setupEnabled && setup != nullptr);
    // The callback is copied into the lambda, because the reference parameter may be gone by the
    // time of the click. Calling an empty std::function would throw, hence the test.
    QObject::connect(b, &QPushButton::clicked, dlg, [setup] {
        if (setup)
            setup();
    });
    row->addWidget(b);
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), dlg);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    row->addWidget(cancel);
    return row;
}

} // namespace

// Fills the window from top to bottom, with choices that depend on OrigCopy. Both variants add at
// least one button, which m_buttons.first() below relies on.
TfrmPrintDok::TfrmPrintDok(const TOptions& options, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPrintDok"));
    setWindowTitle(QStringLiteral("Drukowanie dokumentu"));
    auto* layout = new QVBoxLayout(this);

    auto* choices = new QGroupBox(options.OrigCopy ? QStringLiteral("Co wydrukować") : QStringLiteral("Liczba egzemplarzy"),
                                  this);
    // This must exist before the first addChoice(), which places its button through the box's
    // layout().
    auto* choiceLayout = new QVBoxLayout(choices);
    if (options.OrigCopy) {
        addChoice(QStringLiteral("Drukuj oryginał i kopię"), TPrintChoice::OriginalAndCopy, 1, choices);
        addChoice(QStringLiteral("Tylko oryginał"), TPrintChoice::OriginalOnly, 1, choices);
        addChoice(QStringLiteral("Tylko kopię"), TPrintChoice::CopyOnly, 1, choices);
        addChoice(QStringLiteral("Na papierze samokopiującym"), TPrintChoice::SelfCopy, 1, choices);
    } else {
        addChoice(QStringLiteral("Drukuj jeden egzemplarz"), TPrintChoice::Copies, 1, choices);
        addChoice(QStringLiteral("Drukuj dwa egzemplarze"), TPrintChoice::Copies, 2, choices);
        // A count of 0 means that the spin box is read at the click, so the box may be created
        // after this button. It exists only in this variant.
        addChoice(QStringLiteral("Drukuj poniższą liczbę egzemplarzy"), TPrintChoice::Copies, 0, choices);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Liczba egzemplarzy:"), choices);
        m_copiesBox = new QSpinBox(choices);
        m_copiesBox->setObjectName(QStringLiteral("edtCopies"));
        m_copiesBox->setRange(1, 99);
        // Starts at 3, the first count without a button of its own.
        m_copiesBox->setValue(3);
        label->setBuddy(m_copiesBox);
        row->addWidget(label);
        row->addWidget(m_copiesBox);
        row->addStretch();
        choiceLayout->addLayout(row);
    }
    m_buttons.first()->setDefault(true);
    layout->addWidget(choices);

    auto* pages = new QGroupBox(QStringLiteral("Numery stron"), this);
    auto* pagesLayout = new QHBoxLayout(pages);
    m_pageSelect = new QCheckBox(QStringLiteral("Wybierz numery stron"), pages);
    m_pageSelect->setObjectName(QStringLiteral("cbxPageSelect"));
    m_pageList = new QLineEdit(InitialPageList(options.PagesCount), pages);
    m_pageList->setObjectName(QStringLiteral("edtPages"));
    // This only limits which characters can be typed, so "1--" gets through here. The full form is
    // tested when a choice button is clicked.
    m_pageList->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9, -]*")), m_pageList));
    m_pageList->setToolTip(QStringLiteral("Na przykład: 1,3-5"));
    m_pageList->setEnabled(false);
    // Unticking disables the field but keeps its text; Pages() then ignores it.
    connect(m_pageSelect, &QCheckBox::toggled, m_pageList, &QLineEdit::setEnabled);
    pagesLayout->addWidget(m_pageSelect);
    pagesLayout->addWidget(m_pageList, 1);
    layout->addWidget(pages);

    m_conversion = new QCheckBox(options.OrigCopy ? QStringLiteral("Drukuj oryginał bez przeliczenia walut")
                                                  : QStringLiteral("Wydrukuj jeden egzemplarz bez przeliczenia walut"),
                                 this);
    m_conversion->setObjectName(QStringLiteral("cbxWithoutConversion"));
    // The stored state is shown even when the box is disabled, so WithoutConversion() hands it
    // back unchanged if no conversion is possible.
    m_conversion->setChecked(options.WithoutConversion);
    m_conversion->setEnabled(options.ConversionPossible);
    layout->addWidget(m_conversion);

    layout->addLayout(bottomRow(this, options.PrinterSetup, options.PrinterSetupEnabled));
    setMinimumWidth(380);
}

// Adds a button to the box and to m_buttons. Its click handler captures choice and copies by
// value, as it runs long after this method has returned.
void TfrmPrintDok::addChoice(const QString& caption, TPrintChoice choice, int copies, QWidget* box)
{
    QPushButton* b = choiceButton(caption, box);
    box->layout()->addWidget(b);
    m_buttons << b;
    connect(b, &QPushButton::clicked, this, [this, choice, copies] {
        // Tested before anything is stored. A ticked box with an empty list is refused as well, so
        // an accepted dialog gives an empty Pages() only when the box is unticked.
        if (m_pageSelect->isChecked() && !pageListPattern().match(m_pageList->text()).hasMatch()) {
            bsMessageDlg(QStringLiteral("Podaj numery stron do wydruku, na przykład: 1,3-5"), mtWarning, QString(),
                         mbOK, this);
            m_pageList->setFocus();
            return;
        }
        m_choice = choice;
        // A fixed count of 2 gives 2; a count of 0 takes the spin box, for example 3. The
        // original/copy choices pass 1 and so never touch the spin box pointer, which is null
        // there.
        m_copies = copies > 0 ? copies : m_copiesBox->value();
        accept();
    });
}

QString TfrmPrintDok::Pages() const
{
    // simplified() trims the ends and reduces inner runs of spaces to one, so " 1,  3-5 " becomes
    // "1, 3-5".
    return m_pageSelect->isChecked() ? m_pageList->text().simplified() : QString();
}

bool TfrmPrintDok::WithoutConversion() const
{
    return m_conversion->isChecked();
}

QPushButton* TfrmPrintDok::Button(const QString& caption) const
{
    // The set-up button is not in m_buttons and is found by its object name. The cancel button is
    // in neither place, so its caption gives nullptr.
    if (caption == QLatin1String("&Ustawienia drukarki..."))
        return findChild<QPushButton*>(QStringLiteral("btnPrinterSetup"));
    return findButton(m_buttons, caption);
}

TfrmGroupPrint::TfrmGroupPrint(std::function<void()> printerSetup, bool printerSetupEnabled, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmGroupPrint"));
    setWindowTitle(QStringLiteral("Wybór stron do wydruku"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Co wydrukować dla każdego wystawionego dokumentu?"), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    struct Choice {
        const char* caption;
        TGroupPrintChoice choice;
    };
    // The flags are filled by position: original, self-copying paper, copy. Their order must
    // follow the fields of TGroupPrintChoice.
    const Choice choices[] = {
        {"Drukuj oryginał i kopię", {true, false, true}},
        {"Tylko oryginał", {true, false, false}},
        {"Tylko kopię", {false, false, true}},
        {"Na papierze samokopiującym", {false, true, false}},
    };
    for (const Choice& c : choices) {
        QPushButton* b = choiceButton(QString::fromUtf8(c.caption), this);
        m_buttons << b;
        // The lambda needs its own copy, because the choices array ends with the constructor.
        const TGroupPrintChoice choice = c.choice;
        connect(b, &QPushButton::clicked, this, [this, choice] {
            m_choice = choice;
            accept();
        });
        layout->addWidget(b);
    }
    m_buttons.first()->setDefault(true);
    layout->addLayout(bottomRow(this, printerSetup, printerSetupEnabled));
    setMinimumWidth(360);
}

QPushButton* TfrmGroupPrint::Button(const QString& caption) const
{
    if (caption == QLatin1String("&Ustawienia drukarki..."))
        return findChild<QPushButton*>(QStringLiteral("btnPrinterSetup"));
    return findButton(m_buttons, caption);
}
