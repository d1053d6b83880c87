/*
 * Runs the shared custtest cases against a MariaDB database, so that both engines have to give the
 * same rows. initTestCase needs the server settings that ctest provides, opens the module on the
 * test database and fills it once for all slots.
 */
#include <QTest>

#include "support/customerstest.h"
#include "support/storagetest.h"

// The buyer search on the private MariaDB of the build: the same cases as on SQLite.
class TstCustomersServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TServerDatabase> sdb;
    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        sdb = std::make_unique<TServerDatabase>(QStringLiteral("customers"));
        f = std::make_unique<TModuleFixture>();
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddDef(sdb->Def()));
        custtest::Fill(db());
    }
    void cleanupTestCase()
    {
        // The fixture goes first, since its module holds a connection to the database that sdb
        // stands for.
        f.reset();
        sdb.reset();
    }

    void search_data() { custtest::SearchRows(); }
    void search() { custtest::CheckSearch(db()); }
    void tableSearch_data() { custtest::SearchRows(); }
    void tableSearch() { custtest::CheckTableSearch(db()); }
    void rights()
    {
        custtest::AddUsers(db());
        custtest::CheckRights(db());
    }
    void groups() { custtest::CheckGroups(db()); }
};

QTEST_GUILESS_MAIN(TstCustomersServer)
#include "tst_customers_server.moc"
