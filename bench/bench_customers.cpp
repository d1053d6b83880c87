// The customers window and its search on tables of 100 and 20,000 customers: the first screen of
// the grid, and the search as the picker runs it per keystroke (count and the first page).
#include <benchmark/benchmark.h>

#include <cstdio>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "app/models/customersmodel.h"
#include "docgen.h"
#include "storage/connection.h"
#include "masterdata/customertable.h"

namespace {

// One generated database per size (a few documents, `customers` customers), opened once per run.
TBenchDb& database(int customers)
{
    static std::map<int, std::unique_ptr<TBenchDb>> open;
    auto& slot = open[customers];
    if (!slot) {
        slot = std::make_unique<TBenchDb>();
        TDocGenOptions o;
        o.count = 20;
        o.customers = customers;
        o.end = QDate(2026, 12, 31);
        o.templateFile = QStringLiteral(KV_SOURCE_DIR "/tests/data/documents/faktura_eur.xml");
        OpenBenchDb(*slot, QStringLiteral("customers%1").arg(customers), o);
    }
    return *slot;
}

void BM_CustomersFirstScreen(benchmark::State& state)
{
    QSqlDatabase& db = database(int(state.range(0))).db();
    for (auto _ : state) {
        TCustomersModel model(db, TRights::All(1));
        model.SetSort(TCustomerSort::Nazwa);
        QTableView view;
        view.resize(1200, 700);
        view.setModel(&model);
        view.grab();
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_CustomersFirstScreen)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

// A user typing into the search box, one keystroke per iteration: each narrows the list (its
// count and first screen of 40 rows). Second argument: 0 "hurtownia 1" (ASCII letters only),
// 1 "gdańsk 1" (a Polish letter from the fifth key on).
void BM_PickerKeystroke(benchmark::State& state)
{
    QSqlDatabase& db = database(int(state.range(0))).db();
    const QString typed = state.range(1) ? QStringLiteral("gdańsk 1") : QStringLiteral("hurtownia 1");
    TCustomerQuery q(db, TRights::All(1), TCustomerSort::Nazwa);
    int n = 0;
    for (auto _ : state) {
        n = n % int(typed.size()) + 1;
        q.SetText(typed.left(n));
        benchmark::DoNotOptimize(q.Count());
        benchmark::DoNotOptimize(q.Rows(0, 40).size());
    }
}
BENCHMARK(BM_PickerKeystroke)->Args({100, 0})->Args({20000, 0})->Args({100, 1})->Args({20000, 1})->Unit(benchmark::kMillisecond);

// A page far down the table in name order, read along the index.
void BM_CustomersPageAt(benchmark::State& state)
{
    QSqlDatabase& db = database(20000).db();
    TCustomerQuery q(db, TRights::All(1), TCustomerSort::Nazwa);
    const int at = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(q.Rows(at, 100).size());
}
BENCHMARK(BM_CustomersPageAt)->Arg(0)->Arg(10000)->Arg(19900)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The plan of a page in name order, to see the index is used.
    TCustomerQuery q(database(20000).db(), TRights::All(1), TCustomerSort::Nazwa);
    for (const QString& line : q.Plan())
        std::fprintf(stderr, "plan: %s\n", qPrintable(line));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
