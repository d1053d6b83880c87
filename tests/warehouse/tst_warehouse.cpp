#include <QTest>

#include "support/storagetest.h"
#include "support/warehousetest.h"

// Warehouse documents on SQLite.
class TstWarehouse : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    QString file;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        f = std::make_unique<TModuleFixture>();
        file = f->DataPath() + QStringLiteral("magazyn.sqlite");
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddSqliteDef(file));
        QVERIFY(f->module->MainADConnection().Connected());
    }
    void cleanupTestCase() { f.reset(); }

    void kinds()
    {
        QCOMPARE(StorDokTypCode(8), QStringLiteral("MMp"));
        QCOMPARE(StorDokTypName(6), QStringLiteral("Bilans otwarcia"));
        QCOMPARE(StorDokTypCode(10), QString());
        for (int k = 1; k <= 9; ++k)
            QCOMPARE(IsReceiptKind(k), k == 1 || k == 3 || k == 5 || k == 6 || k == 8);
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
    void fourProcessesIssueFromOneLot() { whtest::CheckConcurrentIssues(db(), file); }
};

QTEST_GUILESS_MAIN(TstWarehouse)
#include "tst_warehouse.moc"
