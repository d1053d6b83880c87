/*
 * Runs the document list checks shared through doclisttest on SQLite and adds those that depend on
 * SQLite itself, such as query plans read for the indexes they use. The database and its indexes
 * are made once, while the rows are filled again before each test, so payments and deletions do
 * not carry over. The remaining tests cover how days overdue are counted and which edited XML
 * texts may replace a stored document.
 */
#include <QTest>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "storage/dokservices.h"
#include "storage/sqlitecollation.h"
#include "support/doclisttest.h"
#include "support/storagetest.h"

// The documents table's queries and the payments on SQLite.
class TstDocList : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(f->module->MainADConnection().Connected());
        QVERIFY(EnsureDocumentListIndexes(db()));
        // The call has to report success also when there is nothing left to create. The plan tests
        // below rely on these indexes.
        QVERIFY(EnsureDocumentListIndexes(db())); // a second time finds them all
    }
    // QtTest calls init before each test function and again before each of its data rows.
    void init() { doclisttest::Fill(db()); }
    void cleanupTestCase() { f.reset(); }

    void filter_data() { doclisttest::FilterRows(); }
    void filter() { doclisttest::CheckFilter(db()); }
    void sort_data() { doclisttest::SortRows(); }
    void sort() { doclisttest::CheckSort(db()); }
    void rowAndTotals() { doclisttest::CheckRowAndTotals(db()); }
    void startFigures() { doclisttest::CheckStartFigures(db()); }
    void payments() { doclisttest::CheckPayments(db()); }
    void secondCurrency() { doclisttest::CheckSecondCurrency(db()); }
    void largePayment() { doclisttest::CheckLargePayment(db()); }
    void paymentRefusals_data() { doclisttest::PaymentRefusalRows(); }
    void paymentRefusals() { doclisttest::CheckPaymentRefusals(db()); }
    // Each workstation opens the file as the program does: with a busy timeout.
    void concurrentPayments()
    {
        const QString file = db().databaseName();
        // The callback opens the same file again under the name it is given. It captures the path
        // by value, so it does not touch the main connection when it runs.
        doclisttest::CheckConcurrentPayments(db(), [file](const QString& name) {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(file);
            // SQLite allows one writer at a time. With this timeout a connection waits up to 10
            // seconds for the lock instead of failing at once with a busy error.
            c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (c.open())
                RegisterNoCaseCollation(c);
            return c;
        }, 4, 40);
    }
    void deleteDocument()
    {
        // The first statement makes deletions from dokument fail and the second lifts the block.
        // They are passed in because the trigger syntax is SQLite's own.
        doclisttest::CheckDelete(db(),
                                 QStringLiteral("CREATE TRIGGER `kv_block` BEFORE DELETE ON `dokument` "
                                                "BEGIN SELECT RAISE(ABORT, 'blocked'); END"),
                                 QStringLiteral("DROP TRIGGER `kv_block`"));
    }

    // Every order the table offers reads along an index, with the period filter of the default
    // view too: no full scan and no sorting of the whole table.
    void plans()
    {
        TDokFilter year;
        year.from = QDate(2026, 1, 1);
        // Two filters with seven orders give 14 plans: one without limits and one open-ended from
        // 1 January 2026.
        for (const TDokFilter& filter : {TDokFilter(), year}) {
            for (TDokSort s : {TDokSort::Numer, TDokSort::TypNumer, TDokSort::DataWyst, TDokSort::Termin,
                               TDokSort::Pozostalo, TDokSort::Nabywca, TDokSort::Id}) {
                const QString plan = TDokListQuery(db(), filter, s).Plan().join(QLatin1Char('\n'));
                // SQLite writes TEMP B-TREE into the plan when it has to sort rows itself. Without
                // it the rows already come from the index in the wanted order.
                QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
            }
        }
        const QString plan = TDokListQuery(db(), year, TDokSort::DataWyst).Plan().join(QLatin1Char('\n'));
        // SEARCH means the start date narrows the range read, where SCAN would go through the
        // whole index. COVERING means the table rows are not read at all for that step.
        QVERIFY2(plan.contains(QLatin1String("SEARCH d USING COVERING INDEX dok_datawyst")), qPrintable(plan));
    }

    // The footer's sums read an index alone, never the rows with their document files, for the
    // filters the window's views set; the overdue view reads only the unpaid rows, along the
    // remaining amount.
    void totalsPlans_data()
    {
        QTest::addColumn<TDokFilter>("filter");
        QTest::addColumn<QString>("step");
        const QString covering = QStringLiteral("USING COVERING INDEX dok_sumy");
        // This local f hides the fixture member of the same name. It gains conditions step by
        // step, and each row stores a copy of it as it stands at that point.
        TDokFilter f;
        QTest::newRow("all documents") << f << covering;
        f.from = QDate(2026, 1, 1);
        f.to = QDate(2026, 12, 31);
        QTest::newRow("a year") << f << covering;
        f.type = 1;
        QTest::newRow("a year of one type") << f << covering;
        TDokFilter unpaid;
        unpaid.state = TPayState::Unpaid;
        unpaid.orders = TDokFilter::Orders::Own;
        QTest::newRow("unpaid, own orders") << unpaid << covering;
        // No date is set here: the state alone has to lead to the covering index.
        TDokFilter overdue;
        overdue.state = TPayState::Overdue;
        QTest::newRow("overdue") << overdue << covering;
    }
    void totalsPlans()
    {
        QFETCH(TDokFilter, filter);
        QFETCH(QString, step);
        const QString plan = TDokListQuery(db(), filter).TotalsPlan().join(QLatin1Char('\n'));
        QVERIFY2(plan.contains(step), qPrintable(plan));
    }

    void overdueDays_data()
    {
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("overdue");
        const QDate t = doclisttest::kToday;
        QTest::newRow("due today") << t << "10" << 0 << false;
        QTest::newRow("due yesterday") << t.addDays(-1) << "10" << 1 << true;
        // The days do not go below zero: a document due tomorrow gives 0, not -1.
        QTest::newRow("due tomorrow") << t.addDays(1) << "10" << 0 << false;
        QTest::newRow("a month late") << t.addDays(-31) << "0.01" << 31 << true;
        // Lateness needs an amount still to pay, so five days past the date with 0 or -1 left
        // counts as neither overdue nor late.
        QTest::newRow("late but paid") << t.addDays(-5) << "0" << 0 << false;
        QTest::newRow("late and overpaid") << t.addDays(-5) << "-1" << 0 << false;
        // An unpaid document without a due date is overdue, yet has no days to count. Code that
        // needs the state must therefore ask IsOverdue and not test for days above 0.
        QTest::newRow("no due date") << QDate() << "10" << 0 << true;
        QTest::newRow("no amount") << t.addDays(-5) << "" << 0 << false;
    }
    void overdueDays()
    {
        QFETCH(QDate, due);
        QFETCH(QString, left);
        QFETCH(int, days);
        QFETCH(bool, overdue);
        // Empty text stands for a missing amount, which is a different case from an amount of
        // zero.
        const std::optional<Money> l = left.isEmpty() ? std::nullopt : std::optional<Money>(Money::parse(left));
        QCOMPARE(OverdueDays(due, l, doclisttest::kToday), days);
        QCOMPARE(IsOverdue(due, l, doclisttest::kToday), overdue);
    }

    // An edited XML text is stored only when it reads back as the row's document.
    void editXml()
    {
        auto services = std::make_shared<TDbDokServices>(f->DbMain(), nullptr, nullptr, db());
        TDokLoader loader(services);
        loader.OpenNew(30);
        const QString guid = loader.Dok()->GUID();
        // The row gets the GUID and the contents of the same new document, so the two agree before
        // any edit is tried.
        QVERIFY(doclisttest::exec(db(), QStringLiteral("UPDATE `dokument` SET `guid` = ?, `fileblob` = ? WHERE `dok_id` = 1"),
                                  {guid, loader.SaveToStream(false)}));
        // The stored bytes are kept to show after each refusal that the row did not change.
        const QByteArray stored = LoadDocumentValue(db(), 1);
        const QString xml = LoadDocumentXml(db(), 1);
        QVERIFY(xml.contains(guid));
        QString otherGuid = xml;
        otherGuid.replace(guid, QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
        QString otherType = xml;
        // Replaces the quoted type number, so the text stays well-formed XML but describes a
        // document of another type.
        otherType.replace(QStringLiteral("\"30\""), QStringLiteral("\"20\""));
        // The four cases are a text cut in half, one that is not XML, another GUID and another
        // type. The last two can be parsed and have to be refused by comparison with the row.
        for (const QString& bad : {xml.left(xml.size() / 2), QStringLiteral("<nie xml"), otherGuid, otherType}) {
            QVERIFY_THROWS_EXCEPTION(KvError, StoreDocumentXml(db(), services, 1, bad));
            QCOMPARE(LoadDocumentValue(db(), 1), stored);
        }
        // Two line breaks at the end do not change the document, only its text. Reading them back
        // shows that the text is stored as typed and not written anew from the parsed document.
        const QString edited = xml + QStringLiteral("\n\n");
        StoreDocumentXml(db(), services, 1, edited);
        QCOMPARE(LoadDocumentXml(db(), 1), edited);
    }
};

QTEST_GUILESS_MAIN(TstDocList)
#include "tst_doclist.moc"
