/*
 * Runs the shared warehouse cases on one SQLite file and adds two checks that need no database:
 * the table of document kinds and the filling of a warehouse document from a sales document.
 * initTestCase opens the file once, and the cases then work on it in turn, so each finds what the
 * earlier ones stored. The last case hands the file's path to separate processes, which open it
 * beside the test's own connection.
 */
#include <QTest>

#include "support/storagetest.h"
#include "support/warehousetest.h"

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"

// Warehouse documents on SQLite.
class TstWarehouse : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    // Kept for the concurrency case, whose processes need the path to open the same database.
    QString file;
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

private slots:
    void initTestCase()
    {
        f = std::make_unique<TModuleFixture>();
        file = f->DataPath() + QStringLiteral("magazyn.sqlite");
        f->module->OpenDatabase(f->module->MainADConnection(), f->AddSqliteDef(file), true);
        QVERIFY(f->module->MainADConnection().Connected());
    }
    void cleanupTestCase() { f.reset(); }

    void kinds()
    {
        QCOMPARE(StorDokTypCode(8), QStringLiteral("MMp"));
        QCOMPARE(StorDokTypName(6), QStringLiteral("Bilans otwarcia"));
        QCOMPARE(StorDokTypCode(10), QString());
        // Kinds 1, 3, 5, 6 and 8 add stock; 2, 4, 7 and 9 do not. Code 10 is past the end and
        // gives an empty text.
        for (int k = 1; k <= 9; ++k)
            QCOMPARE(IsReceiptKind(k), k == 1 || k == 3 || k == 5 || k == 6 || k == 8);
    }
    // From a sales document: its reference, date of sale, buyer and remarks, and only the lines
    // taken from this document's warehouse, as warehouse lines.
    void assignFromSalesDocument()
    {
        // In this slot f is the sales document and hides the fixture member of the same name.
        TDokLoader loader;
        loader.OpenNew(30);
        TDokSprzedazy& f = *loader.Dok();
        f.SetIDHard(42);
        f.Nabywca().ID = 7;
        f.Nabywca().SetName(QStringLiteral("Hurtownia \"Żółw\" & syn"));
        f.SetUwagi(QStringLiteral("50% zaliczki"));
        for (int store : {3, 4, 3}) {
            TTowar* t = f.Towary().NewTowar(QStringLiteral("S%1").arg(store), QStringLiteral("Towar"), QString(), QString(),
                                            QStringLiteral("szt."), QString(), QString(), 1, 2, Money::fromUnits(5), false,
                                            false, 0, Money::fromRaw(2300), Money(), store, Money(), QString(), QString(),
                                            QDate(), Money(), false);
            QVERIFY(t);
        }
        // The warehouse is set before Assign, which picks the lines by it: of the stores 3, 4, 3
        // two lines remain.
        TDokMagazynowy dok;
        dok.Magazyn().SetID(3);
        dok.Assign(&f);
        QCOMPARE(dok.DokumentPotwID(), 42);
        QCOMPARE(dok.DokumentPotw(), DokCaption(f));
        QCOMPARE(dok.DataCzynnosci(), f.DataSprz());
        QCOMPARE(dok.Kontrahent().ID, 7);
        QCOMPARE(dok.Kontrahent().Name(), f.Nabywca().Name());
        QCOMPARE(dok.Uwagi(), QStringLiteral("50% zaliczki"));
        QCOMPARE(dok.Towary().Count(), 2);
        QVERIFY(dok.Line(0) && dok.Line(1));
        QCOMPARE(dok.Line(1)->StoreID(), 3);
    }
    void lotExamples() { whtest::CheckLotExamples(db()); }
    void shortageStoresNothing() { whtest::CheckShortage(db()); }
    void rollbackThenRetry_data() { whtest::RollbackRows(); }
    void rollbackThenRetry()
    {
        // QTest calls this slot once for each data row; the static counter lives on between the
        // calls and gives RB1, RB2 and so on.
        static int n = 0;
        whtest::CheckRollback(db(), QStringLiteral("RB%1").arg(++n));
    }
    void numbersWithoutGaps() { whtest::CheckNumbers(db()); }
    void contentsAndHistory() { whtest::CheckContentsAndHistory(db()); }
    void fourProcessesIssueFromOneLot() { whtest::CheckConcurrentIssues(db(), file); }
};

QTEST_GUILESS_MAIN(TstWarehouse)
#include "tst_warehouse.moc"
