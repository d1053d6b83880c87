/*
 * Builds three modal dialogs around printing: one for a single document, one for a group issue and
 * one for the printer with its paper. In the first two, each choice button stores its result in
 * members and accepts, so the caller reads the getters after the dialog closes. The document
 * dialog has two variants, and when it holds a printer the system print dialog feeds pages and
 * copies back into its own controls. The third dialog works directly on the caller's printer: its
 * boxes are filled from the page layout and written back before the dialog accepts or the system
 * page set-up opens.
 */
#include "app/docwindow/printdialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSetupDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"

namespace {

// Auto-default is turned off because a QDialog would otherwise let the focused button take over
// Enter. Enter thus goes to the button marked with setDefault, whichever choice has the focus.
QPushButton* choiceButton(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setMinimumHeight(34);
    b->setAutoDefault(false);
    return b;
}

// Page lists as the printing engine reads them: numbers and ranges ("1-3", "5-") apart by commas.
const QRegularExpression& pageListPattern()
{
    // Each item needs a leading number, the end of a range may stay open, and spaces are allowed
    // around numbers. "1-3, 5-" matches, while an empty text, "-3" and "1,,2" do not. Being
    // static, the expression is built once and shared.
    static const QRegularExpression re(QStringLiteral("^\\s*\\d+\\s*(-\\s*\\d*\\s*)?(,\\s*\\d+\\s*(-\\s*\\d*\\s*)?)*$"));
    return re;
}

// The caption must match the button text exactly, including any "&"; no match gives nullptr.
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
    auto* row = new QHBoxLayout;
    auto* b = new QPushButton(QStringLiteral("&Ustawienia drukarki..."), dlg);
    b->setObjectName(QStringLiteral("btnPrinterSetup"));
    b->setAutoDefault(false);
    // An empty function disables the button as well, so it cannot be pressed with nothing to run.
    b->setEnabled(setupEnabled && setup != nullptr);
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

// The printer in the options is only borrowed, so it must outlive the dialog. Members belonging to
// one variant stay null in the other, and later code tests m_copiesBox and m_setsLabel to tell
// which variant it is in.
TfrmPrintDok::TfrmPrintDok(const TOptions& options, QWidget* parent) : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("TfrmPrintDok"));
    setWindowTitle(QStringLiteral("Drukowanie dokumentu"));
    auto* layout = new QVBoxLayout(this);

    if (options.Printer) {
        m_printerLabel = new QLabel(this);
        m_printerLabel->setObjectName(QStringLiteral("lblPrinter"));
        m_printerLabel->setWordWrap(true);
        layout->addWidget(m_printerLabel);
    }

    auto* choices = new QGroupBox(options.OrigCopy ? QStringLiteral("Co wydrukować") : QStringLiteral("Liczba egzemplarzy"),
                                  this);
    // The layout must be on the group box before the first addChoice, which adds its button
    // through box->layout().
    auto* choiceLayout = new QVBoxLayout(choices);
    if (options.OrigCopy) {
        addChoice(QStringLiteral("Drukuj oryginał i kopię"), TPrintChoice::OriginalAndCopy, 1, choices);
        addChoice(QStringLiteral("Tylko oryginał"), TPrintChoice::OriginalOnly, 1, choices);
        addChoice(QStringLiteral("Tylko kopię"), TPrintChoice::CopyOnly, 1, choices);
        addChoice(QStringLiteral("Na papierze samokopiującym"), TPrintChoice::SelfCopy, 1, choices);
    } else {
        addChoice(QStringLiteral("Drukuj jeden egzemplarz"), TPrintChoice::Copies, 1, choices);
        addChoice(QStringLiteral("Drukuj dwa egzemplarze"), TPrintChoice::Copies, 2, choices);
        // Zero copies stands for "take the number from the spin box". The box is created just
        // below, which is early enough because the handler reads it only on a click. This button
        // must stay the last one added, since choosePrinter makes the last button the default.
        addChoice(QStringLiteral("Drukuj poniższą liczbę egzemplarzy"), TPrintChoice::Copies, 0, choices);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Liczba egzemplarzy:"), choices);
        m_copiesBox = new QSpinBox(choices);
        m_copiesBox->setObjectName(QStringLiteral("edtCopies"));
        // The same limits, 1 to 99, are applied in choosePrinter to the count coming from the
        // system dialog.
        m_copiesBox->setRange(1, 99);
        m_copiesBox->setValue(3);
        label->setBuddy(m_copiesBox);
        row->addWidget(label);
        row->addWidget(m_copiesBox);
        row->addStretch();
        choiceLayout->addLayout(row);
    }
    m_buttons.first()->setDefault(true);
    if (options.OrigCopy && options.Printer) {
        m_setsLabel = new QLabel(choices);
        m_setsLabel->setObjectName(QStringLiteral("lblSets"));
        choiceLayout->addWidget(m_setsLabel);
    }
    layout->addWidget(choices);

    auto* pages = new QGroupBox(QStringLiteral("Numery stron"), this);
    auto* pagesLayout = new QHBoxLayout(pages);
    m_pageSelect = new QCheckBox(QStringLiteral("Wybierz numery stron"), pages);
    m_pageSelect->setObjectName(QStringLiteral("cbxPageSelect"));
    m_pageList = new QLineEdit(InitialPageList(options.PagesCount), pages);
    m_pageList->setObjectName(QStringLiteral("edtPages"));
    // The validator only limits which characters can be typed, so an unfinished list such as "1,"
    // is possible here. The full form is checked when a choice button is pressed.
    m_pageList->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9, -]*")), m_pageList));
    m_pageList->setToolTip(QStringLiteral("Na przykład: 1,3-5"));
    m_pageList->setEnabled(false);
    connect(m_pageSelect, &QCheckBox::toggled, m_pageList, &QLineEdit::setEnabled);
    pagesLayout->addWidget(m_pageSelect);
    pagesLayout->addWidget(m_pageList, 1);
    layout->addWidget(pages);

    m_conversion = new QCheckBox(options.OrigCopy ? QStringLiteral("Drukuj oryginał bez przeliczenia walut")
                                                  : QStringLiteral("Wydrukuj jeden egzemplarz bez przeliczenia walut"),
                                 this);
    m_conversion->setObjectName(QStringLiteral("cbxWithoutConversion"));
    m_conversion->setChecked(options.WithoutConversion);
    m_conversion->setEnabled(options.ConversionPossible);
    layout->addWidget(m_conversion);

    if (options.Printer) {
        // With a printer the set-up button runs choosePrinter, and options.PrinterSetup is not
        // used.
        layout->addLayout(bottomRow(this, [this] { choosePrinter(); }, options.PrinterSetupEnabled));
        // Called once the labels exist, as it writes to them.
        showPrinter();
    } else {
        layout->addLayout(bottomRow(this, options.PrinterSetup, options.PrinterSetupEnabled));
    }
    setMinimumWidth(380);
}

