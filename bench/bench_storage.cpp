// Issuing documents into a database and rendering printouts.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "benchsupport.h"
#include "output/dokform.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/conndef.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"

namespace {

// 1,000 documents, one transaction each, into a fresh SQLite database.
void BM_IssueSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TBasicConnSettings settings;
        TAnyDacModule module(dir.path() + QLatin1Char('/'), &settings);
        UseApplicationSchema(module);
        module.Startup();
        QSqlDatabase& db = module.MainADConnection().Db();
        TNumbering numbering(db);
        auto services = std::make_shared<TDbDokServices>(settings.DbSettings(true), nullptr, &numbering, db);
        TIssueOptions options;
        options.AutoAddTowar = false;
        TDokStore store(db, numbering, *services, 1, options);
        TDokLoader loader(services);
        loader.OpenNew(30);
        FillBenchInvoice(*loader.Dok(), 3);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            loader.Dok()->SetIDHard(-1);
            loader.Dok()->SetGUID(TDokument::NewGUID());
            store.AddDok(loader);
        }
    }
    state.SetLabel("1000 documents into SQLite");
}
BENCHMARK(BM_IssueSqlite)->Iterations(1)->Unit(benchmark::kSecond);

// 1,000 documents into a database on the private MariaDB server that `make bench` starts
// (KV_MARIADB_* in the environment); reported as skipped without one.
void BM_IssueMariaDB(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("KV_MARIADB_PORT")) {
        state.SkipWithError("no MariaDB server (run through make bench)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TBasicConnSettings settings;
        TAnyDacModule module(dir.path() + QLatin1Char('/'), &settings);
        UseApplicationSchema(module);
        const QString dbName = QStringLiteral("kvt_bench_%1").arg(QCoreApplication::applicationPid());
        TConnDef def(QStringLiteral("bench"));
        def.SetParam(QStringLiteral("DriverID"), QStringLiteral("SrvMariaDbDriver"));
        def.SetParam(QStringLiteral("Server"), qEnvironmentVariable("KV_MARIADB_HOST", QStringLiteral("127.0.0.1")));
        def.SetParam(QStringLiteral("Port"), qEnvironmentVariable("KV_MARIADB_PORT"));
        def.SetParam(QStringLiteral("Database"), dbName);
        def.SetParam(QStringLiteral("User_Name"), qEnvironmentVariable("KV_MARIADB_USER", QStringLiteral("kvtest")));
        def.SetParam(QStringLiteral("Password"), qEnvironmentVariable("KV_MARIADB_PASSWORD", QStringLiteral("kvtest")));
        def.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("utf8"));
        def.SetParam(QStringLiteral("CreateDatabase"), QStringLiteral("0"));
        if (!TAnyDacModule::ServerDatabaseExists(def))
            TAnyDacModule::CreateServerDatabase(def);
        module.ConnDefs().Add(def);
        module.OpenDatabase(module.MainADConnection(), def.Name());
        QSqlDatabase& db = module.MainADConnection().Db();
        TNumbering numbering(db);
        auto services = std::make_shared<TDbDokServices>(settings.DbSettings(true), nullptr, &numbering, db);
        TIssueOptions options;
        options.AutoAddTowar = false;
        TDokStore store(db, numbering, *services, 1, options);
        TDokLoader loader(services);
        loader.OpenNew(30);
        FillBenchInvoice(*loader.Dok(), 3);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            loader.Dok()->SetIDHard(-1);
            loader.Dok()->SetGUID(TDokument::NewGUID());
            store.AddDok(loader);
        }
        state.PauseTiming();
        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE `%1`").arg(dbName));
        state.ResumeTiming();
    }
    state.SetLabel("1000 documents into MariaDB");
}
BENCHMARK(BM_IssueMariaDB)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RenderPage(benchmark::State& state)
{
    TDokFakturaVAT dok;
    FillBenchInvoice(dok, 30);
    TDokReport rep(&dok);
    rep.ReMakeReport();
    const int dpi = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QImage page = rep.RenderPage(0, dpi);
        benchmark::DoNotOptimize(page.bits());
    }
    state.SetLabel(QStringLiteral("30-line invoice, page 1 at %1 dpi").arg(dpi).toStdString());
}
BENCHMARK(BM_RenderPage)->Arg(150)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchMain(argc, argv);
}
