/*
 * Drives the numbering list window and its row editor against databases made in the test home. The
 * editor is tested alone, with a fixed date that makes period and preview repeatable, and then
 * through the list window, where each change is checked by reading the rows back from the
 * database. A modal dialog blocks the call that opens it, so a timer is started before that call
 * and acts on the dialog from inside its event loop. Message boxes are answered by a shared
 * answerer that the tests install first and clear at their end.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "app/dialogs/frmnumeracja.h"
#include "app/shell/frmmain.h"
#include "app/widgets/messagedlg.h"
#include "storage/numbering.h"
#include "support/apptestenv.h"

namespace {

// Runs `act` on the next edit dialog, then OK (true) or Anuluj (false).
void onNextEditor(std::function<bool(TfrmNumerEdit*)> act)
{
    // The timer has no parent and deletes itself once it has met its dialog. It polls every 10 ms
    // because the dialog does not exist yet when this function returns: the caller opens it
    // afterwards and blocks there. Ticks that find no active editor are ignored.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dlg = qobject_cast<TfrmNumerEdit*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the action runs, so that events processed during the action cannot start
        // it a second time on the same dialog.
        timer->stop();
        timer->deleteLater();
        if (act(dlg))
            dlg->accept();
        else
            dlg->reject();
    });
    timer->start();
}

// A row in use during May 2024 whose next document in that month is F/0007/05/24: 7 padded to four
// digits between the prefix and the expanded suffix. Both resets are on, so the month and the year
// of the period matter.
TNumerRow monthlyRow()
{
    TNumerRow r;
    r.num_id = 1;
    r.dok_typ = 30;
    r.symbol = QStringLiteral("Faktura VAT");
    r.prefix = QStringLiteral("F/");
    r.numer = 7;
    r.size = 4;
    r.sufix = QStringLiteral("/%m/%r");
    r.reset_month = true;
    r.reset_year = true;
    r.last_month = 5;
    r.last_year = 2024;
    return r;
}

} // namespace

class TestFrmNumeracja : public QObject {
    Q_OBJECT
public:
    // Keeps a reference only, so the home must outlive the test object; main declares it first for
    // that.
    explicit TestFrmNumeracja(TAppTestHome& home) : m_home(home) {}

private slots:
    void previewFollowsTheFields_data();
    void previewFollowsTheFields();
    void counterChangeMovesThePeriod();
    void okStoresCancelDoesNot();
    void openedFromTheMainWindow();

private:
    TAppTestHome& m_home;
};

void TestFrmNumeracja::previewFollowsTheFields_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("sufix");
    QTest::addColumn<int>("shownSize");
    QTest::addColumn<QString>("preview");

    // The dialog is opened on 3 May 2024; previews are those of 15 May.
    QTest::newRow("month and short year") << "F/" << 7 << 4 << "/%m/%r" << 4 << "F/0007/05/24";
    QTest::newRow("day, month, long year") << "F/" << 7 << 4 << "/%D.%m.%R" << 4 << "F/0007/15.05.2024";
    QTest::newRow("width 0 is kept at 1") << "" << 7 << 0 << "" << 1 << "7";
    QTest::newRow("width 15 is kept at 10") << "" << 7 << 15 << "" << 10 << "0000000007";
    // The size is a minimum, filled with zeros: six digits in a field of four are shown whole,
    // never cut.
    QTest::newRow("counter wider than the field") << "A" << 123456 << 4 << "" << 4 << "A123456";
    // The unknown %x loses both its characters and leaves "-", 1 in two places gives "01", and the
    // percent with nothing after it is dropped from "/%", which makes "-01/".
    QTest::newRow("unknown placeholder and final percent vanish") << "%x-" << 1 << 2 << "/%" << 2 << "-01/";
    QTest::newRow("quotes, ampersand and Polish letters") << "Zł&\"" << 3 << 3 << "_ż" << 3 << "Zł&\"003_ż";
}

void TestFrmNumeracja::previewFollowsTheFields()
{
    QFETCH(QString, prefix);
    QFETCH(int, counter);
    QFETCH(int, size);
    QFETCH(QString, sufix);
    QFETCH(int, shownSize);
    QFETCH(QString, preview);

    // Counts the data rows, so that each opens a database in a folder of its own and finds no rows
    // from the one before.
    static int run = 0;
    TDokWindowDb db(m_home.Path() + QStringLiteral("/preview") + QString::number(++run));
    TNumbering numbering(db.Db());
    // The new row and the dialog get the same fixed date, so the expected previews do not depend
    // on the day the test runs.
    TfrmNumerEdit dlg(numbering, TNumberingList::NewRow(QDate(2024, 5, 3)), true, nullptr, QDate(2024, 5, 3));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Numeracja"));
    QCOMPARE(dlg.Pages()->tabText(0), QStringLiteral("Ustawienia"));
    QCOMPARE(dlg.Pages()->tabText(1), QStringLiteral("Zaawansowane"));
    QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("lbHelp"))->text().contains(QStringLiteral("%R - rok (cztery cyfry)")));

    // Every field updates the preview at once.
    dlg.PrefixEdit()->setText(prefix);
    dlg.SufixEdit()->setText(sufix);
    dlg.SizeBox()->setValue(size);
    dlg.CounterBox()->setValue(counter);
    // Read back from the box, since it limits what it is given: 15 becomes 10 and 0 becomes 1, and
    // the preview uses the limited value.
    QCOMPARE(dlg.SizeBox()->value(), shownSize);
    QCOMPARE(dlg.PreviewLabel()->text(), preview);
}

// A changed counter applies from the current month; edits of the advanced page made after it
// are kept.
void TestFrmNumeracja::counterChangeMovesThePeriod()
{
    TDokWindowDb db(m_home.Path() + QStringLiteral("/period"));
    TNumbering numbering(db.Db());
    TNumerRow row = monthlyRow();
    // The period lies two months behind the dialog's date in May and remembers a number, so the
    // counter change below has both something to move and something to clear.
    row.last_month = 3;
    row.last_month_num = 9;
    numbering.Insert(row);
    TfrmNumerEdit dlg(numbering, row, false, nullptr, QDate(2024, 5, 3));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Numeracja: Faktura"));
    QCOMPARE(dlg.LastMonthEdit()->text(), QStringLiteral("3"));
    QCOMPARE(dlg.LastMonthNumEdit()->text(), QStringLiteral("9"));
    // The counter box takes only numbers within its range.
    QCOMPARE(dlg.CounterBox()->minimum(), 1);
    QCOMPARE(dlg.CounterBox()->maximum(), 1000000000);
    // With the whole text selected, accepted letters would replace the 7; the row still holding 7
    // shows that they were refused.
    dlg.CounterBox()->selectAll();
    QTest::keyClicks(dlg.CounterBox(), QStringLiteral("abc"));
    QCOMPARE(dlg.Editor().Row().numer, 7);

    // The new counter moves the period from March to May 2024 and empties the remembered 9, so the
    // preview is F/0020/05/24 and not a number taken from the old period.
    dlg.CounterBox()->setValue(20);
    QCOMPARE(dlg.LastMonthEdit()->text(), QStringLiteral("5"));
    QCOMPARE(dlg.LastYearEdit()->text(), QStringLiteral("2024"));
    QCOMPARE(dlg.LastMonthNumEdit()->text(), QString());
    QCOMPARE(dlg.PreviewLabel()->text(), QStringLiteral("F/0020/05/24"));

    // The digits are typed, not set, because QLineEdit sends textEdited only for the user's own
    // changes and not for setText.
    dlg.LastMonthNumEdit()->clear();
    QTest::keyClicks(dlg.LastMonthNumEdit(), QStringLiteral("4"));
    dlg.LastMonthEdit()->clear();
    QTest::keyClicks(dlg.LastMonthEdit(), QStringLiteral("6"));
    // Period June remembering May's counter 4: a May document continues at 4.
    QCOMPARE(dlg.PreviewLabel()->text(), QStringLiteral("F/0004/05/24"));
    dlg.accept();
    // Reads the rows again after the dialog has stored its own, so the checks see the database and
    // not the row as inserted.
    numbering.Refresh();
    const TNumerRow* stored = numbering.Find(row.num_id);
    QVERIFY(stored);
    QCOMPARE(stored->numer, 20);
    QCOMPARE(stored->last_month, std::optional<int>(6));
    QCOMPARE(stored->last_month_num, std::optional<int>(4));
}

void TestFrmNumeracja::okStoresCancelDoesNot()
{
    // Answers Yes to each message box, so the delete confirmation further down does not wait for a
    // user.
    SetMessageAnswerer([](TMessageRequest&) { return int(mrYes); });
    TDokWindowDb db(m_home.Path() + QStringLiteral("/window"));
    TfrmNumeracja w(db.Db());
    QCOMPARE(w.windowTitle(), QStringLiteral("Numeracja dokumentów"));
    QCOMPARE(w.Grid()->rowCount(), 0);
    QVERIFY(!w.EditButton()->isEnabled());
    QVERIFY(!w.DeleteButton()->isEnabled());

    // Add, then Anuluj: nothing stored.
    onNextEditor([](TfrmNumerEdit* d) {
        d->PrefixEdit()->setText(QStringLiteral("X/"));
        return false;
    });
    // Returns only when the editor has closed, which is why the handler has to be set up before
    // this call.
    w.Add();
    QCOMPARE(w.Grid()->rowCount(), 0);

    // Add, then OK: the row with what was typed, its period the current month.
    onNextEditor([](TfrmNumerEdit* d) {
        d->SymbolEdit()->setText(QStringLiteral("Faktury \"eksport\" & 100%"));
        d->PrefixEdit()->setText(QStringLiteral("FE/"));
        d->CounterBox()->setValue(12);
        // Changed away from what a new row starts with, while the yearly reset and the suffix are
        // left alone: the checks below cover typed values and defaults together.
        d->ResetMonthBox()->setChecked(false);
        return true;
    });
    w.Add();
    QCOMPARE(w.Grid()->rowCount(), 1);
    // A separate list over the same database, so the checks show what was stored and not what the
    // window holds in memory.
    TNumbering numbering(db.Db());
    numbering.Refresh();
    QCOMPARE(numbering.Rows().size(), size_t(1));
    TNumerRow r = numbering.Rows().front();
    QCOMPARE(r.symbol, QStringLiteral("Faktury \"eksport\" & 100%"));
    QCOMPARE(r.opis, QStringLiteral("Numeracja użytkownika"));
    QCOMPARE(r.dok_typ, 0);
    QCOMPARE(r.prefix, QStringLiteral("FE/"));
    QCOMPARE(r.numer, 12);
    QCOMPARE(r.sufix, QStringLiteral("/%m/%r"));
    QVERIFY(!r.reset_month);
    QVERIFY(r.reset_year);
    // The window was given no date, so a new row takes its period from today's date.
    QCOMPARE(r.last_month, std::optional<int>(QDate::currentDate().month()));
    QCOMPARE(r.last_year, std::optional<int>(QDate::currentDate().year()));
    QCOMPARE(w.Grid()->item(0, 1)->text(), QStringLiteral("12"));
    QCOMPARE(w.Grid()->item(0, 2)->text(), r.symbol);
    QCOMPARE(w.Grid()->item(0, 3)->text(), r.Preview());

    // Edit, then Anuluj: the row stays as it was.
    QVERIFY(w.EditButton()->isEnabled());
    onNextEditor([](TfrmNumerEdit* d) {
        d->CounterBox()->setValue(99);
        return false;
    });
    w.Edit();
    // This list still holds the rows of its last reading; without the refresh the check would pass
    // even if 99 had been stored.
    numbering.Refresh();
    QCOMPARE(numbering.Rows().front().numer, 12);

    // Delete after Yes.
    w.DeleteButton()->click();
    QCOMPARE(w.Grid()->rowCount(), 0);
    numbering.Refresh();
    QVERIFY(numbering.Rows().empty());
    SetMessageAnswerer({});
}

void TestFrmNumeracja::openedFromTheMainWindow()
{
    SetMessageAnswerer([](TMessageRequest&) { return int(mrOk); });
    TfrmMain w(m_home.Environment(QStringLiteral("main")));
    QAction* cmd = w.Action(QStringLiteral("actTableNumeracja"));
    QVERIFY(!cmd->isEnabled()); // no database yet
    // The command is disabled until this first show has run, and enabled right after it.
    w.FirstShow();
    QVERIFY(cmd->isEnabled());
    bool opened = false;
    auto* timer = new QTimer(&w);
    timer->setInterval(10);
    // The lambda uses locals by reference. That holds because trigger below blocks until the
    // dialog closes, and the timer is stopped before then.
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<TfrmNumeracja*>(QApplication::activeModalWidget())) {
            opened = true;
            timer->stop();
            dlg->accept();
        }
    });
    timer->start();
    cmd->trigger();
    QVERIFY(opened);
    SetMessageAnswerer({});
}

int main(int argc, char* argv[])
{
    // Declared first and so destroyed last, after the application and the test object that refers
    // to it.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestFrmNumeracja t(home);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmnumeracja.moc"