// Needs a printer and m_printerLabel, which are both present only when the options carry a
// printer. PDF output is shown by its file name instead of a printer name.
void TfrmPrintDok::showPrinter()
{
    QPrinter* p = m_options.Printer;
    const QString name = p->outputFormat() == QPrinter::PdfFormat ? QStringLiteral("plik PDF %1").arg(p->outputFileName())
                                                                  : p->printerName();
    m_printerLabel->setText(QStringLiteral("Drukarka: %1").arg(name));
    if (m_setsLabel)
        m_setsLabel->setText(QStringLiteral("Liczba kompletów: %1").arg(m_sets));
}

// The system print dialog: the printer with its paper, the pages and the copies. The pages
// and copies apply to this print only; the printer is kept in the set-up.
void TfrmPrintDok::choosePrinter()
{
    // The current state of this dialog is put on the printer first, so the system dialog opens
    // with the same kind of range and the same number of copies.
    QPrinter* p = m_options.Printer;
    QPrintDialog dlg(p, this);
    dlg.setWindowTitle(QStringLiteral("Wybór drukarki"));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Only all pages or a from-to range can be carried over into the page list, so the other kinds
    // of range are not offered.
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The upper limit is kept at 1 or more even when the page count is 0.
    dlg.setMinMax(1, std::max(1, m_options.PagesCount));
    p->setPrintRange(m_pageSelect->isChecked() ? QPrinter::PageRange : QPrinter::AllPages);
    p->setCopyCount(m_copiesBox ? m_copiesBox->value() : m_sets);
    const int result = m_options.Exec ? m_options.Exec(dlg) : dlg.exec();
    // On cancel the controls here keep their values, and the copy count goes back to 1 so that the
    // number set above does not stay on the printer.
    if (result != QDialog::Accepted) {
        p->setCopyCount(1);
        return;
    }
    // A first page of 0 means that no range was given, which is treated as all pages.
    if (p->printRange() == QPrinter::PageRange && p->fromPage() > 0) {
        const int from = p->fromPage();
        // An end below the start is raised to the start: from 4 to 0 gives "4", while from 2 to 5
        // gives "2-5".
        const int to = std::max(from, p->toPage());
        // Ticking the box also enables the page list through its toggled signal.
        m_pageSelect->setChecked(true);
        m_pageList->setText(from == to ? QString::number(from) : QStringLiteral("%1-%2").arg(from).arg(to));
    } else {
        // The text of the list stays, but Pages() ignores it while the box is clear.
        m_pageSelect->setChecked(false);
    }
    const int copies = std::clamp(p->copyCount(), 1, 99);
    if (m_copiesBox) {
        m_copiesBox->setValue(copies);
        // The chosen number of copies is what the default button prints.
        m_buttons.first()->setDefault(false);
        // The last button is the one that reads the spin box. The default has to be moved
        // explicitly, because focus alone does not make these buttons answer Enter.
        m_buttons.last()->setDefault(true);
        m_buttons.last()->setFocus();
    } else {
        m_sets = copies;
    }
    // Copies are given per print job; the set-up keeps one.
    p->setCopyCount(1);
    // The range now lives in the page list, so the printer is returned to all pages and does not
    // narrow the job itself.
    p->setPrintRange(QPrinter::AllPages);
    showPrinter();
    if (m_options.PrinterChanged)
        m_options.PrinterChanged();
}

