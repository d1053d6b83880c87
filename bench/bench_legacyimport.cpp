// The transfer of the previous generation's folder: 10,000 legacy documents (three-line invoices
// with their 500 customers) imported into a fresh SQLite database, beside the floor of reading the
// same records and document blobs alone (every field of every record, every blob opened with the
// loader's legacy reader), in CPU time of the same run.
#include <sys/resource.h>

#include <algorithm>

#include <QTemporaryDir>

#include "benchsupport.h"
#include "document/dokloader.h"
#include "document/kverror.h"
#include "import/dbftable.h"
#include "import/legacyimport.h"
#include "legacyfolder.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/dokservices.h"
#include "storage/numbering.h"
#include "storage/schema.h"

namespace {

// The benchmark's label states this number as fixed text, so the two have to be changed together.
constexpr int kDocuments = 10000;
constexpr int kCustomers = 500;

// User and system time of the whole process in milliseconds, so work done on other threads is
// included.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// The folder, written once per run.
QString legacyFolder()
{
    static QTemporaryDir dir;
    // The initialiser of a static runs once, so later calls return the same folder without writing
    // it again.
    static const bool written = [] {
        TLegacyRows rows;
        for (int k = 0; k < kCustomers; ++k)
            rows.Add("kontrahent", {k + 1, QStringLiteral("K%1").arg(k), QStringLiteral("Klient numer %1 Spółka z o.o.").arg(k),
                                    QStringLiteral("ul. Długa %1, Gdańsk").arg(k), "", "", "", "", "", "", "", 0, "",
                                    QDate(2009, 1, 1), 14});
        // One document is built and then reused for all the rows; only its GUID, number, date and
        // customer change, which keeps the making of 10,000 blobs cheap.
        TDokLoader loader;
        loader.OpenNew(30);
        FillBenchInvoice(*loader.Dok(), 3);
        for (int i = 1; i <= kDocuments; ++i) {
            TDokSprzedazy& d = *loader.Dok();
            const QString numer = QStringLiteral("FV/%1/2010").arg(i);
            d.SetGUID(TDokument::NewGUID());
            d.SetNumer(numer);
            // The remainder is 0 to 364, so every date stays within 2010: document 1 gets 2
            // January, document 365 gets 1 January.
            d.SetDataWyst(QDate(2010, 1, 1).addDays(i % 365));
            // Gives 1 to 500, exactly the customer keys written above, with 20 documents each;
            // document 500 wraps round to customer 1.
            d.Nabywca().ID = 1 + i % kCustomers;
            // The row repeats values that are also inside the blob, so the setters above have to
            // run before the blob is taken.
            rows.Add("dokument", {i, 30, numer, d.DataWyst(), d.DataWyst(), QDate(), d.Nabywca().ID, "PLN", 0,
                                  d.DoZaplaty().toDouble(), 0, LegacyStoredValue(loader.XmlBytes(false)), d.GUID()});
        }
        rows.Write(dir.path());
        return true;
    }();
    (void)written;
    return dir.path();
}

// Reading alone: every value of every table, every document into a loader with the same
// services as the transfer's.
void readAlone(const QString& folder, bool documents, const std::shared_ptr<TDokServices>& services,
               bool save = false)
{
    // One loader serves all the documents, each opened over the one before.
    TDokLoader loader(services);
    for (const QString& file : LegacyTableFiles()) {
        TDbfTable t;
        t.Open(folder + QLatin1Char('/') + file);
        const int blob = t.FieldIndex(QStringLiteral("FILEBLOB"));
        for (int r = 0; r < t.RecordCount(); ++r) {
            // A DBF file keeps deleted records with a mark, so they have to be passed over.
            if (t.IsDeleted(r))
                continue;
            for (int f = 0; f < int(t.Fields().size()); ++f) {
                // Every field is decoded, even when the value is not used, because that decoding
                // is part of the floor. Without `documents` the blob is read but not opened, and
                // `save` has an effect only together with `documents`.
                const QVariant v = t.Value(r, f);
                if (f == blob && documents) {
                    loader.OpenFromDbfStyleStream(v.toByteArray());
                    if (save)
                        benchmark::DoNotOptimize(loader.SaveToStream(false));
                }
            }
        }
    }
}

// A fresh database and the loader's services over it.
struct TFreshDb {
    // The order of the members matters: `module` is initialised from the folder and the settings
    // above it, and `services` gets a plain pointer to `numbering`. Destruction runs backwards, so
    // the folder goes last, after the module that works in it.
    QTemporaryDir dir;
    TBasicConnSettings settings;
    TAnyDacModule module{dir.path() + QLatin1Char('/'), &settings};
    std::unique_ptr<TNumbering> numbering;
    std::shared_ptr<TDbDokServices> services;
    QSqlDatabase db;
    TFreshDb()
    {
        UseApplicationSchema(module);
        // The connection is taken only after Startup, and the numbering and the services are built
        // on that connection.
        module.Startup();
        db = module.MainADConnection().Db();
        numbering = std::make_unique<TNumbering>(db);
        services = std::make_shared<TDbDokServices>(settings.DbSettings(true), nullptr, numbering.get(), db);
    }
};

double importOnce(const QString& folder)
{
    TFreshDb f;
    QSqlDatabase db = f.db;
    auto services = f.services;
    TLegacyImportEvents ev;
    ev.Cancelled = [] { return false; };
    TLegacyImport imp(db, services, ev, 1);
    // Only Run is timed; creating the database and the services stays outside.
    const double start = cpuMs();
    const TLegacyImportResult r = imp.Run(folder);
    const double ms = cpuMs() - start;
    // A failed import throws, so its short time cannot become the best result.
    if (!r.Ok)
        throw KvError(r.Error);
    return ms;
}

void BM_LegacyImport(benchmark::State& state)
{
    const QString folder = legacyFolder();
    double best = 1e12, bestFloor = 1e12, bestBytes = 1e12, bestConvert = 1e12;
    for (auto _ : state) {
        // Interleaved rounds: the best of three each way.
        for (int round = 0; round < 3; ++round) {
            best = std::min(best, importOnce(folder));
            // The three readings share this database, made before their clocks start. They use it
            // only through the loader's services and write no rows themselves.
            TFreshDb f;
            double start = cpuMs();
            readAlone(folder, true, f.services);
            bestFloor = std::min(bestFloor, cpuMs() - start);
            start = cpuMs();
            readAlone(folder, false, f.services);
            bestBytes = std::min(bestBytes, cpuMs() - start);
            start = cpuMs();
            readAlone(folder, true, f.services, true);
            bestConvert = std::min(bestConvert, cpuMs() - start);
        }
    }
    // Each counter is the fastest of its rounds. Taking records_only_ms from read_ms leaves
    // roughly the opening of the blobs, and read_ms from read_and_write_ms roughly the saving.
    state.counters["import_ms"] = best;
    state.counters["read_ms"] = bestFloor;
    state.counters["records_only_ms"] = bestBytes;
    state.counters["read_and_write_ms"] = bestConvert;
    state.counters["ratio"] = best / bestFloor;
    state.SetLabel("10,000 legacy documents into SQLite, CPU");
}
// One iteration is enough, as the three rounds inside it already give the repeats; the framework's
// own time covers all of them, set-up included.
BENCHMARK(BM_LegacyImport)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchMain(argc, argv);
}
