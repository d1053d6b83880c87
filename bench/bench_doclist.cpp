// The documents table on databases of 1,000 and 100,000 issued documents: the first screen, a
// change of order and a jump to the last row, each drawn in a grid; and the memory the grid
// keeps while it is scrolled through the whole table.
#include <chrono>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTableView>

#include "app/models/dokumentymodel.h"
#include "app/views/startpage.h"
#include "docgen.h"
#include "storage/connection.h"
#include "storage/documentlist.h"
#include "storage/integritycheck.h"

namespace {

// One generated database per size, opened once per run.
TBenchDb& database(int count)
{
    static std::map<int, std::unique_ptr<TBenchDb>> open;
    auto& slot = open[count];
    if (!slot) {
        slot = std::make_unique<TBenchDb>();
        TDocGenOptions o;
        o.count = count;
        o.end = QDate(2026, 12, 31);
        o.templateFile = QStringLiteral(KV_SOURCE_DIR "/tests/data/documents/faktura_eur.xml");
        OpenBenchDb(*slot, QStringLiteral("documents"), o);
    }
    return *slot;
}

// The grid as the window shows it: 1200 × 700 pixels, rows of 31 pixels.
std::unique_ptr<QTableView> grid()
{
    auto v = std::make_unique<QTableView>();
    v->resize(1200, 700);
    v->verticalHeader()->setDefaultSectionSize(31);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->hide();
    return v;
}

// A grid over the whole table in its default order, its first screen drawn.
struct Table {
    TDokumentyModel model;
    std::unique_ptr<QTableView> view = grid();
    explicit Table(QSqlDatabase& db) : model(db)
    {
        model.SetFilter(TDokFilter());
        view->setModel(&model);
        view->grab();
    }
};

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

// Opening the table: the count, the first page and the first screen drawn.
void BM_TableFirstScreen(benchmark::State& state)
{
    TBenchDb& d = database(int(state.range(0)));
    for (auto _ : state) {
        TDokumentyModel model(d.db());
        model.SetSort(TDokSort::DataWyst);
        model.SetFilter(TDokFilter());
        auto v = grid();
        v->setModel(&model);
        benchmark::DoNotOptimize(v->grab());
    }
    state.SetLabel(QStringLiteral("%1 documents").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_TableFirstScreen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Another order: the pages are read again along its index and the screen redrawn.
void BM_TableChangeSort(benchmark::State& state)
{
    Table t(database(int(state.range(0))).db());
    TDokumentyModel& model = t.model;
    QTableView* v = t.view.get();
    const TDokSort orders[] = {TDokSort::Numer, TDokSort::Termin, TDokSort::Pozostalo, TDokSort::Nabywca,
                               TDokSort::TypNumer, TDokSort::DataWyst};
    size_t i = 0;
    for (auto _ : state) {
        model.SetSort(orders[i++ % std::size(orders)]);
        benchmark::DoNotOptimize(v->grab());
    }
    state.SetLabel(QStringLiteral("%1 documents").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_TableChangeSort)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Ctrl+End: the last row made current and its screen drawn, with no page read before.
void BM_TableJumpToLast(benchmark::State& state)
{
    Table t(database(int(state.range(0))).db());
    TDokumentyModel& model = t.model;
    QTableView* v = t.view.get();
    for (auto _ : state) {
        state.PauseTiming();
        model.SetSort(TDokSort::DataWyst); // drops every page read
        v->scrollToTop();
        state.ResumeTiming();
        v->setCurrentIndex(model.index(model.rowCount() - 1, 0));
        v->scrollToBottom();
        benchmark::DoNotOptimize(v->grab());
    }
    state.SetLabel(QStringLiteral("%1 documents").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_TableJumpToLast)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Scrolling screen by screen through 300 pages: the pages kept stay bounded and so does memory.
void BM_TableScrollMemory(benchmark::State& state)
{
    Table t(database(int(state.range(0))).db());
    TDokumentyModel& model = t.model;
    QTableView* v = t.view.get();
    const long before = residentKiB();
    int pages = 0;
    for (auto _ : state) {
        const int rows = model.rowCount();
        for (int row = 0; row < rows && row < 300 * TDokumentyModel::PageSize; row += TDokumentyModel::PageSize) {
            v->scrollTo(model.index(row, 0), QAbstractItemView::PositionAtTop);
            v->grab();
        }
        pages = std::max(pages, model.CachedPages());
    }
    state.counters["pages_kept"] = pages;
    state.counters["rss_growth_KiB"] = double(residentKiB() - before);
    state.SetLabel(QStringLiteral("%1 documents").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_TableScrollMemory)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

double wallMs()
{
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

// The program ready on a generated database, as the main window starts: the database opened as
// the program opens it (prepared, brought up to date, its settings read; the full integrity check
// follows beside the open database and is not waited for), the window with the documents table
// drawn. Beside it the floor: a plain connection to the same file and a bare window of the same
// size drawn. Wall time, the best of interleaved rounds.
void BM_StartUp(benchmark::State& state)
{
    TBenchDb& d = database(int(state.range(0)));
    TAnyDacModule& module = *d.module;
    SetIntegrityCheckDeferred(true);
    const QString defName = module.MainADConnection().Def().Name();
    const QString file = module.MainADConnection().Def().Database();
    auto ready = [&] {
        module.CloseDatabase(module.MainADConnection());
        const double start = wallMs();
        module.OpenDatabase(module.MainADConnection(), defName);
        QMainWindow window;
        window.resize(1200, 800);
        TDokumentyModel model(module.MainADConnection().Db());
        model.SetFilter(TDokFilter());
        auto* view = new QTableView;
        view->setModel(&model);
        window.setCentralWidget(view);
        benchmark::DoNotOptimize(window.grab());
        const double took = wallMs() - start;
        view->setModel(nullptr);
        return took;
    };
    auto floor = [&] {
        const double start = wallMs();
        double took = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT `dok_id` FROM `dokument` LIMIT 1"));
            q.next();
            QMainWindow window;
            window.resize(1200, 800);
            window.setCentralWidget(new QTableView);
            benchmark::DoNotOptimize(window.grab());
            took = wallMs() - start;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("floor"));
        return took;
    };
    double best = 1e12, bestFloor = 1e12;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            best = std::min(best, ready());
            bestFloor = std::min(bestFloor, floor());
        }
    }
    state.counters["ready_ms"] = best;
    state.counters["floor_ms"] = bestFloor;
    state.counters["ratio"] = best / bestFloor;
    state.SetLabel(QStringLiteral("%1 documents").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_StartUp)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The start page's first paint on a generated database: its figures read (unpaid and overdue
// sums per currency, the most overdue invoices, this month's sales) and the page drawn at the
// size of the main area. Beside it the floor: one row read through the sums index and a bare
// page-sized widget drawn. Wall time, the best of interleaved rounds.
void BM_StartPageFirstPaint(benchmark::State& state)
{
    TBenchDb& d = database(int(state.range(0)));
    QSqlDatabase db = d.module->MainADConnection().Db();
    const QDate today(2027, 1, 4);
    auto paint = [&] {
        const double start = wallMs();
        TStartPage page;
        page.resize(1200, 800);
        page.Refresh(db, today, false, false, 0);
        benchmark::DoNotOptimize(page.grab());
        return wallMs() - start;
    };
    auto floor = [&] {
        const double start = wallMs();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT `pozdozapl` FROM `dokument` INDEXED BY `dok_sumy` LIMIT 1"));
        q.next();
        QWidget bare;
        bare.resize(1200, 800);
        benchmark::DoNotOptimize(bare.grab());
        return wallMs() - start;
    };
    double best = 1e12, bestFloor = 1e12;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            best = std::min(best, paint());
            bestFloor = std::min(bestFloor, floor());
        }
    }
    state.counters["paint_ms"] = best;
    state.counters["floor_ms"] = bestFloor;
    state.counters["ratio"] = best / bestFloor;
    state.SetLabel(QStringLiteral("%1 documents").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_StartPageFirstPaint)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
