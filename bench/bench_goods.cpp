// The goods catalogue with 100 and 50,000 goods: the table window's first screen drawn, and the
// line dialog's quick search answering one keystroke (a text that matches and one that does not).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>

#include "app/views/frmtowary.h"
#include "docgen.h"
#include "document/lang.h"
#include "storage/connection.h"
#include "storage/dbtransaction.h"
#include "masterdata/goods.h"
#include "storage/sqlquery.h"

namespace {

// Goods with a price each; every 40th is a Polish "ŚRUBA", the rest plain names.
void generate(QSqlDatabase& db, int count)
{
    // One transaction spans all the inserts; on its own SQLite would commit each statement
    // separately, 100,000 times for 50,000 goods with their prices.
    TDbTransaction tr(db);
    QSqlQuery goods(db);
    goods.prepare(QStringLiteral("INSERT INTO `towar` (`symbol`, `nazwa`, `usluga`, `gtu`, `pkwiu`, `jm`, `ilosc`, `limit`, `data`, "
                                 "`ukryty`) VALUES (?, ?, 0, 0, ?, 'sztuka', ?, 5, '2026-01-01', 0)"));
    QSqlQuery price(db);
    price.prepare(QStringLiteral("INSERT INTO `tow_cena` (`towar_id`, `cena`, `jestbrutto`, `waluta`, `stawkavat`) "
                                 "VALUES (?, ?, 0, 'PLN', 0.23)"));
    for (int i = 1; i <= count; ++i) {
        // Padding to six digits makes the text order of the symbols the same as their number
        // order: 42 becomes T000042.
        goods.addBindValue(QStringLiteral("T%1").arg(i, 6, 10, QLatin1Char('0')));
        // 100 goods hold 2 of these names (40 and 80), 50,000 hold 1,250, which is more than the
        // 100 matches the search asks for.
        goods.addBindValue(i % 40 == 0 ? QStringLiteral("ŚRUBA M%1 ocynkowana").arg(i)
                                       : QStringLiteral("Towar numer %1 o dość długiej nazwie").arg(i));
        goods.addBindValue(QStringLiteral("25.%1").arg(i % 100));
        // The stock runs through 0 to 16 only, so an order by `ilosc` meets many equal values.
        goods.addBindValue(double(i % 17));
        goods.exec();
        // The loop counter stands in for the key of the goods just inserted. This needs an empty
        // `towar` table whose keys count up from 1.
        price.addBindValue(i);
        price.addBindValue(QString::number(10 + i % 90));
        price.exec();
    }
    tr.Commit();
}

// The databases of a run; closed before the application ends (the connection module's
// loggers live in statics that may be gone later).
std::map<int, std::unique_ptr<TBenchDb>>& databases()
{
    static std::map<int, std::unique_ptr<TBenchDb>> open;
    return open;
}

// Creates and fills the database of a size on the first request and hands out the same one
// afterwards, so the benchmarks of one size share it. The reference stays valid while other sizes
// are added, because std::map does not move its elements; it ends when main clears the map.
TBenchDb& database(int count)
{
    auto& slot = databases()[count];
    if (!slot) {
        slot = std::make_unique<TBenchDb>();
        TBenchDb& b = *slot;
        b.module = std::make_unique<TAnyDacModule>(b.dir.path() + QLatin1Char('/'), &b.settings);
        // No later step here creates tables, yet generate inserts straight after OpenDatabase, so
        // the module has to know the schema before the database is opened.
        UseApplicationSchema(*b.module);
        TConnDef def;
        def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
        def.SetParam(QStringLiteral("Database"), b.dir.path() + QStringLiteral("/goods.sqlite"));
        def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
        def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
        def.SetName(b.module->MakeConnDefName(def));
        // The definition has to be registered before the next call, which refers to it by name
        // alone.
        b.module->ConnDefs().Add(def);
        b.module->OpenDatabase(b.module->MainADConnection(), def.Name());
        generate(b.db(), count);
        // ANALYZE comes after the filling so that the planner's statistics describe the real
        // tables and not empty ones.
        ExecSql(b.db(), QStringLiteral("ANALYZE"));
    }
    return *slot;
}

// Opening the table: the first page read and the first screen of the grid drawn.
void BM_GoodsFirstScreen(benchmark::State& state)
{
    // Fetched before the timed loop, so generating the goods is not part of the result.
    TBenchDb& d = database(int(state.range(0)));
    TGoodsQuery q;
    q.order = TGoodsOrder(state.range(1));
    for (auto _ : state) {
        // Model and view are new in each iteration, so nothing read or laid out earlier is reused.
        // The model is declared first and therefore outlives the view that points to it.
        TGoodsModel model(d.db());
        model.SetQuery(q);
        QTableView v;
        v.resize(1000, 600);
        v.setModel(&model);
        // grab() paints the widget into a pixmap without showing it, which forces the layout and
        // the reading of the visible rows.
        benchmark::DoNotOptimize(v.grab());
    }
    state.SetLabel(QStringLiteral("%1 goods, order %2").arg(state.range(0)).arg(state.range(1)).toStdString());
}
BENCHMARK(BM_GoodsFirstScreen)
    ->Args({100, 0})->Args({50000, 0})->Args({50000, 2})->Unit(benchmark::kMillisecond);

// One keystroke of the quick search: the matches (at most 100) of the text typed so far.
void BM_GoodsSearchKeystroke(benchmark::State& state)
{
    TBenchDb& d = database(int(state.range(0)));
    // The lower-case "śrub" has to find the stored "ŚRUBA", a case change outside ASCII that
    // SQLite's built-in LIKE does not make. The second text occurs in no generated name, so that
    // search cannot end early by reaching its limit.
    const QString text = state.range(1) == 0 ? QStringLiteral("śrub") : QStringLiteral("brak takiego");
    int found = 0;
    for (auto _ : state) {
        found = int(FindGoods(d.db(), text, 100).size());
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(QStringLiteral("%1 goods, \"%2\": %3 found").arg(state.range(0)).arg(text).arg(found).toStdString());
}
BENCHMARK(BM_GoodsSearchKeystroke)
    ->Args({100, 0})->Args({50000, 0})->Args({100, 1})->Args({50000, 1})->Unit(benchmark::kMillisecond);

// The plans of the list's orders, printed once.
int printPlans()
{
    // Times the statements given in KV_BENCH_SQL, and takes precedence over KV_BENCH_PLANS. They
    // are parted by a double semicolon, so a single one may stand inside a statement.
    if (qEnvironmentVariableIsSet("KV_BENCH_SQL")) {
        TBenchDb& d = database(50000);
        for (const QString& sql : qEnvironmentVariable("KV_BENCH_SQL").split(QStringLiteral(";;"))) {
            QElapsedTimer t;
            t.start();
            int n = 0;
            for (int i = 0; i < 5; ++i) {
                QSqlQuery q = ExecBound(d.db(), sql);
                // SQLite computes rows as they are fetched, so the whole result is read to time
                // the whole query.
                while (q.next())
                    ++n;
            }
            // Both figures are means of the five runs in whole numbers: 12 ms in total prints as
            // 2.
            printf("%lld ms (%d rows): %s\n", t.elapsed() / 5, n / 5, qPrintable(sql));
        }
        return 0;
    }
    // A negative result tells main that nothing was asked for here and the benchmarks should run.
    if (!qEnvironmentVariableIsSet("KV_BENCH_PLANS"))
        return -1;
    TBenchDb& d = database(50000);
    for (const char* order : {"t.`towar_id`", "t.`symbol`, t.`towar_id`", "t.`nazwa`, t.`towar_id`", "t.`ilosc`, t.`towar_id`",
                              "t.`data`, t.`towar_id`"}) {
        // The order is put into the text because column names cannot be bound; the limit of 200
        // and the offset of 0 are bound.
        QSqlQuery q = ExecBound(d.db(), QStringLiteral("EXPLAIN QUERY PLAN SELECT t.`towar_id` FROM `towar` t WHERE t.`ukryty` = 0 "
                                                       "ORDER BY %1 LIMIT ? OFFSET ?").arg(QLatin1String(order)),
                                {200, 0});
        // Column 3 of EXPLAIN QUERY PLAN holds the readable description of the step.
        while (q.next())
            printf("%s: %s\n", order, qPrintable(q.value(3).toString()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks its platform plugin then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    LoadLanguageFiles();
    if (const int status = printPlans(); status >= 0) {
        databases().clear();
        return status;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    databases().clear();
    return 0;
}
