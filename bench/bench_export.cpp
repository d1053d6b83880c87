// The JPK_FA export of 10,000 issued documents against reading and inflating the same documents,
// the memory the export holds on 1,000 and on 10,000 documents, and the JPK_V7M export of a
// month of 10,000 documents beside its floor: the same rows read, inflated and parsed by expat.
#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "docgen.h"
#include "document/dokcontainer.h"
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

// One generated database per size, kept between runs in the benchmark's folder: the documents
// of a year, or (`oneMonth`) all of them issued on the last day of December.
Db& database(int count, bool oneMonth = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Db>> open;
    auto& slot = open[{count, oneMonth}];
    if (slot)
        return *slot;
    slot = std::make_unique<Db>();
    TDocGenOptions o;
    o.count = count;
    o.end = QDate(2026, 12, 31);
    o.years = oneMonth ? 0 : 1;
    o.templateFile = QStringLiteral(KV_SOURCE_DIR "/tests/data/documents/faktura_eur.xml");
    OpenBenchDb(slot->base, oneMonth ? QStringLiteral("export-month") : QStringLiteral("export"), o);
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

TExportParams december()
{
    TExportParams p;
    p.FileType = TExportFileType::JpkV7M;
    p.FromDate = QDate(2026, 12, 1);
    p.ToDate = QDate(2026, 12, 31);
    return p;
}

// The floor of an export: the period's rows read a page at a time as the export reads them, and
// each stored value read, inflated and parsed by expat, which only counts the elements.
int expatFloor(Db& d, const TExportParams& p)
{
    TDokFilter f;
    f.from = p.FromDate;
    f.to = p.ToDate;
    int elements = 0;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    ForEachDokRow(d.db(), f, [&](const TDokRow& row) {
        const QByteArray xml = DokContainer::DecompressDbValue(LoadDocumentValue(d.db(), row.id));
        XML_ParserReset(parser, "UTF-8");
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(data); });
        if (XML_Parse(parser, xml.constData(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR)
            throw std::runtime_error("expat: the stored document is not well-formed");
    });
    XML_ParserFree(parser);
    return elements;
}

// CPU time of the process in milliseconds: the figures of a shared machine, less its load.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// JPK_V7M of a month of N documents and its floor, run by turns five times in the same process;
// the medians of CPU time and their ratio are the counters, the wall-time ratio beside them.
void BM_ExportJpkV7MFloor(benchmark::State& state)
{
    Db& d = database(static_cast<int>(state.range(0)), true);
    QTemporaryDir out;
    const TExportParams p = december();
    std::vector<double> program, floor, programWall, floorWall;
    int written = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            double cpu = cpuMs();
            written = TDokExport(d.db(), d.services).Run(p, out.filePath(QStringLiteral("jpk_v7m.xml"))).Written;
            program.push_back(cpuMs() - cpu);
            programWall.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            cpu = cpuMs();
            benchmark::DoNotOptimize(expatFloor(d, p));
            floor.push_back(cpuMs() - cpu);
            floorWall.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["documents"] = written;
    state.counters["program_ms"] = median(program);
    state.counters["floor_ms"] = median(floor);
    state.counters["ratio"] = median(program) / median(floor);
    state.counters["wall_ratio"] = median(programWall) / median(floorWall);
}
BENCHMARK(BM_ExportJpkV7MFloor)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
