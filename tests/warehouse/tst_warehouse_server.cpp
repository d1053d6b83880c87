/*
 * Runs the shared warehouse cases on a MariaDB server, in a database set up for this test class.
 * initTestCase stops the run when no server is configured, since QTest skips the test functions
 * after a failure there. The cases share the one connection, while the last one also lets separate
 * processes connect.
 */
#include <QTest>

#include "support/storagetest.h"
#include "support/warehousetest.h"

// Warehouse documents on the private MariaDB of the build: the same cases as on SQLite.
class TstWarehouseServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TServerDatabase> sdb;
    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        sdb = std::make_unique<TServerDatabase>(QStringLiteral("warehouse"));
        f = std::make_unique<TModuleFixture>();
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddDef(sdb->Def()));
    }
    void cleanupTestCase()
    {
        // The module with its open connection goes before the database object it was opened from.
        f.reset();
        sdb.reset();
    }

    void lotExamples() { whtest::CheckLotExamples(db()); }
    void shortageStoresNothing() { whtest::CheckShortage(db()); }
    void rollbackThenRetry_data() { whtest::RollbackRows(); }
    void rollbackThenRetry()
    {
        static int n = 0;
        whtest::CheckRollback(db(), QStringLiteral("RB%1").arg(++n));
    }
    void numbersWithoutGaps() { whtest::CheckNumbers(db()); }
    void contentsAndHistory() { whtest::CheckContentsAndHistory(db()); }
    void fourProcessesIssueFromOneLot()
    {
        const TServerParams p = ServerParams();
        // The target names user, host, port and database; the password is passed separately and
        // reaches the processes through their environment.
        const QString target = QStringLiteral("mysql://%1@%2:%3/%4?tls=off").arg(p.user, p.host).arg(p.port).arg(sdb->Name());
        whtest::CheckConcurrentIssues(db(), target, p.password);
    }
};

QTEST_GUILESS_MAIN(TstWarehouseServer)
#include "tst_warehouse_server.moc"