// The button is kept in m_buttons in the order of the calls; the first and last positions matter
// to the default button. The handler copies choice and copies, and reads the page controls at the
// moment of the click.
void TfrmPrintDok::addChoice(const QString& caption, TPrintChoice choice, int copies, QWidget* box)
{
    QPushButton* b = choiceButton(caption, box);
    box->layout()->addWidget(b);
    m_buttons << b;
    connect(b, &QPushButton::clicked, this, [this, choice, copies] {
        // The list is checked only when page selection is on. A bad list keeps the dialog open,
        // with m_choice and m_copies unchanged.
        if (m_pageSelect->isChecked() && !pageListPattern().match(m_pageList->text()).hasMatch()) {
            bsMessageDlg(QStringLiteral("Podaj numery stron do wydruku, na przykład: 1,3-5"), mtWarning, QString(),
                         mbOK, this);
            m_pageList->setFocus();
            return;
        }
        m_choice = choice;
        // A positive count is fixed by the button: 2 gives two copies whatever the spin box shows.
        // Zero takes the box's value.
        m_copies = copies > 0 ? copies : m_copiesBox->value();
        accept();
    });
}

// Outer spaces are dropped and inner runs shortened, so "  1,   3-5 " is returned as "1, 3-5".
QString TfrmPrintDok::Pages() const
{
    return m_pageSelect->isChecked() ? m_pageList->text().simplified() : QString();
}

// A disabled box still reports its tick, so the stored setting comes back unchanged when
// conversion is not possible.
bool TfrmPrintDok::WithoutConversion() const
{
    return m_conversion->isChecked();
}

