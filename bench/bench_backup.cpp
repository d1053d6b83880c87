// Backup and restore of a database of many documents, beside copying the file (SQLite) and
// beside the server's own dump and load tools (MariaDB). The documents come from the shared
// generator (KV_BENCH_DOCS documents, 100,000 by default; kept in bench-data between runs).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "benchsupport.h"
#include "docgen.h"
#include "document/kverror.h"
#include "storage/connbackup.h"
#include "storage/conndef.h"
#include "storage/connection.h"
#include "storage/dbarchive.h"

namespace {

int documentCount()
{
    const int n = qEnvironmentVariableIntValue("KV_BENCH_DOCS");
    return n > 0 ? n : 100000;
}

std::unique_ptr<TBenchDb> g_benchDb;

TBenchDb& benchDb()
{
    if (!g_benchDb) {
        g_benchDb = std::make_unique<TBenchDb>();
        TDocGenOptions o;
        o.count = documentCount();
        o.templateFile = QStringLiteral(KV_SOURCE_DIR "/tests/data/documents/faktura_eur.xml");
        OpenBenchDb(*g_benchDb, QStringLiteral("backup"), o);
        // Closed while the application (and with it the SQL drivers) is still there.
        qAddPostRoutine([] { g_benchDb.reset(); });
    }
    return *g_benchDb;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// SQLite: the program's backup (online copy under a temporary name, renamed) against copying
// the closed file; then the restore (copy, check, bring up to date, swap, reopen) against the
// same copy. Wall time, best of three.
void BM_SqliteBackupRestore(benchmark::State& state)
{
    TBenchDb& b = benchDb();
    TDbConnection& main = b.module->MainADConnection();
    const QString file = main.Def().Database();
    double backup = 1e18, restore = 1e18, copy = 1e18;
    QString made, failure;
    b.module->FOnConsolePut = [&failure](const QString& text, TConsoleKind kind) {
        if (kind == ckError)
            failure = text;
    };
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            made = b.module->MakeBackup(main);
            backup = std::min(backup, ms(t));
            if (made.isEmpty()) {
                state.SkipWithError(failure.toUtf8().constData());
                return;
            }
            const QString plain = file + QStringLiteral(".copy");
            QFile::remove(plain);
            t.start();
            QFile::copy(file, plain);
            copy = std::min(copy, ms(t));
            QFile::remove(plain);
            t.start();
            b.module->RestoreBackupFile(made);
            restore = std::min(restore, ms(t));
            QFile::remove(made);
            QFile::remove(BackupChecksumFile(made));
        }
    }
    state.counters["backup_ms"] = backup;
    state.counters["restore_ms"] = restore;
    state.counters["filecopy_ms"] = copy;
    state.counters["backup_ratio"] = backup / copy;
    state.counters["restore_ratio"] = restore / copy;
    state.SetLabel(QStringLiteral("%1 documents, %2 MB").arg(documentCount()).arg(QFileInfo(file).size() >> 20).toStdString());
}
BENCHMARK(BM_SqliteBackupRestore)->Iterations(1)->Unit(benchmark::kSecond);

