// Issuing documents into a database and rendering printouts.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <ctime>

#include "benchsupport.h"
#include "document/dokcontainer.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "output/dokform.h"
#include "storage/conndef.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"

namespace {

// CPU time of this thread per run, system time included (the commit's writes and flushes):
// other work on the machine does not count.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The floor of issuing: the least a program must do to issue the same invoice into the same
// database with the same durability: one transaction holding the scheme's write lock, the counter
// read and advanced, the document row with its compressed XML in one insert, one payment row,
// each statement prepared once.
class TIssueFloor {
public:
    TIssueFloor(QSqlDatabase& db, int numId) : m_db(db), m_numId(numId), m_sqlite(db.driverName() == "QSQLITE")
    {
        for (QSqlQuery* q : {&m_select, &m_update, &m_insert, &m_payment}) {
            *q = QSqlQuery(db);
            q->setForwardOnly(true);
        }
        m_select.prepare(QStringLiteral("SELECT `numer` FROM `numer` WHERE `num_id` = ?") +
                         (m_sqlite ? QString() : QStringLiteral(" FOR UPDATE")));
        m_update.prepare(QStringLiteral("UPDATE `numer` SET `numer` = ? WHERE `num_id` = ?"));
        m_insert.prepare(QStringLiteral(
            "INSERT INTO `dokument` (`user_id`, `guid`, `dok_typ`, `numer`, `num_num`, `num_rok_mies`, `datasprz`, "
            "`datawyst`, `data_dost_dok`, `termin`, `kontr_id`, `jezyk`, `waluta`, `dozaplaty`, `pozdozapl`, "
            "`fileblob`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        m_payment.prepare(QStringLiteral(
            "INSERT INTO `payment` (`paymenttype_id`, `user_id`, `doc_id`, `kontr_id`, `added`, `amount`, "
            "`currency`, `confirmed`, `confirmed_by`, `comments`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }

    void Issue(TDokLoader& loader)
    {
        TDokSprzedazy& dok = *loader.Dok();
        if (m_sqlite)
            QSqlQuery(m_db).exec(QStringLiteral("BEGIN IMMEDIATE"));
        else
            m_db.transaction();
        bind(m_select, {m_numId});
        m_select.next();
        const int counter = m_select.value(0).toInt();
        m_select.finish();
        bind(m_update, {counter + 1, m_numId});
        const QByteArray blob = DokContainer::CompressDbValue(loader.XmlBytes(false));
        const QString amount = dok.DoZaplaty().toString(2, QLatin1Char('.'));
        bind(m_insert, {1, dok.GUID(), dok.DokTyp(), QString::number(counter), counter, 202612, dok.DataSprz(),
                        dok.DataWyst(), dok.DataWyst(), dok.TerminPl(), QVariant(QMetaType(QMetaType::Int)),
                        dok.Jezyk(), dok.Waluta(), amount, amount, blob});
        const QVariant docId = m_insert.lastInsertId();
        const QDateTime when = dok.DataWyst().startOfDay();
        bind(m_payment, {1, 1, docId, QVariant(QMetaType(QMetaType::Int)), when, amount, dok.Waluta(), when, 1,
                         QStringLiteral("Dodano w chwili zapisania dokumentu")});
        m_db.commit();
    }

private:
    static void bind(QSqlQuery& q, const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            qFatal("floor: %s", qPrintable(q.lastError().text()));
    }

    QSqlDatabase& m_db;
    int m_numId;
    bool m_sqlite;
    QSqlQuery m_select, m_update, m_insert, m_payment;
};

// Issuing three-line invoices on an open database, one transaction each, beside the floor in the
// same run: interleaved rounds of 100 documents each way, the best round of each, per document.
void issueBesideFloor(benchmark::State& state, TBasicConnSettings& settings, QSqlDatabase& db)
{
    TNumbering numbering(db);
    auto services = std::make_shared<TDbDokServices>(settings.DbSettings(true), nullptr, &numbering, db);
    TIssueOptions options;
    options.AutoAddTowar = false;
    TDokStore store(db, numbering, *services, 1, options);
    TDokLoader loader(services);
    loader.OpenNew(30);
    FillBenchInvoice(*loader.Dok(), 3);
    // The floor needs what issuing finds in place: the scheme and the payment form.
    loader.Dok()->SetGUID(TDokument::NewGUID());
    store.AddDok(loader);
    TIssueFloor floor(db, loader.Dok()->NumerId);
    const int perRound = 100;
    auto issue = [&] {
        loader.Dok()->SetIDHard(-1);
        loader.Dok()->SetGUID(TDokument::NewGUID());
        store.AddDok(loader);
    };
    auto issueFloor = [&] {
        loader.Dok()->SetIDHard(-1);
        loader.Dok()->SetGUID(TDokument::NewGUID());
        floor.Issue(loader);
    };
    double best = 1e9, bestFloor = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            double start = threadCpuMs();
            for (int i = 0; i < perRound; ++i)
                issue();
            best = std::min(best, (threadCpuMs() - start) / perRound);
            start = threadCpuMs();
            for (int i = 0; i < perRound; ++i)
                issueFloor();
            bestFloor = std::min(bestFloor, (threadCpuMs() - start) / perRound);
        }
    }
    state.counters["issue_ms"] = best;
    state.counters["floor_ms"] = bestFloor;
    state.counters["ratio"] = best / bestFloor;
}

// Into a fresh SQLite database.
void BM_IssueSqlite(benchmark::State& state)
{
    QTemporaryDir dir;
    TBasicConnSettings settings;
    TAnyDacModule module(dir.path() + QLatin1Char('/'), &settings);
    UseApplicationSchema(module);
    module.Startup();
    issueBesideFloor(state, settings, module.MainADConnection().Db());
    state.SetLabel("3-line invoices into SQLite, CPU per document");
}
BENCHMARK(BM_IssueSqlite)->Iterations(1)->Unit(benchmark::kSecond);

// Into a database on the private MariaDB server that `make bench` starts (KV_MARIADB_* in the
// environment); reported as skipped without one. Client CPU per document.
void BM_IssueMariaDB(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("KV_MARIADB_PORT")) {
        state.SkipWithError("no MariaDB server (run through make bench)");
        return;
    }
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
    issueBesideFloor(state, settings, db);
    QSqlQuery(db).exec(QStringLiteral("DROP DATABASE `%1`").arg(dbName));
    state.SetLabel("3-line invoices into MariaDB, client CPU per document");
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
