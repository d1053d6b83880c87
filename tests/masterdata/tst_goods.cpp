/*
 * Runs the shared goodstest checks of search, filters, prices, translations, groups and deletion
 * on one SQLite database, filled once before the first of them. The slots run in declaration order
 * on the same rows, so what one changes is there for the next, and deletion comes last.
 */
#include <QTest>

#include "support/goodstest.h"
#include "support/storagetest.h"

// The goods catalogue on SQLite.
class TstGoods : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(f->module->MainADConnection().Connected());
        goodstest::Fill(db());
    }
    void cleanupTestCase() { f.reset(); }

    void search_data() { goodstest::SearchRows(); }
    void search() { goodstest::CheckSearch(db()); }
    void filtersAndOrder() { goodstest::CheckFiltersAndOrder(db()); }
    void prices() { goodstest::CheckPrices(db()); }
    void translations() { goodstest::CheckTranslations(db()); }
    void groups() { goodstest::CheckGroups(db()); }
    void deleteOrHide() { goodstest::CheckDelete(db()); }
};

QTEST_GUILESS_MAIN(TstGoods)
#include "tst_goods.moc"
