/*
 * Runs the documents window and the dialogs it opens against a database built anew for each test,
 * without a user at the screen. env() replaces the window's modal calls, message boxes and
 * new-document windows with callbacks that record what happened or answer from the fixture's
 * fields. A typical test makes the window, moves to a row by its document id, runs a command, and
 * then compares the listed ids, the recorded messages, the opened windows and the stored data.
 * Callbacks must be set before the command that needs them, since the dialogs run inside that
 * command.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/frmdentalexport.h"
#include "app/dialogs/frmpayments.h"
#include "app/models/dokumentymodel.h"
#include "app/views/frmdokumenty.h"
#include "app/widgets/messagedlg.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/variablelist.h"
#include "document/xmlvalues.h"
#include "ksef/ksefstore.h"
#include "storage/regsettings.h"
#include "storage/support/doclisttest.h"
#include "support/apptestenv.h"

// The documents table: its filters and orders as the drop-downs set them, the marks, payments
// through the details dialog, deleting, the XML editor's refusal and the stored layout.
class TestFrmDokumenty : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and the database is gone before the temporary
    // folder is removed. init() replaces it, so nothing taken from it may be kept from one test to
    // the next.
    std::unique_ptr<TDokWindowDb> base;
    // Texts of the message boxes raised in the current test, oldest first; tests usually look at
    // last() for the latest one.
    QStringList messages;
    // The reply to a message that offers more than one button. A message with a single button gets
    // mrOk whatever this holds.
    int answer = mrYes;
    // Document windows the code under test handed over through AddWindow. The fixture owns them
    // and deletes them in cleanup().
    QList<TFrmDokBase*> added;
    // Plays the user in a modal dialog: it receives the dialog, may work on it, and returns the
    // dialog's result. While it is empty, dialogs end as Rejected.
    std::function<int(QDialog&)> exec;
    // The same for the payment entry dialog, which the details dialog opens from AddPayment(). It
    // is usually set from inside exec, so the two calls nest.
    std::function<int(TfrmAddPayment&)> execAdd;

    // Asks base each time, because init() puts a new database there for the next test.
    QSqlDatabase& db() { return base->Db(); }

    // Builds the environment for one window. The lambdas capture this and read exec, execAdd and
    // added when they are called, so a test can change its callbacks after the window exists.
    TDokumentyEnv env()
    {
        TDokumentyEnv e;
        e.Db = db();
        e.UserId = 1;
        e.DbMain = base->DbMain();
        e.RegMain = &base->RegMain();
        // The folder lasts for the whole run, so windows in all tests are given this same path,
        // while the databases get numbered paths of their own.
        e.IniFile = dir.filePath(QStringLiteral("registry.ini"));
        e.DataFolder = dir.path() + QLatin1Char('/');
        // Makes a fresh document environment on request and redirects its AddWindow as well, so a
        // window opened from another document window also lands in added.
        e.DokEnv = [this] {
            TFrmDokEnv d = base->Env(dir.path());
            d.AddWindow = [this](TFrmDokBase* w) { added << w; };
            return d;
        };
        e.AddWindow = [this](TFrmDokBase* w) { added << w; };
        // Rejected is the default, so a dialog that a test did not expect acts as if cancelled.
        e.Exec = [this](QDialog& d) { return exec ? exec(d) : int(QDialog::Rejected); };
        e.ExecAdd = [this](TfrmAddPayment& d) { return execAdd ? execAdd(d) : int(QDialog::Rejected); };
        return e;
    }

    std::unique_ptr<TfrmDokumenty> window()
    {
        // The date is fixed right after construction, because the year filter and the overdue
        // marks are measured from it. A test that builds its window without this helper has to
        // call SetToday itself.
        auto w = std::make_unique<TfrmDokumenty>(env());
        w->SetToday(doclisttest::kToday);
        return w;
    }

    static QList<int> shown(TfrmDokumenty& w)
    {
        // The ids come in display order, so one comparison checks both which rows passed the
        // filter and how they were sorted.
        QList<int> ids;
        for (int r = 0; r < w.Model().rowCount(); ++r)
            ids << w.Model().Row(r)->id;
        return ids;
    }

    // Gives a row the stored value of a real document of its GUID.
    void storeDocument(int dokId)
    {
        // The GUID, the blob and the type are written together so that the row agrees with the
        // file it holds. Type 30 is given both to OpenNew and to the row.
        TDokLoader loader(base->Env(dir.path()).Services);
        loader.OpenNew(30);
        QVERIFY(doclisttest::exec(db(), QStringLiteral("UPDATE `dokument` SET `guid` = ?, `fileblob` = ?, `dok_typ` = 30 "
                                                       "WHERE `dok_id` = ?"),
                                  {loader.Dok()->GUID(), loader.SaveToStream(false), dokId}));
    }

private slots:
    void initTestCase()
    {
        // The texts are loaded before a window is made; the tests compare labels and messages by
        // their Polish wording.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        // Installed once for the run, it keeps message boxes from waiting for a click. It captures
        // this, so cleanupTestCase() replaces it with an empty function before the fixture goes
        // away.
        SetMessageAnswerer([this](TMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.size() > 1 ? answer : mrOk;
        });
    }
    void cleanupTestCase() { SetMessageAnswerer({}); }
    void init()
    {
        // Qt Test calls init() before each test function and again for each data row, so the
        // counter gives every run its own database path: 1, 2, 3 and so on.
        static int n = 0;
        base = std::make_unique<TDokWindowDb>(dir.filePath(QString::number(++n)));
        QVERIFY(base->Connected());
        doclisttest::Fill(db());
        messages.clear();
        answer = mrYes;
        added.clear();
        // The callbacks of the previous test captured its local variables by reference. Clearing
        // them keeps a later dialog from reaching variables that no longer exist.
        exec = nullptr;
        execAdd = nullptr;
    }
    void cleanup()
    {
        // The document windows were made from base's environment, so they are deleted while base
        // is still there.
        qDeleteAll(added);
        base.reset();
    }

    void filterConditions_data()
    {
        // The first five columns are the input of DokTableFilter, the other four the expected
        // result. Year 0 means every year, 1 the current one and 2 the one before; customer -1
        // means the row has no buyer.
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("customer");
        QTest::addColumn<bool>("disableFull");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("filterShown");
        QTest::addColumn<bool>("unpaid");
        // A null date stands for an open end of the range.
        const QDate n;
        const QDate jun15(2026, 6, 15);
        QTest::newRow("main menu: the current year, later dates included")
            << 0 << 1 << jun15 << -1 << false << QDate(2026, 1, 1) << n << 0 << false;
        QTest::newRow("one buyer: every year") << 6 << 0 << jun15 << 3 << false << n << n << 6 << false;
        // The year is passed through YearAfterFilterChosen first, as when the user picks the
        // filter. In January the previous month belongs to last year, so year 1 becomes 2 and the
        // range is 1 to 31 December 2025.
        QTest::newRow("previous month on 15 January")
            << 3 << YearAfterFilterChosen(3, 1, QDate(2026, 1, 15)) << QDate(2026, 1, 15) << -1 << false
            << QDate(2025, 12, 1) << QDate(2025, 12, 31) << 3 << false;
        // Seven days before 3 January is 27 December, but the current year cuts the range at 1
        // January. The next row has no year limit and keeps 27 December 2025.
        QTest::newRow("7 days on 3 January within the current year")
            << 1 << 1 << QDate(2026, 1, 3) << -1 << false << QDate(2026, 1, 1) << n << 1 << false;
        QTest::newRow("7 days on 3 January over every year")
            << 1 << 0 << QDate(2026, 1, 3) << -1 << false << QDate(2025, 12, 27) << n << 1 << false;
        QTest::newRow("a past year") << 0 << 2 << jun15 << -1 << false << QDate(2025, 1, 1) << QDate(2025, 12, 31) << 0
                                     << false;
        // Filter 5 needs a buyer. With customer -1 it falls back to filter 0, so neither the
        // unpaid state nor a buyer may remain in the result.
        QTest::newRow("this buyer's unpaid on a row without a buyer") << 5 << 0 << jun15 << -1 << false << n << n << 0
                                                                       << false;
        // With the full list disabled, unpaid documents get a lower limit even over every year: on
        // 15 June 2026 it is 1 May, the first day of the month before. The filter index stays 4.
        QTest::newRow("unpaid with the full list disabled")
            << 4 << 0 << jun15 << -1 << true << QDate(2026, 5, 1) << n << 4 << true;
    }
    void filterConditions()
    {
        QFETCH(int, filter);
        QFETCH(int, year);
        QFETCH(QDate, today);
        QFETCH(int, customer);
        QFETCH(bool, disableFull);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, filterShown);
        QFETCH(bool, unpaid);
        // The values are matched by position: filter, year, today, customer, disableFull.
        const TDokTableFilterResult r = DokTableFilter({filter, year, today, customer, disableFull});
        QCOMPARE(r.filter.from, from);
        QCOMPARE(r.filter.to, to);
        QCOMPARE(r.filterIndex, filterShown);
        QCOMPARE(r.filter.state == TPayState::Unpaid, unpaid);
        // Holds for the rows above, where 5 and 6 are the buyer filters and the fallback from 5
        // shows 0. Rows for filters 7 or 8 are not among them and would need their own
        // expectation.
        QCOMPARE(r.filter.customerId.has_value(), filterShown >= 5);
    }

    void choosingFilterAndYear()
    {
        const QDate jan15(2026, 1, 15);
        const QDate jun15(2026, 6, 15);
        // Choosing a filter moves the year to where its range lies: the previous month in January
        // goes to last year, and filter 2 leaves "every year" for the current one. Filter 4 is not
        // tied to a month and keeps the year chosen.
        QCOMPARE(YearAfterFilterChosen(3, 1, jan15), 2);
        QCOMPARE(YearAfterFilterChosen(2, 0, jun15), 1);
        QCOMPARE(YearAfterFilterChosen(4, 3, jun15), 3);
        // Choosing a year drops a filter whose range lies outside it: 7 days cannot fall in an
        // older year, nor December in the current year when today is 15 January. Every year (0)
        // keeps the filter, and so does filter 4 with any year tried here.
        QCOMPARE(FilterAfterYearChosen(1, 3, jun15), 0);
        QCOMPARE(FilterAfterYearChosen(1, 1, jun15), 1);
        QCOMPARE(FilterAfterYearChosen(3, 1, jan15), 0);
        QCOMPARE(FilterAfterYearChosen(3, 0, jan15), 3);
        QCOMPARE(FilterAfterYearChosen(4, 5, jun15), 4);
    }

    // The drop-downs list, sort and filter in the database; marks follow the due dates.
    void gridFiltersSortsAndMarks()
    {
        auto w = window();
        QCOMPARE(w->FilterBox()->currentIndex(), 0);
        QCOMPARE(w->YearBox()->currentIndex(), 1);
        QCOMPARE(shown(*w), (QList<int>{1, 2, 3, 4, 5}));
        w->ChooseYear(0);
        QCOMPARE(shown(*w), (QList<int>{6, 1, 2, 3, 4, 5}));
        // Ascending by the amount left, so row 1 with 100 comes before row 4 with 300. The sort
        // stays in force for the filters that follow, which is why they list 5, 3, 1 and not 1, 3,
        // 5.
        w->ChooseSort(4); // "Pozostało do zapłaty"
        QCOMPARE(shown(*w), (QList<int>{6, 2, 5, 3, 1, 4}));
        w->ChooseFilter(4);
        QCOMPARE(shown(*w), (QList<int>{5, 3, 1, 4}));
        // Compared with filter 4, this one loses row 4, which is due today and so not yet late.
        // Row 5 stays although it has no due date.
        w->ChooseFilter(7);
        QCOMPARE(shown(*w), (QList<int>{5, 3, 1}));
        w->ChooseFilter(8);
        QCOMPARE(shown(*w), (QList<int>{2}));
        w->ChooseFilter(0);
        // The type is looked up by its data value, not by its place in the list. ApplyFilter then
        // reads the list again with it; row 2 still precedes row 1 by the earlier sort.
        w->TypeBox()->setCurrentIndex(w->TypeBox()->findData(30));
        w->ApplyFilter(0, 0);
        QCOMPARE(shown(*w), (QList<int>{2, 1}));
        w->TypeBox()->setCurrentIndex(0);
        w->SearchBox()->setText(QStringLiteral("ŁÓDŹ"));
        w->ApplySearch();
        QCOMPARE(shown(*w), (QList<int>{1}));
        QCOMPARE(w->SearchLabel()->text(), QStringLiteral("Znaleziono: 1"));
        // The percent sign is a wildcard in SQL LIKE. Here it has to count as a plain character,
        // so that the one row found is row 3, whose buyer's name contains "50%".
        w->SearchBox()->setText(QStringLiteral("50%"));
        w->ApplySearch();
        QCOMPARE(shown(*w), (QList<int>{3}));
        w->SearchBox()->clear();
        w->ApplySearch();

        TDokumentyModel& m = w->Model();
        // Looks the position up anew at each use, since filters and sorts move the rows. It gives
        // -1 for a document that is not listed.
        auto rowOf = [&](int id) { return shown(*w).indexOf(id); };
        auto left = [&](int id) { return m.index(rowOf(id), int(DokCol::Pozostalo)); };
        QCOMPARE(m.data(left(3), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red)); // due yesterday
        QVERIFY(!m.data(left(4), Qt::ForegroundRole).isValid());                                 // due today
        QCOMPARE(m.data(left(5), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red)); // no due date
        // The overdue column counts days: row 3, due yesterday, shows 1. Row 5 is marked red but
        // has no date to count from, so its cell stays empty.
        QCOMPARE(m.Text(rowOf(3), DokCol::PoTerminie), QStringLiteral("1"));
        QCOMPARE(m.Text(rowOf(4), DokCol::PoTerminie), QString());
        QCOMPARE(m.Text(rowOf(5), DokCol::PoTerminie), QString());
        QCOMPARE(m.Text(rowOf(4), DokCol::DoZaplaty), QStringLiteral("300,00"));
        QCOMPARE(m.Text(rowOf(3), DokCol::KontrNazwa), QStringLiteral("Zabrze 50% SA"));
        m.SetTypeColors(true);
        QCOMPARE(m.data(m.index(rowOf(4), 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFDF8D2));
        QCoreApplication::processEvents(); // the sums follow the first screen
        QVERIFY2(w->Footer()->text().contains(QStringLiteral("Do zapłaty: 670,50 PLN")), qPrintable(w->Footer()->text()));
        // Thousands are parted by a no-break space, which keeps an amount from being split across
        // lines, and the fraction is filled up to two digits: -1234567.5 ends in 567,50.
        QCOMPARE(FormatTableAmount(Money::parse(QStringLiteral("-1234567.5"))),
                 QStringLiteral("-1") + QChar(0xA0) + QStringLiteral("234") + QChar(0xA0) + QStringLiteral("567,50"));
    }

    // A payment recorded in the details dialog settles the document; under "Wszystkie niezapł."
    // it leaves the list and the dialog closes. A refused payment changes nothing.
    void paymentsThroughDetails()
    {
        auto w = window();
        w->ChooseFilter(4);
        QVERIFY(w->MoveTo(1));
        // Holds the number of payment rows the second attempt added. The starting -1 fails the
        // comparison below if the callback never ran.
        int closed = -1;
        QString leftShown;
        exec = [&](QDialog& d) {
            auto* details = qobject_cast<TfrmDokDetails*>(&d);
            if (!details)
                return int(QDialog::Rejected);
            // An amount that cannot be read is refused in the dialog.
            execAdd = [](TfrmAddPayment& a) {
                a.Amount()->setText(QStringLiteral("sto"));
                return int(QDialog::Accepted);
            };
            details->AddPayment();
            // Counted after the refused amount, so that the difference covers only the good
            // payment. The single stored payment checked at the end shows that the refused one
            // left nothing behind.
            const int before = details->Payments()->rowCount();
            execAdd = [](TfrmAddPayment& a) {
                a.Amount()->setText(QStringLiteral("100,00"));
                a.Form()->setEditText(QStringLiteral("gotówka"));
                a.Confirmed()->setChecked(true);
                return int(QDialog::Accepted);
            };
            details->AddPayment();
            closed = details->Payments()->rowCount() - before;
            leftShown = details->Label(QStringLiteral("lbPozostalo"));
            // Lets events posted by the payment run before the dialog's result is read, since a
            // real modal loop would have handled them.
            QCoreApplication::processEvents();
            return details->result();
        };
        w->Details();
        QCOMPARE(closed, 1);
        QCOMPARE(leftShown, QStringLiteral("0,00 PLN"));
        QVERIFY(messages.join(QLatin1Char('\n')).contains(QStringLiteral("Nieprawidłowa kwota")));
        // Document 1 had 100 left and is now settled, so it no longer fits filter 4.
        QVERIFY(!shown(*w).contains(1));
        QCOMPARE(doclisttest::left(db(), 1), Money());
        const QList<TPayment> p = LoadPayments(db(), 1);
        QCOMPARE(p.size(), 1);
        QCOMPARE(p.first().form, QStringLiteral("gotówka"));
        QVERIFY(p.first().IsConfirmed());
    }

    // The details dialog refuses what the payments refuse: a negative amount on an invoice, and
    // any payment on a note, whose add button is off.
    void detailsRefuseImpossiblePayments()
    {
        auto w = window();
        QVERIFY(w->MoveTo(1));
        // Starts as true, so the test also fails if the button is not found under its name.
        bool noteAddEnabled = true;
        exec = [&](QDialog& d) {
            auto* details = qobject_cast<TfrmDokDetails*>(&d);
            if (!details)
                return int(QDialog::Rejected);
            execAdd = [](TfrmAddPayment& a) {
                a.Amount()->setText(QStringLiteral("-10,00"));
                a.Confirmed()->setChecked(true);
                return int(QDialog::Accepted);
            };
            details->AddPayment();
            return int(QDialog::Rejected);
        };
        w->Details();
        // The message proves that the refusal came from the amount check and not from a dialog
        // that never opened. The document still owes its 100 and has no payment.
        QVERIFY2(messages.join(QLatin1Char('\n')).contains(QStringLiteral("większa od zera")), qPrintable(messages.join('\n')));
        QVERIFY(LoadPayments(db(), 1).isEmpty());
        QCOMPARE(doclisttest::left(db(), 1), Money::fromUnits(100));
        w->ChooseYear(0); // every year: the note is last year's
        QVERIFY(w->MoveTo(6));
        // AddPayment() is called directly, past the disabled button, so the refusal must also hold
        // in the method itself and not just in the button's state.
        exec = [&](QDialog& d) {
            if (auto* b = d.findChild<QPushButton*>(QStringLiteral("btnDodajPlatnosc")))
                noteAddEnabled = b->isEnabled();
            if (auto* details = qobject_cast<TfrmDokDetails*>(&d))
                details->AddPayment();
            return int(QDialog::Rejected);
        };
        w->Details();
        QVERIFY(!noteAddEnabled);
        QVERIFY(messages.last().contains(QStringLiteral("nie wpisuje się płatności")));
        QVERIFY(LoadPayments(db(), 6).isEmpty());
    }

    // A new payment proposes the document's own payment form, and is confirmed unless unticked.
    void paymentProposesDocumentForm()
    {
        auto w = window();
        // Two forms are registered, so proposing "przelew" cannot be the result of having a single
        // choice.
        AddPaymentForm(db(), QStringLiteral("gotówka"), -1, -1, QString(), true, 0, true);
        AddPaymentForm(db(), QStringLiteral("przelew"), -1, -1, QString(), false, 14, true);
        AddPayment(db(), {2, Money::fromUnits(50), QStringLiteral("PLN"), doclisttest::kToday, QStringLiteral("przelew"), {}, false},
                   1, true);
        QVERIFY(w->MoveTo(2));
        QString proposed;
        bool ticked = false;
        exec = [&](QDialog& d) {
            auto* details = qobject_cast<TfrmDokDetails*>(&d);
            if (!details)
                return int(QDialog::Rejected);
            // Reads what the dialog proposes before anything is typed, then rejects it so that no
            // second payment is recorded.
            execAdd = [&](TfrmAddPayment& a) {
                proposed = a.Form()->currentText();
                ticked = a.Confirmed()->isChecked();
                return int(QDialog::Rejected);
            };
            details->AddPayment();
            return int(QDialog::Rejected);
        };
        w->Details();
        QCOMPARE(proposed, QStringLiteral("przelew"));
        QVERIFY(ticked);
    }

    // Deleting asks first; No keeps the row, Yes takes it with its payments.
    void deleteAsksFirst()
    {
        auto w = window();
        AddPaymentForm(db(), QStringLiteral("przelew"), -1, -1, QString(), false, 0, true);
        // Gives document 3 a payment, so that the check after deleting has something that could
        // have been left behind.
        AddPayment(db(), {3, Money::fromUnits(5), QStringLiteral("PLN"), doclisttest::kToday, QStringLiteral("przelew"), {}, true},
                   1, true);
        QVERIFY(w->MoveTo(3));
        // The confirmation offers several buttons, so this is the reply it gets; the same command
        // is then run again with Yes.
        answer = mrNo;
        w->Command(QStringLiteral("actUsun"))->trigger();
        QVERIFY(shown(*w).contains(3));
        QVERIFY(messages.last().startsWith(QStringLiteral("Czy jesteś pewien")));
        answer = mrYes;
        w->Command(QStringLiteral("actUsun"))->trigger();
        QVERIFY(!shown(*w).contains(3));
        QVERIFY(LoadPayments(db(), 3).isEmpty());
        QCOMPARE(w->CurrentDokId(), 4); // the next row becomes current
    }

    // An invoice accepted by KSeF stays in the table: it can only be corrected.
    void deleteRefusesAnAcceptedInvoice()
    {
        TKsefStore store(db());
        // The number is set before the window is made, so its first load already sees the invoice
        // as accepted. answer is still mrYes here, so a confirmation alone could not have kept the
        // row.
        store.StoreFa3(3, "<Faktura/>");
        store.SetKsefNumber(3, QStringLiteral("5265877635-20250826-0100001AF629-AF"));
        auto w = window();
        QVERIFY(w->MoveTo(3));
        w->Command(QStringLiteral("actUsun"))->trigger();
        QVERIFY(shown(*w).contains(3));
        QVERIFY2(messages.last().contains(QStringLiteral("przyjęta przez KSeF")), qPrintable(messages.last()));
    }

    // The KSeF column shows the number of an accepted invoice and the state of the others; the
    // drop-down lists the documents of one state (no row counts as not sent).
    void ksefColumnAndFilter()
    {
        TKsefStore store(db());
        // Three states are set up: 3 accepted with a number, 2 rejected with a reason, and 1
        // without a KSeF row. The column shows the number, "odrzucona" and an empty text in turn.
        store.StoreFa3(3, "<Faktura/>");
        store.SetKsefNumber(3, QStringLiteral("5265877635-20250826-0100001AF629-AF"));
        store.StoreFa3(2, "<Faktura/>");
        store.MarkRejected(2, 450, QStringLiteral("Błąd weryfikacji semantyki"));
        auto w = window();
        w->ApplyFilter(0, 0);
        QVERIFY(w->MoveTo(3));
        const int col = int(DokCol::Ksef);
        QCOMPARE(w->Model().headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("KSeF"));
        const auto cell = [&](int id) {
            for (int r = 0; r < w->Model().rowCount(); ++r)
                if (w->Model().Row(r)->id == id)
                    return w->Model().data(w->Model().index(r, col), Qt::DisplayRole).toString();
            // A text of its own, so that a document absent from the list is not taken for one with
            // an empty cell.
            return QStringLiteral("(missing)");
        };
        QCOMPARE(cell(3), QStringLiteral("5265877635-20250826-0100001AF629-AF"));
        QCOMPARE(cell(2), QStringLiteral("odrzucona"));
        QCOMPARE(cell(1), QString());
        QComboBox* box = w->KsefBox();
        // The state is found by its data value, so the order of the drop-down's entries does not
        // matter. Index 0, set at the end, lifts the state filter again.
        box->setCurrentIndex(box->findData(int(TKsefStan::Accepted)));
        w->ApplyFilter(0, 0);
        QCOMPARE(shown(*w), QList<int>{3});
        // A rejected invoice does not count as unsent: document 2 must be left out along with the
        // accepted 3, while 1, which has no KSeF row, is listed.
        box->setCurrentIndex(box->findData(int(TKsefStan::Unsent)));
        w->ApplyFilter(0, 0);
        QVERIFY(!shown(*w).contains(3));
        QVERIFY(!shown(*w).contains(2));
        QVERIFY(shown(*w).contains(1));
        box->setCurrentIndex(0);
        w->ApplyFilter(0, 0);
        w->resize(1200, 500);
        // Hides some columns and scrolls to the right end to bring the KSeF column into the saved
        // picture.
        for (DokCol c : {DokCol::Waluta, DokCol::DoZaplaty, DokCol::Pozostalo, DokCol::Termin, DokCol::KontrNip,
                         DokCol::PoTerminie})
            w->Grid()->setColumnHidden(int(c), true);
        w->Grid()->horizontalScrollBar()->setValue(w->Grid()->horizontalScrollBar()->maximum());
        w->grab().save(QStringLiteral("/tmp/ksef-column.png"));
    }

    // "Wyślij do KSeF" hands the current and the selected rows to the program; without it the
    // command is not there.
    void ksefSendTakesTheSelectedRows()
    {
        {
            auto w = window();
            QVERIFY(!w->Command(QStringLiteral("actWyslijKsef"))->isVisible());
        }
        // Declared before the window, because the callback writes to it by reference and the
        // window must not outlive it.
        QList<int> sent;
        TDokumentyEnv e = env();
        e.SendToKsef = [&sent](const QList<int>& ids) { sent = ids; };
        TfrmDokumenty w(e);
        w.SetToday(doclisttest::kToday);
        w.ApplyFilter(0, 0);
        QVERIFY(w.Model().rowCount() >= 2);
        QAction* a = w.Command(QStringLiteral("actWyslijKsef"));
        QVERIFY(a->isVisible());
        // Makes row 0 both current and selected; row 1 is then added with Select, which keeps the
        // existing selection. Row 0 must still be sent once only, so two ids are expected and not
        // three.
        w.Grid()->selectRow(0);
        w.Grid()->selectionModel()->select(w.Model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Brings the command's state in line with the new selection before it is checked and
        // triggered.
        w.UpdateCommands();
        QVERIFY(a->isEnabled());
        a->trigger();
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.contains(w.Model().Row(0)->id));
        QVERIFY(sent.contains(w.Model().Row(1)->id));
        w.grab().save(QStringLiteral("/tmp/ksef-documents.png"));
    }

    // The XML editor stores only a text that reads back as the row's document.
    void xmlEditRefusesDamagedText()
    {
        storeDocument(1);
        auto w = window();
        const QByteArray before = LoadDocumentValue(db(), 1);
        const QString xml = LoadDocumentXml(db(), 1);
        // Cutting 40 characters off the end loses the closing tag of the root element, so the text
        // is no longer well-formed XML. The stored bytes are compared with the copy taken before
        // to show that nothing was written.
        QVERIFY(!w->StoreXml(1, xml.left(xml.size() - 40)));
        QVERIFY(!messages.isEmpty());
        QCOMPARE(LoadDocumentValue(db(), 1), before);
        // A line break after the root element is legal XML and does not change the document.
        // Reading it back unchanged shows that the text is stored as typed and not generated again
        // from the document.
        QVERIFY(w->StoreXml(1, xml + QStringLiteral("\n")));
        QCOMPARE(LoadDocumentXml(db(), 1), xml + QStringLiteral("\n"));
    }

    // Opening reads the stored value into a document window and closes the table; a row
    // without a value is reported and opens nothing.
    void openDocuments()
    {
        storeDocument(1);
        auto w = window();
        // The failing row comes first: it has no stored file, and the window has to stay usable
        // for the second attempt.
        QVERIFY(w->MoveTo(2));
        w->OpenDocuments();
        QCOMPARE(added.size(), 0);
        QVERIFY(messages.last().contains(QStringLiteral("Brak pliku dokumentu w bazie")));
        QVERIFY(w->MoveTo(1));
        w->OpenDocuments();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first()->Dok()->ID(), 1);
        // Accepted is how the table reports that it closed because a document was opened.
        QCOMPARE(w->result(), int(QDialog::Accepted));
    }

    // The dental-laboratory command is there only when the program setting asks for it; it
    // writes a schema-shaped file per chosen document with the dialog's values, and names the
    // documents it could not read.
    void dentalExport()
    {
        {
            // Builds the invoice by hand instead of using storeDocument(), since the export needs
            // known contents: an ampersand to escape, a remark with the NEM price, and one item
            // with quantity 2 at 100.
            TDokLoader loader(base->Env(dir.path()).Services);
            loader.OpenNew(30);
            TDokSprzedazy& d = *loader.Dok();
            d.Sprzedawca().SetName(QStringLiteral("Labor & Co"));
            d.SetMiejsceWyst(QStringLiteral("Łódź"));
            d.SetUwagi(QStringLiteral("NEM Einzelpreis: 2,5"));
            d.Towary().NewTowar(QString(), QStringLiteral("Krone"), QString(), QString(), QStringLiteral("szt."), QString(),
                                QString(), -1, 2, Money::parse(QStringLiteral("100")), false, true, 0,
                                Money::parse(QStringLiteral("0.19")), Money(), 0, Money(), QString(), QString(), ZeroDate(),
                                Money(), false);
            QVERIFY(doclisttest::exec(db(), QStringLiteral("UPDATE `dokument` SET `guid` = ?, `fileblob` = ?, `dok_typ` = 30 "
                                                           "WHERE `dok_id` = 1"),
                                      {d.GUID(), loader.SaveToStream(false)}));
        }
        auto w = window();
        QAction* command = w->Command(QStringLiteral("actEksportKZBV"));
        QVERIFY(command && !command->isVisible());
        // The window was made before this and reads the setting through the same RegMain, so
        // UpdateCommands() is enough to show the command.
        base->RegMain().SetBool(QStringLiteral("EnableKZBV_VDZI_XML_Export"), true);
        w->UpdateCommands();
        QVERIFY(command->isVisible() && command->isEnabled());
        QCOMPARE(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+X")));

        // The test does not create this folder, so the export has to. The space and the Polish
        // letters check that the path survives intact.
        const QString folder = dir.filePath(QStringLiteral("dental ąę"));
        QStringList asked;
        exec = [&](QDialog& d) {
            auto* dental = qobject_cast<TfrmDentalExport*>(&d);
            if (!dental)
                return int(QDialog::Rejected);
            // Keeps the proposed file name, which must later be the one file found in the folder.
            asked << dental->FileName();
            dental->Field("edtPath")->setText(folder);
            dental->Regions()->setCurrentIndex(2);
            return int(QDialog::Accepted);
        };
        QVERIFY(w->MoveTo(2));
        QItemSelectionModel* sel = w->Grid()->selectionModel();
        // Leaves row 2 current but not selected and row 1 selected but not current, so the command
        // has to gather both kinds.
        sel->select(w->Model().index(w->Model().PositionOf(2), 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        sel->select(w->Model().index(w->Model().PositionOf(1), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        command->trigger();
        // Row 2 (current, not selected) first: it has no stored file; then row 1.
        QCOMPARE(asked.size(), 1);
        QVERIFY(messages.last().startsWith(QStringLiteral("Wystąpiły błędy. Niektóre dokumenty nie mogły zostać wyeksportowane")));
        QVERIFY(messages.last().contains(QStringLiteral("Brak pliku dokumentu w bazie")));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files, QStringList{asked.first()});
        QFile f(QDir(folder).filePath(files.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        QVERIFY(xml.contains("Laborname=\"Labor &amp; Co\""));
        // The remark's "2,5" becomes 250, that is hundredths. In the item below, the price 100
        // becomes 10000 in the same way, while quantity 2 becomes 2000, in thousandths.
        QVERIFY(xml.contains("Abrechnungsbereich=\"BW\" NEM_Einzelpreis=\"250\""));
        QVERIFY(xml.contains("<Position Art=\"NBL\" Beschreibung=\"Krone\" Einzelpreis=\"10000\" Menge=\"2000\"/>"));
    }

    // Similar documents and corrections are made from the stored document in new windows, and
    // the table closes; corrections offer no similar documents.
    void similarAndCorrection_data()
    {
        QTest::addColumn<bool>("correction");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        // The type is that of the new document, not of the source, which is 30 in each row. kind
        // has no part in making a correction; there its 0 just picks the command checked at the
        // end.
        QTest::newRow("pro forma of an invoice") << false << int(SimilarKind::ProForma) << 40;
        QTest::newRow("same type") << false << int(SimilarKind::SameType) << 30;
        QTest::newRow("correction of an invoice") << true << 0 << 230;
    }
    void similarAndCorrection()
    {
        QFETCH(bool, correction);
        QFETCH(int, kind);
        QFETCH(int, type);
        storeDocument(1);
        auto w = window();
        QVERIFY(w->MoveTo(1));
        QVERIFY(w->Command(QStringLiteral("actKorekta"))->isEnabled());
        if (correction)
            w->Correction();
        else
            w->Similar(SimilarKind(kind));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first()->Dok()->DokTyp(), type);
        // The new document must start as not yet issued, whatever it was made from.
        QVERIFY(!added.first()->Dok()->Wystawiony());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        // Turns the row into a correction behind the window's back, so Refresh() is needed before
        // its commands are checked. The command's name is put together from the kind, for example
        // actPodobny0 for kind 0.
        QVERIFY(doclisttest::exec(db(), QStringLiteral("UPDATE `dokument` SET `dok_typ` = 230 WHERE `dok_id` = 1")));
        w->Refresh();
        QVERIFY(w->MoveTo(1));
        QVERIFY(!w->Command(QStringLiteral("actPodobny%1").arg(kind))->isEnabled());
    }

    // The columns chosen and the order are stored when the window closes and come back.
    void columnLayoutIsStored()
    {
        // Set before the first window is made, so both windows start with the same value.
        base->DbMain()->SetBool(QStringLiteral("NewDbFirstRun"), false);
        QStringList chosen;
        {
            auto w = window();
            w->SetVisibleColumns({QStringLiteral("numer"), QStringLiteral("dok_id"), QStringLiteral("L_kontr_nazwa")});
            chosen = w->VisibleColumns();
            QCOMPARE(chosen.size(), 3);
            w->ChooseSort(0);
            // Closes through the reject path, so the layout has to be stored even when the window
            // is dismissed and not accepted.
            w->reject();
        }
        // The order is kept under a name and not as a drop-down index; the second window has to
        // turn that name back into entry 0.
        QCOMPARE(base->DbMain()->GetStr(QStringLiteral("DefaultDokIndex")), QStringLiteral("dok_numer_typ"));
        auto again = window();
        QCOMPARE(again->VisibleColumns(), chosen);
        QCOMPARE(again->SortBox()->currentIndex(), 0);
    }
};

int main(int argc, char** argv)
{
    // Made before the application object and so destroyed after it; keep this order.
    TAppTestHome home;
    QApplication app(argc, argv);
    TestFrmDokumenty t;
    // Runs the private slots as tests and returns 0 when all of them pass, which becomes the exit
    // code. The .moc file included below is needed because a class with Q_OBJECT is defined in
    // this source file.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmdokumenty.moc"