// The set-up button is not in m_buttons, so it is found by its object name.
QPushButton* TfrmPrintDok::Button(const QString& caption) const
{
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
    // The flags stand for original, self-copying paper and copy, in that order; "original and
    // copy" sets the first and the third.
    const Choice choices[] = {
        {"Drukuj oryginał i kopię", {true, false, true}},
        {"Tylko oryginał", {true, false, false}},
        {"Tylko kopię", {false, false, true}},
        {"Na papierze samokopiującym", {false, true, false}},
    };
    for (const Choice& c : choices) {
        QPushButton* b = choiceButton(QString::fromUtf8(c.caption), this);
        m_buttons << b;
        // The handler keeps its own copy, because the local array is gone by the time a button is
        // clicked.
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

// The printer is borrowed and must outlive the dialog.
TfrmPrinterSetup::TfrmPrinterSetup(QPrinter* printer, const QStringList& printers, QWidget* parent)
    : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("TfrmPrinterSetup"));
    setWindowTitle(QStringLiteral("Ustawienia drukarki"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_printerBox = new QComboBox(this);
    m_printerBox->setObjectName(QStringLiteral("cbPrinter"));
    m_printerBox->addItems(printers);
    // A printer already set but absent from the list is added, so that it can still be shown and
    // selected.
    if (printer->outputFormat() == QPrinter::NativeFormat && !printers.contains(printer->printerName())
        && !printer->printerName().isEmpty())
        m_printerBox->addItem(printer->printerName());
    m_printerBox->setCurrentText(printer->printerName());
    m_printerBox->setPlaceholderText(QStringLiteral("Brak drukarek w systemie"));
    form->addRow(QStringLiteral("&Drukarka:"), m_printerBox);

    m_paperBox = new QComboBox(this);
    m_paperBox->setObjectName(QStringLiteral("cbPaper"));
    const QPageSize::PageSizeId sizes[] = {QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::B5,
                                           QPageSize::Letter, QPageSize::Legal};
    // The item data carries the page size id, which showPaper searches for and apply turns back
    // into a page size.
    for (QPageSize::PageSizeId id : sizes)
        m_paperBox->addItem(QPageSize::name(id), int(id));
    form->addRow(QStringLiteral("&Papier:"), m_paperBox);

    m_orientationBox = new QComboBox(this);
    m_orientationBox->setObjectName(QStringLiteral("cbOrientation"));
    // Portrait must stay at index 0 and landscape at index 1, as showPaper selects them by
    // position.
    m_orientationBox->addItem(QStringLiteral("Pionowa"), int(QPageLayout::Portrait));
    m_orientationBox->addItem(QStringLiteral("Pozioma"), int(QPageLayout::Landscape));
    form->addRow(QStringLiteral("&Orientacja:"), m_orientationBox);
    layout->addLayout(form);
    // Must follow the filling of both boxes, since it selects among their items.
    showPaper();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    // The action role neither accepts nor rejects, so the dialog stays open after the margins are
    // set.
    auto* margins = buttons->addButton(QStringLiteral("&Marginesy..."), QDialogButtonBox::ActionRole);
    margins->setObjectName(QStringLiteral("btnMargins"));
    connect(margins, &QPushButton::clicked, this, &TfrmPrinterSetup::pageSetup);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Runs before accept, so the caller finds the printer already updated when the dialog
        // returns.
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(400);
}

// Copies the printer's page layout into the boxes. A size outside the fixed list is appended and
// then selected; A4 landscape gives paper index 0 and orientation index 1.
void TfrmPrinterSetup::showPaper()
{
    const QPageLayout l = m_printer->pageLayout();
    int i = m_paperBox->findData(int(l.pageSize().id()));
    if (i < 0) {
        m_paperBox->addItem(l.pageSize().name(), int(l.pageSize().id()));
        i = m_paperBox->count() - 1;
    }
    m_paperBox->setCurrentIndex(i);
    m_orientationBox->setCurrentIndex(l.orientation() == QPageLayout::Landscape ? 1 : 0);
}

void TfrmPrinterSetup::apply()
{
    const QString name = m_printerBox->currentText();
    // With no printer in the box the name is empty and the printer stays as it is, though paper
    // and orientation are still set. An unchanged name also skips the switch, which leaves the
    // output format alone.
    if (!name.isEmpty() && name != m_printer->printerName()) {
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        m_printer->setPrinterName(name);
    }
    // Paper and orientation come after the printer change, so they are set on the newly chosen
    // printer.
    m_printer->setPageSize(QPageSize(QPageSize::PageSizeId(m_paperBox->currentData().toInt())));
    m_printer->setPageOrientation(QPageLayout::Orientation(m_orientationBox->currentData().toInt()));
}

// The margins and the rest of the page in the system's page set-up, on the chosen printer.
void TfrmPrinterSetup::pageSetup()
{
    // Without this the system dialog would open on the printer's old settings instead of the
    // choices in the boxes.
    apply();
    QPageSetupDialog dlg(m_printer, this);
    dlg.setWindowTitle(QStringLiteral("Strona"));
    // The boxes are read again after acceptance; otherwise a later OK would write their old paper
    // and orientation over what was chosen in the system dialog.
    if ((Exec ? Exec(dlg) : dlg.exec()) == QDialog::Accepted)
        showPaper();
}
