/*
 * Puts the shared goodstest checks to a MariaDB database, so that a statement which this engine
 * rejects or sorts differently shows up. Without a configured server the first step fails and Qt
 * Test skips the checks; otherwise the module is opened on the test database and filled once.
 */
#include <QTest>

#include "support/goodstest.h"
#include "support/storagetest.h"

// The goods catalogue on the private MariaDB of the build: the same cases as on SQLite.
class TstGoodsServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TServerDatabase> sdb;
    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
        sdb = std::make_unique<TServerDatabase>(QStringLiteral("goods"));
        f = std::make_unique<TModuleFixture>();
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddDef(sdb->Def()));
        goodstest::Fill(db());
    }
    void cleanupTestCase()
    {
        // The module lets go of its connection before the object that stands for the database
        // goes.
        f.reset();
        sdb.reset();
    }

    void search_data() { goodstest::SearchRows(); }
    void search() { goodstest::CheckSearch(db()); }
    void filtersAndOrder() { goodstest::CheckFiltersAndOrder(db()); }
    void prices() { goodstest::CheckPrices(db()); }
    void translations() { goodstest::CheckTranslations(db()); }
    void groups() { goodstest::CheckGroups(db()); }
    void deleteOrHide() { goodstest::CheckDelete(db()); }
};

QTEST_GUILESS_MAIN(TstGoodsServer)
#include "tst_goods_server.moc"
