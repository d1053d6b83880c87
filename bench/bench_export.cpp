// The JPK_FA export of 10,000 issued documents against reading and inflating the same documents,
// and the memory the export holds on 1,000 and on 10,000 documents.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "docgen.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "output/dokexport.h"
#include "storage/conndef.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/documentlist.h"
#include "storage/dokservices.h"
#include "storage/numbering.h"

namespace {

// Measures the JPK_FA export of a year beside a plain pass that loads the same year's documents
// one by one. database() opens a generated database on first request and keeps it in a static map,
// so the two benchmarks share the one of 10,000 documents. Each Db joins the database with the
// numbering and the services that the loaders and the export are given. The services receive a
// bare pointer to the numbering, so the order of the members, which are destroyed in reverse, must
// stay.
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
    // References handed out stay valid when another size is added, because std::map does not move
    // its elements.
    auto& slot = open[count];
    if (slot)
        return *slot;
    slot = std::make_unique<Db>();
    TDocGenOptions o;
    o.count = count;
    // year() and BM_ReadDocuments select 2026 by fixed dates, so this end date has to move
    // together with theirs.
    o.end = QDate(2026, 12, 31);
    o.years = 1;
    o.templateFile = QStringLiteral(KV_SOURCE_DIR "/tests/data/documents/faktura_eur.xml");
    OpenBenchDb(slot->base, QStringLiteral("export"), o);
    TVariableList* s = slot->base.settings.DbSettings(true);
    s->SetStr(QStringLiteral("SprzedNIP"), QStringLiteral("1234563218")); // the template's seller
    s->SetStr(QStringLiteral("SprzedMiejscowosc"), QStringLiteral("Łódź"));
    slot->numbering = std::make_unique<TNumbering>(slot->db());
    slot->services = std::make_shared<TDbDokServices>(s, nullptr, slot->numbering.get(), slot->db());
    return *slot;
}

TExportParams year()
{
    TExportParams p;
    p.FileType = TExportFileType::JpkFa;
    p.FromDate = QDate(2026, 1, 1);
    p.ToDate = QDate(2026, 12, 31);
    return p;
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm counts resident pages, taken here as 4 KiB each: 25,600 pages give
    // 102,400 KiB. A missing field yields 0.
    return f.readAll().split(' ').value(1).toLong() * 4;
}

// Reading every document of the year from its row and inflating it: the floor of any export.
void BM_ReadDocuments(benchmark::State& state)
{
    Db& d = database(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TDokFilter f;
        f.from = QDate(2026, 1, 1);
        f.to = QDate(2026, 12, 31);
        TDokListQuery q(d.db(), f, TDokSort::DataWyst);
        const int n = q.Count();
        // Rows are fetched 200 at a time, so 10,000 documents take 50 fetches and the whole list
        // is not held at once.
        for (int off = 0; off < n; off += 200)
            for (const TDokRow& row : q.Rows(off, 200)) {
                TDokLoader loader(d.services);
                loader.OpenFromStream(LoadDocumentValue(d.db(), row.id));
                benchmark::DoNotOptimize(loader.Dok()->Numer());
            }
    }
}
BENCHMARK(BM_ReadDocuments)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportJpkFa(benchmark::State& state)
{
    Db& d = database(static_cast<int>(state.range(0)));
    QTemporaryDir out;
    // Taken after the database is open, so generating and opening it do not count as growth.
    const long before = residentKiB();
    int written = 0;
    for (auto _ : state)
        written = TDokExport(d.db(), d.services).Run(year(), out.filePath(QStringLiteral("jpk.xml"))).Written;
    state.counters["documents"] = written;
    state.counters["rss_growth_KiB"] = static_cast<double>(residentKiB() - before);
}
BENCHMARK(BM_ExportJpkFa)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The language files are loaded before a benchmark opens a document.
    SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    LoadLanguageFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
