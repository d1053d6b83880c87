/*
 * Takes numbers from schemes in the `numer` table and compares both the text given to the document
 * and the row left behind. Scheme inserts a row, Dok makes a document naming it, Issue numbers
 * that document in its own transaction, and State(Stored(id)) reads the row back as one comparable
 * line. The slots share one connection, and init empties the tables between them. The two
 * concurrency slots work through other processes on the same database file; main acts as such a
 * worker when KV_NUM_WORKER is set.
 */
#include <QtTest>

#include <QLocale>
#include <QSqlQuery>

#include "document/dokleaves.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "storage/dbtransaction.h"
#include "storage/numbering.h"
#include "storage/numberingeditor.h"
#include "support/numberingtest.h"
#include "support/storagetest.h"

// Numbers of documents on a new SQLite database: placeholders, counters and their periods,
// provisional and final numbers, hand-typed numbers, the schemes window and warehouse counters,
// and several processes issuing from one scheme at once.
class TstNumbering : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> m_fixture;
    // A QSqlDatabase copy shares the fixture's connection, so statements here run inside the
    // transactions that Issue opens on it.
    QSqlDatabase m_db;

    // Gives -1 when the statement fails or returns no row, so an error cannot pass for a count of
    // zero.
    int Count(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // A scheme of type 30 "F/nnnn/%m/%r" with the given flags and period.
    TNumerRow Scheme(int numer, bool month, bool year, std::optional<int> lastMonth,
                     std::optional<int> lastYear, std::optional<int> lastMonthNum = std::nullopt,
                     int dokTyp = 30)
    {
        TNumerRow r;
        r.symbol = QStringLiteral("Faktury");
        r.dok_typ = dokTyp;
        r.prefix = QStringLiteral("F/");
        r.numer = numer;
        r.size = 4;
        r.sufix = QStringLiteral("/%m/%r");
        r.reset_month = month;
        r.reset_year = year;
        r.last_month = lastMonth;
        r.last_year = lastYear;
        r.last_month_num = lastMonthNum;
        // Insert also puts the new num_id into r, and the tests use the returned row to point
        // documents at the scheme.
        TNumbering(m_db).Insert(r);
        return r;
    }

    // DokClassFor chooses the class for the type. A numerId of -1 stands for a document with no
    // scheme chosen yet.
    std::unique_ptr<TDokSprzedazy> Dok(const QDate& issued, int numerId, int typ = 30)
    {
        auto dok = DokClassFor(typ);
        dok->SetDataWyst(issued);
        dok->NumerId = numerId;
        return dok;
    }

    // Issues a document in a transaction of its own; the number text or the error message.
    QString Issue(TNumbering& n, TDokSprzedazy& dok, bool commit = true)
    {
        // The transaction lives inside the try block. Without Commit, or when IssueNumber throws,
        // its destructor rolls back before the result is compared, so a refused issue leaves the
        // counter as it was.
        try {
            TDbTransaction tr(m_db);
            const TIssuedNumber r = n.IssueNumber(dok);
            if (commit)
                tr.Commit();
            return r.numer;
        } catch (const KvError& e) {
            return QStringLiteral("error: ") + e.message();
        }
    }

    TNumerRow Stored(int numId)
    {
        // A new TNumbering reads the table afresh, so the test sees what was stored and not what
        // the object under test remembers. The row is copied because the pointer leads into this
        // local object; an unknown id gives a default row.
        TNumbering n(m_db);
        n.Refresh();
        const TNumerRow* r = n.Find(numId);
        return r ? *r : TNumerRow();
    }

    static QString State(const TNumerRow& r)
    {
        // An empty optional is shown as NULL, which keeps "no remembered counter" apart from a
        // counter of 0. June 2024 with counter 2 and 15 remembered for the month before reads
        // "6/2024 numer 2 prev 15".
        auto opt = [](const std::optional<int>& v) {
            return v ? QString::number(*v) : QStringLiteral("NULL");
        };
        return QStringLiteral("%1/%2 numer %3 prev %4")
            .arg(opt(r.last_month), opt(r.last_year))
            .arg(r.numer)
            .arg(opt(r.last_month_num));
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<TModuleFixture>();
        m_fixture->module->Startup();
        m_db = m_fixture->module->MainADConnection().Db();
        QVERIFY(m_db.isOpen());
    }

    void init()
    {
        // Qt calls this before each test function and each data row. A scheme left over from
        // another case would be found by type and change the numbers expected.
        QSqlQuery q(m_db);
        QVERIFY(q.exec("DELETE FROM dokument"));
        QVERIFY(q.exec("DELETE FROM numer"));
        QVERIFY(q.exec("DELETE FROM storedocnum"));
    }

    void cleanupTestCase()
    {
        // The copy is dropped before the fixture, because Qt warns that a connection is still in
        // use if it is removed while a copy exists.
        m_db = QSqlDatabase();
        m_fixture.reset();
    }

    void formatNumer_data()
    {
        QTest::addColumn<int>("numer");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("sufix");
        QTest::addColumn<QString>("expected");
        const QString p = "F/";
        QTest::newRow("month and two-digit year") << 7 << 4 << p << "/%m/%r"
                                                  << "F/0007/05/24";
        QTest::newRow("day, month, four-digit year") << 7 << 4 << p << "/%D.%m.%R"
                                                     << "F/0007/03.05.2024";
        QTest::newRow("day without leading zero") << 7 << 4 << p << "/%d"
                                                  << "F/0007/3";
        // The width is kept within 1 to 10, so 0 gives "7" and 15, in the next row, gives nine
        // zeros and a 7.
        QTest::newRow("size 0 counts as 1") << 7 << 0 << p << ""
                                            << "F/7";
        QTest::newRow("size 15 counts as 10") << 7 << 15 << p << ""
                                              << "F/0000000007";
        QTest::newRow("wider counter is never cut") << 123456 << 4 << p << ""
                                                    << "F/123456";
        QTest::newRow("counter -1") << -1 << 4 << p << "/%m/%r"
                                    << "F/??"
                                       "?/05/24";
        QTest::newRow("space placeholder") << 1 << 2 << "A%s"
                                           << ""
                                           << "A 01";
        // The prefix has to be expanded before the counter is joined to it. In the joined text its
        // last percent would take the digit 1 as its letter, and both would vanish.
        QTest::newRow("unknown placeholder vanishes with its letter") << 1 << 1 << "%xA%"
                                                                      << "%q"
                                                                      << "A1";
        QTest::newRow("final lone percent vanishes") << 1 << 1 << ""
                                                     << "/%"
                                                     << "1/";
        // There is no escape for a percent sign: the second one counts as an unknown letter and
        // vanishes with the first, leaving a plain "m/".
        QTest::newRow("doubled percent leaves the letter") << 1 << 1 << "%%m/"
                                                           << ""
                                                           << "m/1";
        // Reads as 24, 2024, 3, 03 and then the counter 1.
        QTest::newRow("placeholders are case-sensitive") << 1 << 1 << "%r%R%d%D"
                                                         << ""
                                                         << "2420243031";
    }

    void formatNumer()
    {
        QFETCH(int, numer);
        QFETCH(int, size);
        QFETCH(QString, prefix);
        QFETCH(QString, sufix);
        QFETCH(QString, expected);
        QCOMPARE(FormatNumer(numer, size, prefix, sufix, QDate(2024, 5, 3)), expected);
    }

    void monthNameOfLocaleAndTodayForZeroDate()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        const QString polish = FormatNumerText("%M", QDate(2024, 1, 15));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString english = FormatNumerText("%M", QDate(2024, 1, 15));
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the changed locale to the later tests.
        QLocale::setDefault(saved);
        QCOMPARE(english, QStringLiteral("JAN"));
        QCOMPARE(polish, QStringLiteral("STY"));
        // The zero date and a missing date stand for today.
        const QString today = QDate::currentDate().toString("dd.MM.yyyy");
        QCOMPARE(FormatNumerText("%D.%m.%R", QDate()), today);
        // 30 December 1899 is a valid QDate, so it needs handling apart from the null date above.
        QCOMPARE(FormatNumerText("%D.%m.%R", QDate(1899, 12, 30)), today);
    }

    // The monthly sequence with a late document of the previous month, issued one by one.
    void monthlyResetSequence()
    {
        const TNumerRow s = Scheme(15, true, false, 5, 2024);
        TNumbering n(m_db);
        struct Step {
            QDate date;
            QString number;
            QString state;
        };
        // The scheme starts in May with counter 15. The first June document restarts at 1 and
        // keeps 15 aside, so late May documents take 15 and 16 without moving June's counter. The
        // second June document takes 2 and clears the remembered value. From then on May has no
        // counter of its own and draws 3 from June's.
        const QList<Step> steps = {
            {QDate(2024, 6, 3), "F/0001/06/24", "6/2024 numer 2 prev 15"},
            {QDate(2024, 5, 30), "F/0015/05/24", "6/2024 numer 2 prev 16"},
            {QDate(2024, 5, 31), "F/0016/05/24", "6/2024 numer 2 prev 17"},
            {QDate(2024, 6, 10), "F/0002/06/24", "6/2024 numer 3 prev NULL"},
            // The previous month's counter is forgotten: May continues with June's counter.
            {QDate(2024, 5, 29), "F/0003/05/24", "6/2024 numer 4 prev NULL"},
            // Two months on: a monthly restart without remembering June.
            {QDate(2024, 8, 1), "F/0001/08/24", "8/2024 numer 2 prev NULL"},
        };
        // One TNumbering serves all the steps, and each starts from the row the one before it
        // left, so their order cannot be changed.
        for (const Step& st : steps) {
            auto dok = Dok(st.date, s.num_id);
            QCOMPARE(Issue(n, *dok), st.number);
            QCOMPARE(State(Stored(s.num_id)), st.state);
            QCOMPARE(dok->Numer(), st.number);
        }
    }

    void countersOfOtherPeriods_data()
    {
        QTest::addColumn<bool>("month");
        QTest::addColumn<bool>("year");
        QTest::addColumn<int>("lastMonth");
        QTest::addColumn<int>("lastYear");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("state");
        // The old counter is remembered only when the document falls exactly one month after the
        // stored period: January after December here, and June after May below, even though that
        // row does not restart. A gap of three months, as in the continuous row, leaves NULL.
        QTest::newRow("yearly: January after December restarts")
            << false << true << 12 << 2023 << QDate(2024, 1, 5) << "F/0001/01/24"
            << "1/2024 numer 2 prev 9";
        // A document earlier than the stored period takes the counter but does not move the period
        // back: it stays at 12/2023 while the counter goes from 9 to 10.
        QTest::newRow("yearly: earlier month takes the counter")
            << false << true << 12 << 2023 << QDate(2023, 11, 5) << "F/0009/11/23"
            << "12/2023 numer 10 prev NULL";
        QTest::newRow("yearly: next month of the same year continues")
            << false << true << 5 << 2024 << QDate(2024, 6, 5) << "F/0009/06/24"
            << "6/2024 numer 10 prev 9";
        QTest::newRow("continuous: a new year continues")
            << false << false << 12 << 2023 << QDate(2024, 3, 5) << "F/0009/03/24"
            << "3/2024 numer 10 prev NULL";
        QTest::newRow("monthly: previous month without remembered counter")
            << true << false << 5 << 2024 << QDate(2024, 4, 5) << "F/0009/04/24"
            << "5/2024 numer 10 prev NULL";
        // With a monthly restart, only the previous month can still be numbered. March is two
        // months before May, so the issue is refused and the counter stays at 9.
        QTest::newRow("monthly: two months back cannot be numbered")
            << true << false << 5 << 2024 << QDate(2024, 3, 5)
            << "error: Nie podano poprawnego numeru. Dokument nie może być wystawiony."
            << "5/2024 numer 9 prev NULL";
    }

    void countersOfOtherPeriods()
    {
        QFETCH(bool, month);
        QFETCH(bool, year);
        QFETCH(int, lastMonth);
        QFETCH(int, lastYear);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QFETCH(QString, state);
        const TNumerRow s = Scheme(9, month, year, lastMonth, lastYear);
        TNumbering n(m_db);
        auto dok = Dok(date, s.num_id);
        QCOMPARE(Issue(n, *dok), expected);
        // Also checked after the refused issue, where the row must be unchanged.
        QCOMPARE(State(Stored(s.num_id)), state);
    }

    void rowWithoutPeriod()
    {
        TNumerRow r;
        r.reset_month = true;
        r.numer = 4;
        r.last_month = 3;
        // A month without a year is not a period. CalcNumer then returns the counter as it stands,
        // despite the monthly restart, while LastMonthDifference has nothing to subtract from and
        // throws.
        QVERIFY(!r.LastMonthExists());
        QCOMPARE(r.CalcNumer(QDate(2024, 1, 1)), 4);
        QVERIFY_THROWS_EXCEPTION(KvError, r.LastMonthDifference(QDate(2024, 1, 1)));
        // The limit for the year lies between these values: -1 still counts as a period, -2 does
        // not.
        r.last_year = -1;
        r.last_month = -1;
        QVERIFY(r.LastMonthExists());
        r.last_year = -2;
        QVERIFY(!r.LastMonthExists());
    }

    // The first document of a type without a scheme makes one; it starts at 1.
    void provisionalNumberCreatesScheme()
    {
        TNumbering n(m_db);
        auto dok = Dok(QDate(2024, 5, 3), -1, 22);
        n.ProvisionalNumber(*dok, -1, QDate(2024, 5, 3));
        QCOMPARE(dok->Numer(), QStringLiteral("F0001/05/24"));
        QCOMPARE(dok->Num_num, 1);
        QCOMPARE(dok->Num_size, 4);
        QCOMPARE(dok->Num_prefix, QStringLiteral("F"));
        QCOMPARE(dok->Num_sufix, QStringLiteral("/%m/%r"));
        QVERIFY(dok->NumerId > 0);
        const TNumerRow r = Stored(dok->NumerId);
        QCOMPARE(r.symbol, QStringLiteral("Faktura (bez VAT)"));
        QCOMPARE(r.opis, QStringLiteral("Automatycznie utworzona numeracja"));
        // The new scheme is dated January of year 1, so a real date lies far beyond it. The first
        // issue restarts at 1, moves the period to 5/2024 and, with more than a month between,
        // remembers nothing.
        QCOMPARE(State(r), QStringLiteral("1/1 numer 1 prev 1"));
        QVERIFY(r.reset_month && r.reset_year);
        // Provisional numbers consume nothing; asking again finds the same scheme.
        auto other = Dok(QDate(2024, 5, 3), -1, 22);
        n.ProvisionalNumber(*other, -1, QDate(2024, 5, 3));
        QCOMPARE(other->NumerId, dok->NumerId);
        QCOMPARE(Count("SELECT count(*) FROM numer"), 1);
        // The issue gives the same number the provisional call showed, since nothing was taken in
        // between; only now does the counter go to 2.
        QCOMPARE(Issue(n, *dok), QStringLiteral("F0001/05/24"));
        QCOMPARE(State(Stored(dok->NumerId)), QStringLiteral("5/2024 numer 2 prev NULL"));
        // Type 0 and unknown types get no scheme.
        int id = -1, num = -5, size = -5;
        // Starting values that no scheme would give, so the checks can tell that id and num were
        // left alone.
        QString prefix = "x", sufix = "y";
        QCOMPARE(n.GetTempNumer(0, QDate(), id, num, size, prefix, sufix), QString());
        QCOMPARE(n.GetTempNumer(77, QDate(), id, num, size, prefix, sufix), QString());
        QCOMPARE(id, -1);
        QCOMPARE(num, -5);
        QCOMPARE(Count("SELECT count(*) FROM numer"), 1);
    }

    // A scheme for every type is offered and can be chosen, but issuing never falls back to it.
    void schemeForEveryType()
    {
        // Type 0 marks a scheme for every type. The second scheme belongs to type 40 and must not
        // be offered to a document of type 30.
        const TNumerRow any = Scheme(5, false, false, 5, 2024, std::nullopt, 0);
        const TNumerRow other = Scheme(3, false, false, 5, 2024, std::nullopt, 40);
        TNumbering n(m_db);
        QList<TNumerChoice> items;
        n.GetNumeracje(items, 30, QDate(2024, 5, 3));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].text, QStringLiteral("Faktury [F/0005/05/24]"));
        QCOMPARE(items[0].numId, any.num_id);
        // The entry for hand-typed numbers comes after the schemes and has id 0, which no scheme
        // uses here.
        QCOMPARE(items[1].text, QStringLiteral("Użytkownika (odręcznie)"));
        QCOMPARE(items[1].numId, 0);

        // Chosen: the provisional number and the issue use it.
        auto dok = Dok(QDate(2024, 5, 3), any.num_id);
        n.ProvisionalNumber(*dok, any.num_id, QDate(2024, 5, 3));
        QCOMPARE(dok->NumerId, any.num_id);
        QCOMPARE(Issue(n, *dok), QStringLiteral("F/0005/05/24"));

        // A scheme of another type is not taken for a document that names it.
        int id = other.num_id, num = 0, size = 0;
        QString prefix, sufix;
        n.GetTempNumer(30, QDate(2024, 5, 3), id, num, size, prefix, sufix);
        QVERIFY(id != other.num_id);

        // Its scheme deleted, a document finds no scheme of its own type.
        auto orphan = Dok(QDate(2024, 5, 3), 99999);
        // Removes a type 30 scheme that the call above may have made. What remains for the orphan
        // is the type 0 scheme, which IssueNumber must refuse to use; its counter is compared to
        // prove it.
        QSqlQuery(m_db).exec("DELETE FROM numer WHERE dok_typ = 30");
        const int before = Stored(any.num_id).numer;
        QCOMPARE(Issue(n, *orphan),
                 QStringLiteral("error: Nie można wygenerować numeru dokumentu! Brak pasującej "
                                "numeracji dla tego dokumentu."));
        QCOMPARE(Stored(any.num_id).numer, before);
    }

    void numberBox()
    {
        const TNumerRow s = Scheme(7, false, false, 5, 2024);
        TNumbering n(m_db);
        auto dok = Dok(QDate(2024, 5, 3), s.num_id);
        dok->SetNumer("F/0007/05/24");
        TNumerBox box = n.NumberBox(*dok);
        // A document not yet stored is offered its scheme and the hand-typed entry. selected is an
        // index into items, so 0 is the scheme.
        QCOMPARE(box.items.size(), 2);
        QCOMPARE(box.selected, 0);

        SetManualNumberText(*dok, "X-1");
        box = n.NumberBox(*dok);
        QCOMPARE(box.items.last().text, QStringLiteral("Użytkownika [X-1]"));
        QCOMPARE(box.selected, 1);

        // A document with an ID counts as stored, so the schemes disappear and its own number is
        // the single entry. ManualNum decides which label that number gets.
        dok->SetID(12);
        QCOMPARE(n.NumberBox(*dok).items.size(), 1);
        QCOMPARE(n.NumberBox(*dok).items[0].text, QStringLiteral("Użytkownika [X-1]"));
        dok->ManualNum = false;
        QCOMPARE(n.NumberBox(*dok).items[0].text, QStringLiteral("Zapamiętany [X-1]"));
    }

    void manualNumbers()
    {
        const TNumerRow s = Scheme(7, false, false, 5, 2024);
        TNumbering n(m_db);
        auto dok = Dok(QDate(2024, 5, 3), s.num_id);
        n.ProvisionalNumber(*dok, s.num_id, QDate(2024, 5, 3));
        // The provisional number filled in the separate parts, so the number can be edited as
        // parts. Further down, Num_num of 0 means that only the whole text is known.
        QVERIFY(!ManualNumberAsText(*dok));
        // 42 in width 3 between "R/" and the expanded "/%R" gives R/042/2024. The document is also
        // detached from its scheme, so the issue below returns this number as it is.
        SetManualNumberParts(*dok, 42, 3, "R/", "/%R");
        QCOMPARE(dok->Numer(), QStringLiteral("R/042/2024"));
        QVERIFY(dok->ManualNum);
        QCOMPARE(dok->NumerId, -1);
        QCOMPARE(Issue(n, *dok), QStringLiteral("R/042/2024"));
        QCOMPARE(dok->Num_num, 42);

        auto typed = Dok(QDate(2024, 5, 3), s.num_id);
        typed->Num_num = 0;
        QVERIFY(ManualNumberAsText(*typed));
        // Surrounding spaces are trimmed, and a width of 0 records that the text has no separate
        // parts.
        SetManualNumberText(*typed, "  A/1  ");
        QCOMPARE(typed->Num_size, 0);
        QCOMPARE(Issue(n, *typed), QStringLiteral("A/1"));
        QCOMPARE(typed->Numer(), QStringLiteral("A/1"));
        // A hand-typed number never touches a scheme.
        QCOMPARE(State(Stored(s.num_id)), QStringLiteral("5/2024 numer 7 prev NULL"));
        // Saved again after a change of date, a hand-typed number moves with it; a scheme's stays.
        typed->SetID(3);
        typed->SetDataWyst(QDate(2024, 7, 1));
        const auto resaved = TNumbering::ResavedNumber(*typed);
        QVERIFY(resaved);
        // Year times 100 plus month: 2024 * 100 + 7. The period follows the new date while the
        // typed text stays the same.
        QCOMPARE(resaved->num_rok_mies, 202407);
        QCOMPARE(resaved->numer, QStringLiteral("A/1"));
        auto fromScheme = Dok(QDate(2024, 5, 3), s.num_id);
        fromScheme->SetID(4);
        QVERIFY(!TNumbering::ResavedNumber(*fromScheme));
    }

    void issueNeedsTransactionAndRollbackGivesBack()
    {
        const TNumerRow s = Scheme(7, false, false, 5, 2024);
        TNumbering n(m_db);
        auto dok = Dok(QDate(2024, 5, 3), s.num_id);
        // Outside a transaction IssueNumber refuses to work, since the counter and the document
        // must be stored or given up together.
        QVERIFY_THROWS_EXCEPTION(KvError, n.IssueNumber(*dok));
        // Passing false skips the commit, so the counter returns to 7 and the next document
        // receives the same number, with no gap.
        QCOMPARE(Issue(n, *dok, false), QStringLiteral("F/0007/05/24"));
        QCOMPARE(Stored(s.num_id).numer, 7);
        auto next = Dok(QDate(2024, 5, 3), s.num_id);
        QCOMPARE(Issue(n, *next), QStringLiteral("F/0007/05/24"));
        QCOMPARE(Stored(s.num_id).numer, 8);
        // An issued document keeps its number.
        next->SetID(5);
        // With an ID set, the document gets back the number it already has and the counter stays
        // at 8.
        QCOMPARE(Issue(n, *next), QStringLiteral("F/0007/05/24"));
        QCOMPARE(Stored(s.num_id).numer, 8);
    }

    void previewShowsBothMonths()
    {
        const QDate today(2024, 6, 20);
        TNumerRow r;
        r.prefix = "F/";
        r.sufix = "/%m";
        r.size = 2;
        r.reset_month = true;
        r.numer = 4;
        r.last_month = 6;
        r.last_year = 2024;
        r.last_month_num = 16;
        // Counter 4 belongs to June, the month of today, and 16 is still open for May, so both
        // possible numbers are shown. Once the remembered counter is gone, only June's remains.
        QCOMPARE(r.Preview(today), QStringLiteral("F/04/06 lub F/16/05"));
        r.last_month_num.reset();
        QCOMPARE(r.Preview(today), QStringLiteral("F/04/06"));
    }

    void schemesWindowAndEditor()
    {
        const QDate today(2024, 6, 20);
        TNumbering n(m_db);
        TNumberingList list(n);
        // With no rows there is nothing to edit, so CanEdit is false until a scheme exists.
        QVERIFY(list.Rows(today).isEmpty());
        QVERIFY(!list.CanEdit());

        TNumerEditor add(TNumberingList::NewRow(today), true, today);
        QCOMPARE(add.Caption(), QStringLiteral("Numeracja"));
        add.SetPrefix("Z/");
        // Text that is not a number is refused and the counter keeps its former value, 1.
        QVERIFY(!add.SetCounterText("abc"));
        QCOMPARE(add.Row().numer, 1);
        // Nothing reaches the table before Accept. The flag given to the editor tells a new row
        // from an existing one, which also shows in the caption.
        add.Accept(n);
        QList<TNumberingListRow> rows = list.Rows(today);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].row.symbol, QStringLiteral("Nowa numeracja"));
        QCOMPARE(rows[0].C_przyklad, QStringLiteral("Z/0001/06/24"));
        QCOMPARE(State(rows[0].row), QStringLiteral("6/2024 numer 1 prev NULL"));
        QVERIFY(list.CanDelete());

        // A changed counter applies from the current month.
        const TNumerRow s = Scheme(9, true, false, 4, 2024, 30);
        TNumerEditor edit(Stored(s.num_id), false, today);
        QCOMPARE(edit.Caption(), QStringLiteral("Numeracja: Faktura"));
        // Setting the counter moves the period from April to June, the month of today, and drops
        // the remembered 30, which belonged to the old period.
        QVERIFY(edit.SetCounterText("25"));
        QCOMPARE(State(edit.Row()), QStringLiteral("6/2024 numer 25 prev NULL"));
        // Advanced fields edited after the counter are kept on OK.
        QVERIFY(edit.SetLastMonthText("5"));
        QVERIFY(edit.SetLastMonthNumText("12"));
        QVERIFY(!edit.SetLastYearText("x"));
        edit.Accept(n);
        QCOMPARE(State(Stored(s.num_id)), QStringLiteral("5/2024 numer 25 prev 12"));
        // OK without advanced edits moves the period.
        TNumerEditor again(Stored(s.num_id), false, today);
        again.SetSymbol("Inne");
        // Only the symbol was edited, yet Accept moves the period from 5/2024 to 6/2024 and clears
        // the remembered 12.
        again.Accept(n);
        QCOMPARE(State(Stored(s.num_id)), QStringLiteral("6/2024 numer 25 prev NULL"));
        QCOMPARE(Stored(s.num_id).symbol, QStringLiteral("Inne"));
        // Values outside the boxes' ranges are kept inside them.
        again.SetSize(15);
        again.SetCounter(0);
        QCOMPARE(again.Row().size, 10);
        QCOMPARE(again.Row().numer, 1);

        list.Delete(s.num_id);
        QCOMPARE(list.Rows(today).size(), 1);
    }

    void emptySymbolsAreFilled()
    {
        QSqlQuery q(m_db);
        // Covers a NULL symbol, an empty one and one already filled in. The ids are fixed because
        // one becomes part of an expected text.
        QVERIFY(
            q.exec("INSERT INTO numer (num_id, symbol, dok_typ, numer, size, reset_month, reset_year) VALUES "
                   "(41, NULL, 11, 1, 4, 0, 0), (42, '', 0, 1, 4, 0, 0), (43, 'Mine', 30, 1, 4, 0, 0)"));
        TNumbering::AutoUpdateEmptySymbolsInTableNumer(m_db);
        QCOMPARE(Stored(41).symbol, QStringLiteral("Paragon (bez VAT)"));
        QCOMPARE(Stored(41).opis, QStringLiteral("Automatycznie utworzona numeracja"));
        // Type 0 has no document name to borrow, so the symbol is built from the scheme's id
        // instead.
        QCOMPARE(Stored(42).symbol, QStringLiteral("Użytkownika [42]"));
        QCOMPARE(Stored(43).symbol, QStringLiteral("Mine"));
    }

    void duplicateNumberLookup()
    {
        QSqlQuery q(m_db);
        QVERIFY(q.exec("INSERT INTO dokument (dok_typ, numer, num_num, num_rok_mies, guid) VALUES "
                       "(30, 'F/1', 1, 202405, '{A}')"));
        QVERIFY(TNumbering::NumberExists(m_db, "F/1", 30));
        // The type is part of the lookup: the same number may exist once for each type of
        // document.
        QVERIFY(!TNumbering::NumberExists(m_db, "F/1", 40));
        // The number must be matched as a value. Pasted into the statement, its quotes would end
        // the literal and the OR could match the stored row.
        QVERIFY(!TNumbering::NumberExists(m_db, "F/1' OR '1'='1", 30));
    }

    void warehouseCounters()
    {
        QSqlQuery q(m_db);
        // The counters refer to a warehouse, so number 3 has to exist before one can be prepared
        // for it.
        QVERIFY(
            q.exec("INSERT INTO storage (stor_id, symbol, name, added_by) VALUES (3, 'MG', 'Główny', 1)"));
        const QDate d(2024, 2, 10);
        const TStoreDocNum prepared = PrepareStoreDocNum(m_db, 3, 1, d);
        QVERIFY(prepared.numId > 0);
        QCOMPARE(prepared.num, 1);
        QCOMPARE(StoreDocNumberText(prepared.num, 1, "MG", d), QStringLiteral("PZ/0001/MG/02/2024"));
        // A counter of 0 means no number was assigned, which gives an empty text instead of
        // "0000".
        QCOMPARE(StoreDocNumberText(0, 1, "MG", d), QString());
        QCOMPARE(StoreDocTypeCode(8), QStringLiteral("MMp"));
        {
            TDbTransaction tr(m_db);
            // The counter is read under a lock and advanced in the same transaction, so another
            // issue cannot take the same number between the two calls. Preparing alone takes
            // nothing; only this step moves it from 1 to 2.
            const TStoreDocNum n = LockStoreDocNum(m_db, 3, 1, d);
            QCOMPARE(n.numId, prepared.numId);
            AdvanceStoreDocNum(m_db, n.numId, n.num + 1);
            tr.Commit();
        }
        // December still finds the February counter: the month is printed in the number but the
        // count runs for the year.
        QCOMPARE(PrepareStoreDocNum(m_db, 3, 1, QDate(2024, 12, 1)).num, 2);
        // Another year, type or warehouse counts on its own.
        QCOMPARE(PrepareStoreDocNum(m_db, 3, 1, QDate(2025, 1, 2)).num, 1);
        QCOMPARE(PrepareStoreDocNum(m_db, 3, 2, d).num, 1);
        // The rows are warehouse 3 with type 1 in 2024, type 1 in 2025 and type 2 in 2024.
        QCOMPARE(Count("SELECT count(*) FROM storedocnum"), 3);
        // A missing warehouse breaks the reference: ignored while preparing.
        QCOMPARE(PrepareStoreDocNum(m_db, 99, 1, d).numId, -1);
    }

    // Four processes issue from one scheme of one SQLite file at once.
    void concurrentIssuesOnOneFile()
    {
        const TNumerRow s = Scheme(1, true, true, 5, 2024);
        const QString file = m_fixture->DataPath() + "data/kalvero2.sqlite";
        const int workers = 4, each = 50;
        int committed = 0;
        try {
            // A failing worker is reported as a KvError. It is caught here so that the test fails
            // with its text.
            committed = numtest::RunWorkers("sqlite", file, s.num_id, workers, each, m_fixture->dir.path());
        } catch (const KvError& e) {
            QFAIL(e.what());
        }
        // Every tenth issue was rolled back.
        QCOMPARE(committed, workers * (each - each / 10));
        const numtest::TStoredNumbers stored = numtest::StoredNumbers(m_db);
        QCOMPARE(stored.counters.size(), committed);
        // The counters must run from 1 to 180 without a gap or a repeat, which shows that numbers
        // given up by the 20 rollbacks were handed out again.
        for (int i = 0; i < committed; ++i)
            QCOMPARE(stored.counters[i], i + 1);
        // A set drops repeats, so an equal size means the number texts are distinct as well.
        QCOMPARE(QSet<QString>(stored.numbers.begin(), stored.numbers.end()).size(), committed);
        QCOMPARE(Stored(s.num_id).numer, committed + 1);
    }

    // Four processes ask at once for the first number of a type without a scheme: one scheme.
    void concurrentSchemeCreation()
    {
        const QString file = m_fixture->DataPath() + "data/kalvero2.sqlite";
        QStringList ids;
        try {
            // The id -1 and the count 0 mean that no scheme is given and nothing is issued; in
            // "create" mode the workers return the id of the scheme each of them got.
            numtest::RunWorkers("sqlite", file, -1, 4, 0, m_fixture->dir.path(), "create", &ids);
        } catch (const KvError& e) {
            QFAIL(e.what());
        }
        QCOMPARE(Count("SELECT count(*) FROM numer"), 1);
        TNumbering n(m_db);
        // The rows were written by other processes, so they are read again before the lookup.
        n.Refresh();
        const TNumerRow* made = n.FirstOfType(numtest::kNewTyp);
        QVERIFY(made);
        QCOMPARE(made->symbol, QStringLiteral("Faktura UE"));
        // All four workers must report the one scheme that exists; a worker that had made its own
        // would return a different id.
        QCOMPARE(ids, QStringList(4, QString::number(made->num_id)));
    }
};

// Written out instead of using the Qt Test macro, because the worker check has to come before the
// tests. A worker returns its own exit code and runs no test; the application object exists first
// in both cases.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KV_NUM_WORKER"))
        return numtest::RunNumberingWorker();
    TstNumbering t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_numbering.moc"
