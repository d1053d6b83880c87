/*
 * Runs the shared document-list checks against a database server: the test slots pass the open
 * connection to doclisttest functions that hold the assertions, and the _data slots let the same
 * helper supply the rows. One server database and one module fixture serve the whole run, while
 * the tables are filled again before each test. Without server parameters nothing else is run.
 */
#include <QTest>

#include "support/doclisttest.h"
#include "support/storagetest.h"

// The documents table's queries and the payments on the private MariaDB of the build: the same
// cases as on SQLite.
class TstDocListServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TServerDatabase> sdb;
    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        sdb = std::make_unique<TServerDatabase>(QStringLiteral("doclist"));
        f = std::make_unique<TModuleFixture>();
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddDef(sdb->Def()));
        QVERIFY(EnsureDocumentListIndexes(db()));
    }
    void init() { doclisttest::Fill(db()); }
    void cleanupTestCase()
    {
        // The module goes first, as its connection was opened on the database that sdb provides.
        f.reset();
        sdb.reset();
    }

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
    void concurrentPayments()
    {
        doclisttest::CheckConcurrentPayments(db(), [this](const QString& name) { return sdb->Open(name); }, 6, 40);
    }
    void deleteDocument()
    {
        // The trigger makes a delete fail on purpose. SQLSTATE 45000 is the state for errors
        // raised by user code, and the statement is passed in because trigger syntax differs
        // between servers.
        doclisttest::CheckDelete(db(),
                                 QStringLiteral("CREATE TRIGGER `kv_block` BEFORE DELETE ON `dokument` FOR EACH ROW "
                                                "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'blocked'"),
                                 QStringLiteral("DROP TRIGGER `kv_block`"));
    }
};

QTEST_GUILESS_MAIN(TstDocListServer)
#include "tst_doclist_server.moc"
