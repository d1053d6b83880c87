// The sales register of 10,000 issued documents against reading and inflating the same
// documents (the floor of any register), and the memory the register holds on 1,000 and on
// 10,000 documents.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include "docgen.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "output/salesregister.h"
#include "storage/connection.h"
#include "masterdata/dictionaries.h"
#include "storage/documentlist.h"
#include "storage/dokservices.h"
#include "storage/numbering.h"

namespace {

// `services` holds a plain pointer to `numbering`, and both work on the database of `base`. Being
// declared in this order, they are destroyed in the reverse one.
struct Db {
    TBenchDb base;
    std::unique_ptr<TNumbering> numbering;
    std::shared_ptr<TDbDokServices> services;
    QSqlDatabase& db() { return base.db(); }
};

// One generated database per size, kept between runs in the benchmark's folder.
Db& database(int count)
{
    static std::map<int, std::unique_ptr<Db>> open;
    auto& slot = open[count];
    if (slot)
        return *slot;
    slot = std::make_unique<Db>();
    TDocGenOptions o;
    o.count = count;
    // One year ending on this day is the same span as year() and the filter of BM_ReadDocuments
    // use; moving one without the others would leave documents out.
    o.end = QDate(2026, 12, 31);
    o.years = 1;
    o.templateFile = QStringLiteral(KV_SOURCE_DIR "/tests/data/documents/faktura_eur.xml");
    OpenBenchDb(slot->base, QStringLiteral("register"), o);
    InstallDictionaryServices(slot->db());
    TVariableList* s = slot->base.settings.DbSettings(true);
    slot->numbering = std::make_unique<TNumbering>(slot->db());
    slot->services = std::make_shared<TDbDokServices>(s, nullptr, slot->numbering.get(), slot->db());
    return *slot;
}

// All the dates are fixed, the current day too, so the result does not depend on when the
// benchmark runs.
TSalesRegisterParams year()
{
    TSalesRegisterParams p;
    p.FromDate = QDate(2026, 1, 1);
    p.ToDate = QDate(2026, 12, 31);
    p.Today = QDate(2027, 1, 4);
    return p;
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident size in pages, counted as 4 KiB each. value(1) gives an
    // empty array when the field is missing, which turns into 0.
    return f.readAll().split(' ').value(1).toLong() * 4;
}

// Reading every listed document of the year from its row and inflating it.
void BM_ReadDocuments(benchmark::State& state)
{
    Db& d = database(static_cast<int>(state.range(0)));
    int read = 0;
    for (auto _ : state) {
        TDokFilter f;
        f.from = QDate(2026, 1, 1);
        f.to = QDate(2026, 12, 31);
        // The floor is a fair one only while this filter picks the documents the register lists;
        // the "documents" counters of both benchmarks at 10,000 show whether it does.
        f.notTypes = {1, 3, 2, 40, 41, 42, 50, 60};
        TDokListQuery q(d.db(), f, TDokSort::DataWyst);
        const int n = q.Count();
        read = 0;
        // Reads in pages of 200, so the rows of the whole year are not in memory at once: 450
        // documents take offsets 0, 200 and 400, the last page being short.
        for (int off = 0; off < n; off += 200)
            for (const TDokRow& row : q.Rows(off, 200)) {
                // A new loader for each document, so its construction is part of the measured
                // floor.
                TDokLoader loader(d.services);
                loader.OpenFromStream(LoadDocumentValue(d.db(), row.id));
                benchmark::DoNotOptimize(loader.Dok()->Numer());
                ++read;
            }
    }
    state.counters["documents"] = read;
}
BENCHMARK(BM_ReadDocuments)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SalesRegister(benchmark::State& state)
{
    Db& d = database(static_cast<int>(state.range(0)));
    // Taken after database(), so that generating and opening the data does not count as growth.
    const long before = residentKiB();
    int listed = 0;
    for (auto _ : state) {
        TSalesRegister reg(d.db(), d.services, year());
        listed = 0;
        // Rows are counted and not stored, so the benchmark adds nothing of its own to the memory
        // figure.
        reg.Run([&](const TSalesRow&) {
            ++listed;
            return true;
        });
        benchmark::DoNotOptimize(reg.CurrencyTotals().BruttoPLN);
    }
    state.counters["documents"] = listed;
    // The register has already been destroyed here, so this is what the process still keeps
    // resident; it can be negative if pages were given back.
    state.counters["rss_growth_KiB"] = static_cast<double>(residentKiB() - before);
}
// The run with 10,000 uses the database BM_ReadDocuments has already opened when both run in one
// process.
BENCHMARK(BM_SalesRegister)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    LoadLanguageFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
