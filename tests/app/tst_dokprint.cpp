/*
 * Drives the print dialogs and the print command of a document window without user input, then
 * checks the choices, settings and print jobs that result. Modal dialogs run through Exec hooks: a
 * test's lambda receives the dialog, presses a button and returns its result, so no event loop
 * waits for a user. Message boxes are answered by a handler that logs their text. Printers write
 * to PDF files in a temporary folder, which lets the existence of a file stand as evidence of
 * printing. The remaining tests cover paper set-up and the passing of layout settings into the
 * window's report.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/docwindow/dokprint.h"
#include "app/docwindow/frmdok.h"
#include "app/docwindow/printdialogs.h"
#include "app/widgets/messagedlg.h"
#include "document/currencyformat.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/variablelist.h"
#include "output/dokform.h"
#include "storage/settings.h"
#include "support/apptestenv.h"

// QFETCH and the test table carry values through QVariant, so the enum has to be a known metatype
// before choices_data can use it as a column.
Q_DECLARE_METATYPE(TPrintChoice)

namespace {

// Builds the options for dialogs opened directly by a test. Members not set here keep their
// defaults, and a test can add hooks such as PrinterSetup afterwards.
TfrmPrintDok::TOptions options(bool origCopy, int pages, bool conversion)
{
    TfrmPrintDok::TOptions o;
    o.OrigCopy = origCopy;
    o.PagesCount = pages;
    o.ConversionPossible = conversion;
    return o;
}

} // namespace

// The fixture shares one temporary folder among the tests, while the database, the message log and
// the prepared answer are renewed for each test function and data row.
class TestDokPrint : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Windows built from this environment are locals of the test functions, so they are destroyed
    // before cleanup() resets the database.
    std::unique_ptr<TDokWindowDb> base;
    QStringList messages;
    int answer = mrYes;

    // Opens a fixture invoice, in EUR, in a window that prints to the given printer. The printer
    // is passed as a plain pointer and must outlive the window; the tests ensure this by declaring
    // the printer first.
    std::unique_ptr<TfrmDok> window(QPrinter* printer)
    {
        TFrmDokEnv e = base->Env(dir.path());
        e.Printer = printer;
        const QString path = MakeKv2Fixture(dir.path(), QStringLiteral("faktura_eur.xml"), QStringLiteral("dok.kv2"));
        auto w = std::unique_ptr<TfrmDok>(TfrmDok::CreateFromFile(e, path));
        // The unique_ptr owns the window. With delete-on-close left on, closing it would free the
        // object and the pointer would then delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

private slots:
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        // Message boxes would otherwise stop an unattended run. A message with several buttons is
        // a question and gets the current value of answer; a plain notice gets mrOk.
        SetMessageAnswerer([this](TMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.size() > 1 ? answer : mrOk;
        });
    }
    // The handler captures this, so it is removed before the test object goes away.
    void cleanupTestCase() { SetMessageAnswerer({}); }

    void init()
    {
        ChangeLocales(QStringLiteral("PLN"));
        // Model settings are global, and printing with the tick box changes them. They are reset
        // before and after each test so that one case can't influence the next.
        SetModelSettings(TModelSettings());
        // QtTest calls init() for every data row as well as every plain test, so the counter gives
        // each run a fresh database path: db1, db2 and so on.
        static int n = 0;
        base = std::make_unique<TDokWindowDb>(dir.path() + QStringLiteral("/db%1").arg(++n));
        QVERIFY(base->Connected());
        messages.clear();
        answer = mrYes;
    }
    void cleanup()
    {
        base.reset();
        SetModelSettings(TModelSettings());
    }

    // The two variants: their buttons, the page list preset and the enabling rules.
    void dialogVariants_data()
    {
        QTest::addColumn<bool>("origCopy");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("conversion");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("pageList");
        QTest::addColumn<QString>("tickCaption");
        const QStringList marked{QStringLiteral("Drukuj oryginał i kopię"), QStringLiteral("Tylko oryginał"),
                                 QStringLiteral("Tylko kopię"), QStringLiteral("Na papierze samokopiującym")};
        const QStringList copies{QStringLiteral("Drukuj jeden egzemplarz"), QStringLiteral("Drukuj dwa egzemplarze"),
                                 QStringLiteral("Drukuj poniższą liczbę egzemplarzy")};
        // The page list is preset to the whole document: one page gives "1", three pages give
        // "1-3". Conversion is possible just in the EUR rows, which decides whether the tick box
        // is enabled.
        QTest::newRow("marked, one page, PLN") << true << 1 << false << marked << QStringLiteral("1")
                                               << QStringLiteral("Drukuj oryginał bez przeliczenia walut");
        QTest::newRow("marked, three pages, EUR") << true << 3 << true << marked << QStringLiteral("1-3")
                                                  << QStringLiteral("Drukuj oryginał bez przeliczenia walut");
        QTest::newRow("copies, two pages, EUR") << false << 2 << true << copies << QStringLiteral("1-2")
                                                << QStringLiteral("Wydrukuj jeden egzemplarz bez przeliczenia walut");
    }
    void dialogVariants()
    {
        QFETCH(bool, origCopy);
        QFETCH(int, pages);
        QFETCH(bool, conversion);
        QFETCH(QStringList, buttons);
        QFETCH(QString, pageList);
        QFETCH(QString, tickCaption);
        int setups = 0;
        TfrmPrintDok::TOptions o = options(origCopy, pages, conversion);
        // Replaces the real printer set-up with a counter, so that the button can be pressed
        // without opening another dialog.
        o.PrinterSetup = [&] { ++setups; };
        TfrmPrintDok dlg(o);
        for (const QString& b : buttons)
            QVERIFY2(dlg.Button(b), qPrintable(b));
        QCOMPARE(dlg.findChildren<QPushButton*>().size(), buttons.size() + 2); // set-up and cancel
        // The copies box exists just in the variant without original and copy marks, so callers
        // must check the pointer for null.
        QCOMPARE(dlg.CopiesBox() != nullptr, !origCopy);
        QCOMPARE(dlg.PageList()->text(), pageList);
        QVERIFY(!dlg.PageList()->isEnabled());
        // Pages() stays empty until page selection is ticked, even though the disabled list
        // already shows the preset range. After ticking, the same text is returned.
        QVERIFY(dlg.Pages().isEmpty());
        dlg.PageSelect()->setChecked(true);
        QVERIFY(dlg.PageList()->isEnabled());
        QCOMPARE(dlg.Pages(), pageList);
        QCOMPARE(dlg.ConversionBox()->text(), tickCaption);
        QCOMPARE(dlg.ConversionBox()->isEnabled(), conversion);
        dlg.Button(QStringLiteral("&Ustawienia drukarki..."))->click();
        QCOMPARE(setups, 1);
        QVERIFY(!dlg.isVisible());
    }

    // Each button closes the dialog with its choice and number of copies; a mistyped page
    // list keeps it open.
    void choices_data()
    {
        QTest::addColumn<bool>("origCopy");
        QTest::addColumn<QString>("button");
        QTest::addColumn<TPrintChoice>("choice");
        QTest::addColumn<int>("copies");
        QTest::newRow("both") << true << QStringLiteral("Drukuj oryginał i kopię") << TPrintChoice::OriginalAndCopy << 1;
        QTest::newRow("original") << true << QStringLiteral("Tylko oryginał") << TPrintChoice::OriginalOnly << 1;
        QTest::newRow("copy") << true << QStringLiteral("Tylko kopię") << TPrintChoice::CopyOnly << 1;
        QTest::newRow("self-copy") << true << QStringLiteral("Na papierze samokopiującym") << TPrintChoice::SelfCopy << 1;
        QTest::newRow("one") << false << QStringLiteral("Drukuj jeden egzemplarz") << TPrintChoice::Copies << 1;
        QTest::newRow("two") << false << QStringLiteral("Drukuj dwa egzemplarze") << TPrintChoice::Copies << 2;
        QTest::newRow("number") << false << QStringLiteral("Drukuj poniższą liczbę egzemplarzy") << TPrintChoice::Copies << 5;
    }
    void choices()
    {
        QFETCH(bool, origCopy);
        QFETCH(QString, button);
        QFETCH(TPrintChoice, choice);
        QFETCH(int, copies);
        TfrmPrintDok dlg(options(origCopy, 4, false));
        // Five is the expected result of the "number" row alone. The "one" and "two" rows must
        // still yield 1 and 2, which shows that their buttons ignore the box.
        if (dlg.CopiesBox())
            dlg.CopiesBox()->setValue(5);
        dlg.show();
        dlg.PageSelect()->setChecked(true);
        dlg.PageList()->setText(QStringLiteral("-"));
        dlg.Button(button)->click();
        // Rejected is also the result of a dialog nobody has answered, so the message count on the
        // next line is what proves that the click was handled and refused.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(messages.size(), 1);
        // An open-ended range and a space after the comma are accepted, and Pages() later returns
        // the text exactly as typed.
        dlg.PageList()->setText(QStringLiteral("1, 3-"));
        dlg.Button(button)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Choice(), choice);
        QCOMPARE(dlg.Copies(), copies);
        QCOMPARE(dlg.Pages(), QStringLiteral("1, 3-"));
    }

    // "Wybór stron do wydruku" records original, self-copy and copies.
    void groupChoices()
    {
        struct Row {
            const char* button;
            bool original, selfCopy, copies;
        };
        const Row rows[] = {{"Drukuj oryginał i kopię", true, false, true},
                            {"Tylko oryginał", true, false, false},
                            {"Tylko kopię", false, false, true},
                            {"Na papierze samokopiującym", false, true, false}};
        for (const Row& r : rows) {
            TDokPrintEnv env;
            QString title;
            // The title is copied inside the hook, while the dialog is certain to exist. The click
            // closes the dialog at once, so result() already holds the outcome when it is
            // returned.
            env.Exec = [&](QDialog& d) -> int {
                title = d.windowTitle();
                static_cast<TfrmGroupPrint&>(d).Button(QString::fromUtf8(r.button))->click();
                return d.result();
            };
            TGroupPrintChoice c;
            QVERIFY(AskGroupPrint(c, env));
            QCOMPARE(title, QStringLiteral("Wybór stron do wydruku"));
            QCOMPARE(c.Original, r.original);
            QCOMPARE(c.SelfCopy, r.selfCopy);
            QCOMPARE(c.Copies, r.copies);
        }
        TDokPrintEnv cancel;
        // A rejected dialog must make AskGroupPrint return false, so that the caller knows not to
        // use the choice.
        cancel.Exec = [](QDialog&) { return int(QDialog::Rejected); };
        TGroupPrintChoice c;
        QVERIFY(!AskGroupPrint(c, cancel));
    }

    // The print command on a document window: the question for a document not issued yet,
    // the dialog of the document's kind, the jobs on the printer and the kept tick box.
    void printCommand()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
        printer.setOutputFileName(pdf);
        auto w = window(&printer);
        TDokSprzedazy& d = *w->Dok();
        QVERIFY(!d.Wystawiony());
        QList<int> pauses;
        // Records the requested delays instead of waiting. The list then shows how many pauses
        // separated the jobs and how long they were.
        w->Report().Pause = [&](int ms) { pauses << ms; };
        TSettings program(dir.filePath(QStringLiteral("program.ini")));
        program.Load();
        TDokPrintEnv env;
        env.Program = &program;
        env.DbMain = base->DbMain();
        int dialogs = 0;
        QString dialogButton;
        bool tick = false;
        // dialogButton and tick are captured by reference, so changing them between two
        // PrintDokWindow calls scripts the next dialog without a new hook.
        env.Exec = [&](QDialog& dlg) -> int {
            ++dialogs;
            auto& p = static_cast<TfrmPrintDok&>(dlg);
            p.ConversionBox()->setChecked(tick);
            p.Button(dialogButton)->click();
            return dlg.result();
        };

        // No to the question: no dialog, nothing printed.
        answer = mrNo;
        // The question comes before the dialog: after a No the command returns false, Exec has not
        // been called and no PDF exists.
        QVERIFY(!PrintDokWindow(*w, env));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first(), NotIssuedPrintQuestion());
        QCOMPARE(dialogs, 0);
        QVERIFY(!QFile::exists(pdf));

        // The document is unmarked: copies. Two copies, the first without PLN amounts.
        answer = mrYes;
        dialogButton = QStringLiteral("Drukuj dwa egzemplarze");
        tick = true;
        // Leaving out the PLN amounts on one copy must not alter the document for good, so its
        // print mode is compared with this value after printing.
        const TPrintMode mode = d.PrintMode;
        QVERIFY(PrintDokWindow(*w, env));
        QCOMPARE(dialogs, 1);
        QVERIFY(QFile::exists(pdf));
        QVERIFY(d.Printed());
        // Two copies that differ in content give one pause of 500 ms between them.
        QCOMPARE(pauses, QList<int>{500});
        QCOMPARE(d.PrintMode, mode);
        QVERIFY(program.DisableCurrencyConvertOneSheet);
        QVERIFY(ModelSettings().DisableCurrencyConvertOneSheet);
        // A second settings object on the same file shows that the tick was written to disk and
        // not just kept in memory.
        TSettings reread(dir.filePath(QStringLiteral("program.ini")));
        reread.Load();
        QVERIFY(reread.DisableCurrencyConvertOneSheet);

        // With the mark on: original and copy, the copy half a second later.
        d.Stngs().SetBool(QStringLiteral("DokOrigCopyOff2013"), false);
        // The pauses and the PDF of the previous print are cleared, otherwise the checks below
        // could pass on old results.
        pauses.clear();
        QFile::remove(pdf);
        dialogButton = QStringLiteral("Drukuj oryginał i kopię");
        tick = false;
        QVERIFY(PrintDokWindow(*w, env));
        QCOMPARE(pauses, QList<int>{500});
        // The document name on the printer is that of the last job, so this suffix shows that the
        // copy was printed after the original.
        QVERIFY(printer.docName().endsWith(QStringLiteral(" kopia")));
        QVERIFY(QFile::exists(pdf));
        QVERIFY(!program.DisableCurrencyConvertOneSheet);

        // Without a printer the command says so instead of pretending to print.
        w->Report().Report().SetPrinter(nullptr);
        messages.clear();
        QVERIFY(!PrintDokWindow(*w, env));
        QVERIFY(messages.last().startsWith(QStringLiteral("Nie wybrano drukarki.")));
    }

    // "Ustawienia drukarki..." in the print dialog opens the system print dialog on the set-up's
    // printer: its pages and copies fill the program's dialog, the printer choice is stored.
    void systemPrintDialog()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.filePath(QStringLiteral("wybor.pdf"));
        printer.setOutputFileName(pdf);
        auto w = window(&printer);
        TDokSprzedazy& d = *w->Dok();
        QList<int> pauses;
        w->Report().Pause = [&](int ms) { pauses << ms; };
        answer = mrYes;
        TDokPrintEnv env;
        env.Printer = &printer;
        int stored = 0;
        env.PrinterChanged = [&] { ++stored; };
        QString printerLine, systemTitle, filled;
        QString button;
        // This hook is entered twice for one print. The first call gets the program's dialog, and
        // pressing its set-up button calls the hook again, nested, with the system dialog; the
        // cast tells the two apart.
        env.Exec = [&](QDialog& dlg) -> int {
            if (auto* sys = qobject_cast<QPrintDialog*>(&dlg)) {
                systemTitle = sys->windowTitle();
                // Pictures of the dialogs are saved just when this environment variable names a
                // folder, so an ordinary run skips the step.
                if (qEnvironmentVariableIsSet("KV_SCREENSHOTS")) {
                    sys->show();
                    QApplication::processEvents();
                    sys->grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/wybor_drukarki.png"));
                    sys->hide();
                }
                // What the user sets in the system dialog: page 1 only, three copies.
                sys->printer()->setPrintRange(QPrinter::PageRange);
                sys->printer()->setFromTo(1, 1);
                sys->printer()->setCopyCount(3);
                return int(QDialog::Accepted);
            }
            auto& p = static_cast<TfrmPrintDok&>(dlg);
            // click() returns after the nested system dialog has been handled, so the label,
            // copies and page list read below already show its values.
            p.Button(QStringLiteral("&Ustawienia drukarki..."))->click();
            printerLine = p.PrinterLabel()->text();
            if (p.CopiesBox())
                filled = QStringLiteral("%1 %2").arg(p.CopiesBox()->value()).arg(
                    p.Button(QStringLiteral("Drukuj poniższą liczbę egzemplarzy"))->isDefault());
            else
                filled = p.SetsLabel()->text();
            filled += QStringLiteral(" | %1 %2").arg(p.PageSelect()->isChecked()).arg(p.PageList()->text());
            if (qEnvironmentVariableIsSet("KV_SCREENSHOTS"))
                p.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/drukowanie_%1.png").arg(p.CopiesBox() ? 1 : 2));
            p.Button(button)->click();
            return dlg.result();
        };

        // Unmarked: the copies of the system dialog become the number of copies.
        button = QStringLiteral("Drukuj poniższą liczbę egzemplarzy");
        QVERIFY(PrintDokWindow(*w, env));
        QCOMPARE(systemTitle, QStringLiteral("Wybór drukarki"));
        // Read as: copies box 3, number button is the default (1), page selection ticked (1), page
        // list "1". The range 1 to 1 from the system dialog is thus written as a single page.
        QCOMPARE(filled, QStringLiteral("3 1 | 1 1"));
        QVERIFY(printerLine.startsWith(QStringLiteral("Drukarka: plik PDF")));
        QCOMPARE(stored, 1);
        QVERIFY(QFile::exists(pdf));
        // The set-up keeps one copy and all pages for the next print.
        QCOMPARE(printer.copyCount(), 3); // the last job's copies
        QCOMPARE(printer.printRange(), QPrinter::AllPages);

        // Marked: the copies of the system dialog print the original and copy three times.
        d.Stngs().SetBool(QStringLiteral("DokOrigCopyOff2013"), false);
        pauses.clear();
        button = QStringLiteral("Drukuj oryginał i kopię");
        QVERIFY(PrintDokWindow(*w, env));
        // Three sets give three pauses, one for each original and its copy; there is no further
        // pause between one set and the next.
        QCOMPARE(pauses, (QList<int>{500, 500, 500}));
        QCOMPARE(filled, QStringLiteral("Liczba kompletów: 3 | 1 1"));
        QCOMPARE(stored, 2);

        // Cancelling the system dialog leaves the program's dialog as it was.
        TfrmPrintDok::TOptions o;
        o.OrigCopy = false;
        o.Printer = &printer;
        o.Exec = [](QDialog&) { return int(QDialog::Rejected); };
        TfrmPrintDok plain(o);
        plain.Button(QStringLiteral("&Ustawienia drukarki..."))->click();
        // An unticked page selection shows that no range was taken over from the cancelled dialog.
        QVERIFY(!plain.PageSelect()->isChecked());
        QCOMPARE(plain.CopiesBox()->value(), 3);
    }

    // "Ustawienia drukarki" chooses the paper and orientation of the set-up's printer.
    void printerSetupDialog()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        TfrmPrinterSetup dlg(&printer, {});
        QCOMPARE(dlg.PaperBox()->currentData().toInt(), int(QPageSize::A4));
        // The boxes are searched by the page size id stored as item data, not by caption, so the
        // test does not depend on the wording or order of the papers.
        dlg.PaperBox()->setCurrentIndex(dlg.PaperBox()->findData(int(QPageSize::A5)));
        dlg.OrientationBox()->setCurrentIndex(1);
        int pageSetups = 0;
        // Stands in for the page set-up dialog opened by the margins button. It is rejected on
        // purpose: the paper and orientation checked below must come from the two boxes and
        // survive the cancel.
        dlg.Exec = [&](QDialog&) {
            ++pageSetups;
            return int(QDialog::Rejected);
        };
        dlg.findChild<QPushButton*>(QStringLiteral("btnMargins"))->click();
        QCOMPARE(pageSetups, 1);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        if (qEnvironmentVariableIsSet("KV_SCREENSHOTS"))
            dlg.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/ustawienia_drukarki.png"));
    }

    // The window lays the document out with the program's settings, read again at each rebuild.
    void layoutFollowsSettings()
    {
        TSettings program(dir.filePath(QStringLiteral("layout.ini")));
        program.Load();
        program.DocTemplate = 1;
        program.PageNumbering = 2;
        program.PageMargin = {11, 12, 13, 14};
        TVariableList* dbs = base->DbMain();
        dbs->SetBool(QStringLiteral("WyglWystawilZPrawej"), true);
        // The layout settings combine two sources: template, numbering, margins and font size come
        // from the program's settings, while WyglWystawilZPrawej comes from the database
        // variables.
        const TLayoutSettings s = LayoutSettingsFrom(program, dbs);
        QCOMPARE(s.DocTemplate, 1);
        QCOMPARE(s.PageNumbering, 2);
        QCOMPARE(s.PageMargin.lt, 11.0);
        QCOMPARE(s.PageMargin.bm, 14.0);
        QVERIFY(s.WyglWystawilZPrawej);
        QCOMPARE(s.FontSize, program.FontSize);

        TFrmDokEnv e = base->Env(dir.path());
        int fills = 0;
        // The hook reads program by reference at call time, so a later change reaches the window
        // at its next rebuild. It has to be set before the window is created, which is why
        // window() is not used here.
        e.FillLayoutSettings = [&](TLayoutSettings& out) {
            ++fills;
            out = LayoutSettingsFrom(program, dbs);
        };
        const QString path = MakeKv2Fixture(dir.path(), QStringLiteral("faktura_eur.xml"), QStringLiteral("l.kv2"));
        std::unique_ptr<TfrmDok> win(TfrmDok::CreateFromFile(e, path));
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->show();
        QVERIFY(fills >= 1);
        QCOMPARE(win->Report().Settings.DocTemplate, 1);
        // Changing the setting alone does not touch the report; ReMakeReport calls the hook again
        // and the template goes from 1 to 0. The left margin of 11 shows that the values also
        // reach the inner report.
        program.DocTemplate = 0;
        win->ReMakeReport();
        QCOMPARE(win->Report().Settings.DocTemplate, 0);
        QCOMPARE(win->Report().Report().Margin.lt, 11.0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestDokPrint)
#include "tst_dokprint.moc"