// MariaDB: the program's dump (one snapshot, key order) packed into its ZIP, and its restore
// (unpacked, every statement checked, loaded into a new database, checked, swapped in), against
// mariadb-dump into a file and mariadb loading that file. Wall time, best of two.
void BM_MariaDbBackupRestore(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("KV_MARIADB_PORT")) {
        state.SkipWithError("no MariaDB server (run through make bench)");
        return;
    }
    TBenchDb& b = benchDb();
    const QString dbName = QStringLiteral("kvt_bbench_%1").arg(QCoreApplication::applicationPid());
    TConnDef def;
    def.SetParam(QStringLiteral("DriverID"), QStringLiteral("SrvMariaDbDriver"));
    def.SetParam(QStringLiteral("Server"), qEnvironmentVariable("KV_MARIADB_HOST", QStringLiteral("127.0.0.1")));
    def.SetParam(QStringLiteral("Port"), qEnvironmentVariable("KV_MARIADB_PORT"));
    def.SetParam(QStringLiteral("Database"), dbName);
    def.SetParam(QStringLiteral("User_Name"), qEnvironmentVariable("KV_MARIADB_USER", QStringLiteral("kvtest")));
    def.SetParam(QStringLiteral("Password"), qEnvironmentVariable("KV_MARIADB_PASSWORD", QStringLiteral("kvtest")));
    def.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("utf8"));
    def.SetParam(QStringLiteral("CreateDatabase"), QStringLiteral("0"));
    def.SetName(b.module->MakeConnDefName(def));
    if (!TAnyDacModule::ServerDatabaseExists(def))
        TAnyDacModule::CreateServerDatabase(def);
    b.module->ConnDefs().Add(def);
    // The same documents on the server.
    b.module->ReplicateDb(def.Name());

    QTemporaryDir dir;
    TBasicConnSettings settings;
    TAnyDacModule module(dir.path() + QLatin1Char('/'), &settings);
    UseApplicationSchema(module);
    module.ConnDefs().Add(def);
    module.FPackServerBackups = true;
    module.OpenDatabase(module.MainADConnection(), def.Name());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), def.Password());
    const QStringList conn{QStringLiteral("-h"), def.Server(), QStringLiteral("-P"), def.Param(QStringLiteral("Port")),
                           QStringLiteral("-u"), def.UserName()};
    auto tool = [&](const QString& program, const QStringList& args, const QString& in, const QString& out) {
        QProcess p;
        p.setProcessEnvironment(env);
        if (!in.isEmpty())
            p.setStandardInputFile(in);
        if (!out.isEmpty())
            p.setStandardOutputFile(out);
        p.start(program, conn + args);
        p.waitForFinished(-1);
        return p.exitCode() == 0;
    };
    double backup = 1e18, restore = 1e18, dump = 1e18, load = 1e18, ownDump = 1e18, pack = 1e18;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer t;
            t.start();
            const QString zip = module.MakeBackup(module.MainADConnection());
            backup = std::min(backup, ms(t));
            t.start();
            module.RestoreBackupFile(zip);
            restore = std::min(restore, ms(t));
            QFile::remove(zip);
            // The two parts of the backup on their own: the dump, then its packing.
            const QString own = dir.filePath(QStringLiteral("own.sql"));
            t.start();
            ExportServerDump(module.MainADConnection().Db(), own, {});
            ownDump = std::min(ownDump, ms(t));
            t.start();
            QFile::remove(PackBackupFile(own));
            pack = std::min(pack, ms(t));

            const QString sql = dir.filePath(QStringLiteral("tool.sql"));
            t.start();
            if (!tool(QStringLiteral("mariadb-dump"), {QStringLiteral("--single-transaction"), dbName}, {}, sql)) {
                state.SkipWithError("mariadb-dump failed");
                return;
            }
            dump = std::min(dump, ms(t));
            t.start();
            if (!tool(QStringLiteral("mariadb"), {dbName}, sql, {})) {
                state.SkipWithError("mariadb failed");
                return;
            }
            load = std::min(load, ms(t));
            QFile::remove(sql);
        }
    }
    module.CloseDatabase(module.MainADConnection());
    QSqlQuery(b.module->MainADConnection().Db()).exec(QStringLiteral("DROP DATABASE `%1`").arg(dbName));
    state.counters["backup_ms"] = backup;
    state.counters["restore_ms"] = restore;
    state.counters["tooldump_ms"] = dump;
    state.counters["dumponly_ms"] = ownDump;
    state.counters["pack_ms"] = pack;
    state.counters["toolload_ms"] = load;
    state.counters["backup_ratio"] = backup / dump;
    state.counters["restore_ratio"] = restore / load;
    state.SetLabel(QStringLiteral("%1 documents").arg(documentCount()).toStdString());
}
BENCHMARK(BM_MariaDbBackupRestore)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return BenchMain(argc, argv);
}
