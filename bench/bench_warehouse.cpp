// The warehouse: the contents window's first screen on 5,000 and 50,000 lots (ten lots a
// product), and one issue that draws on 1,000 lots of one product.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>

#include "app/views/frmstorage.h"
#include "docgen.h"
#include "document/lang.h"
#include "document/towar.h"
#include "storage/connection.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"
#include "warehouse/dokmagazynowy.h"
#include "warehouse/storedocstore.h"
#include "warehouse/warehouse.h"

namespace {

// With `lots` = 5000 this gives 500 ordinary products; the extra product that the issue draws on
// gets the next id, 501.
constexpr int kLotsPerProduct = 10;
constexpr int kIssueLots = 1000;

// Warehouse 1 holding `lots` lots of lots/10 products, and one more product with 1,000 lots of
// one unit each for the issue.
void generate(QSqlDatabase& db, int lots)
{
    // One transaction spans all the inserts and is committed after the loop, so the lots are not
    // committed row by row.
    TDbTransaction tr(db, true);
    ExecSql(db, QStringLiteral("INSERT INTO `storage` (`symbol`, `name`, `added_by`) VALUES ('MAG1', 'Magazyn', 1)"));
    ExecSql(db, QStringLiteral("INSERT INTO `storedoc` (`stor_id`, `numer`, `num_num`, `num_rok_mies`, `stordoc_type`, "
                               "`datawyst`, `currency`, `added_by`) VALUES (1, 'BO/0001/MAG1/01/2026', 1, 2026, 6, "
                               "'2026-01-01', 'PLN', 1)"));
    QSqlQuery goods(db);
    goods.prepare(QStringLiteral("INSERT INTO `towar` (`symbol`, `nazwa`, `usluga`, `gtu`, `jm`, `ilosc`, `limit`, `data`, "
                                 "`ukryty`) VALUES (?, ?, 0, 0, 'szt.', 0, 5, '2026-01-01', 0)"));
    QSqlQuery lot(db);
    lot.prepare(QStringLiteral("INSERT INTO `storeprod` (`stor_id`, `prod_id`, `added_by`, `quantity`) VALUES (1, ?, 1, ?)"));
    const int products = lots / kLotsPerProduct;
    // Runs one step past `products`: with 5000 lots, p goes from 1 to 501, and p = 501 is the
    // product with kIssueLots lots. The goods insert leaves the id to the database while the lots
    // below use p as `prod_id`, so `towar` must start empty and number its rows from 1.
    for (int p = 1; p <= products + 1; ++p) {
        goods.addBindValue(QStringLiteral("T%1").arg(p, 6, 10, QLatin1Char('0')));
        goods.addBindValue(QStringLiteral("Towar numer %1 o dość długiej nazwie").arg(p));
        goods.exec();
        const int n = p <= products ? kLotsPerProduct : kIssueLots;
        for (int i = 0; i < n; ++i) {
            lot.addBindValue(p);
            // Ordinary lots hold 1 to 5 units: p = 1 gives 3, 4, 5, 1, 2 and the same again. Ten
            // consecutive values of i meet each remainder twice, so every ordinary product totals
            // 30 units.
            lot.addBindValue(p <= products ? QString::number(1 + (p * 7 + i) % 5) : QStringLiteral("1"));
            lot.exec();
        }
    }
    tr.Commit();
}

// The open databases by lot count, kept for the whole run so that benchmarks share them. main
// empties the map while the QApplication still exists; left to static destruction, they would
// close after it.
std::map<int, std::unique_ptr<TBenchDb>>& databases()
{
    static std::map<int, std::unique_ptr<TBenchDb>> open;
    return open;
}

// Returns the database for this lot count, building it on the first request. `slot` refers to the
// map's own entry, so filling it here is what later calls find.
TBenchDb& database(int lots)
{
    auto& slot = databases()[lots];
    if (!slot) {
        slot = std::make_unique<TBenchDb>();
        TBenchDb& b = *slot;
        b.module = std::make_unique<TAnyDacModule>(b.dir.path() + QLatin1Char('/'), &b.settings);
        UseApplicationSchema(*b.module);
        TConnDef def;
        def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
        def.SetParam(QStringLiteral("Database"), b.dir.path() + QStringLiteral("/warehouse.sqlite"));
        def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
        def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
        def.SetName(b.module->MakeConnDefName(def));
        b.module->ConnDefs().Add(def);
        b.module->OpenDatabase(b.module->MainADConnection(), def.Name());
        generate(b.db(), lots);
        // Has to follow the inserts: the statistics it gathers for the query planner describe the
        // rows present at that moment.
        ExecSql(b.db(), QStringLiteral("ANALYZE"));
    }
    return *slot;
}

// Opening the contents: the first page read and the first screen of the grid drawn.
void BM_StockFirstScreen(benchmark::State& state)
{
    // Fetched before the loop, so building the database is not part of the measured time.
    TBenchDb& d = database(int(state.range(0)));
    TStockQuery q;
    q.storId = 1;
    q.order = TStockOrder(state.range(1));
    for (auto _ : state) {
        // Model and view are new in each pass, so no pass can reuse rows that an earlier model has
        // read.
        TStockModel model(d.db());
        model.SetQuery(q);
        QTableView v;
        v.resize(1000, 600);
        v.setModel(&model);
        // grab() paints the view into a pixmap without showing it, which makes the grid ask the
        // model for the visible cells.
        benchmark::DoNotOptimize(v.grab());
    }
    state.SetLabel(QStringLiteral("%1 lots, order %2").arg(state.range(0)).arg(state.range(1)).toStdString());
}
BENCHMARK(BM_StockFirstScreen)
    ->Args({5000, 0})->Args({50000, 0})->Args({5000, 2})->Args({50000, 2})->Unit(benchmark::kMillisecond);

// One issue line of 1,000 units taking the 1,000 one-unit lots of a product, oldest first, in
// one transaction; the lots are refilled between runs.
void BM_IssueFromLots(benchmark::State& state)
{
    TBenchDb& d = database(5000);
    // 5000 / 10 + 1 = 501, the extra product that generate() adds last.
    const int product = 5000 / kLotsPerProduct + 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Restores 1,000 lots of one unit, exactly the quantity of the line below, so each pass
        // starts from the same stock. It runs with the clock stopped, as does building the
        // document.
        ExecBound(d.db(), QStringLiteral("UPDATE `storeprod` SET `quantity` = 1 WHERE `prod_id` = ?"), {product});
        TDokMagazynowy dok;
        dok.SetMagDokTyp(mdRW);
        dok.Magazyn().SetID(1);
        dok.SetDataWyst(QDate(2026, 2, 1));
        ReadStorageData(d.db(), dok);
        TTowarMag* t = dok.AddLine();
        t->SetSymbol(QStringLiteral("ISSUE"));
        t->SetNazwa(1, QStringLiteral("Wydawany"));
        t->SetJM(1, QStringLiteral("szt."));
        t->SetTowID(product);
        t->SetIlosc(kIssueLots);
        state.ResumeTiming();
        // From here the clock runs, covering the store's construction and Store(), and also the
        // destruction of the pass's objects.
        TStorDokStore store(d.db(), 1);
        const TStoreResult r = store.Store(dok);
        benchmark::DoNotOptimize(r.lines.first().size());
    }
    state.SetLabel(QStringLiteral("%1 lots drawn on").arg(kIssueLots).toStdString());
}
BENCHMARK(BM_IssueFromLots)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication, which picks its platform when constructed. This main
    // does not use BenchMain because that creates a QGuiApplication, and the QTableView here needs
    // a QApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    LoadLanguageFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    databases().clear();
    return 0;
}
