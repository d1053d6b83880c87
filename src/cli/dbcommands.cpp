// The database commands of kalvero2-cli: the same connection module, numbering and issuing code
// as the program.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include "cli/commands.h"
#include "cli/documentio.h"
#include "cli/jsonwriter.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "storage/conndef.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/dbcheck.h"
#include "storage/dbupgrade.h"
#include "storage/documentlist.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"

namespace {

// The encryption of a server address: "?tls=off|required|verify" and, for verify, "&ca=FILE".
// Without it TLS is required, as for a new connection definition in the program.
void applyTlsQuery(TConnDef& def, const QUrlQuery& query, const QString& dbTarget)
{
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        if (item.first != QLatin1String("tls") && item.first != QLatin1String("ca"))
            throw CliUsageError{QStringLiteral("Nieznany parametr adresu serwera: %1 (dozwolone: tls, ca)").arg(item.first)};
    const QString tls = query.queryItemValue(QStringLiteral("tls"), QUrl::FullyDecoded).toLower();
    const QString ca = query.queryItemValue(QStringLiteral("ca"), QUrl::FullyDecoded);
    if (tls.isEmpty() || tls == QLatin1String("required"))
        def.SetTlsMode(TTlsMode::Required);
    else if (tls == QLatin1String("off"))
        def.SetTlsMode(TTlsMode::Off);
    else if (tls == QLatin1String("verify"))
        def.SetTlsMode(TTlsMode::VerifyCA);
    else
        throw CliUsageError{QStringLiteral("Nieprawidłowe szyfrowanie w adresie serwera: %1 (tls=off, required lub verify)").arg(dbTarget)};
    if (!ca.isEmpty() && def.TlsMode() != TTlsMode::VerifyCA)
        throw CliUsageError{QStringLiteral("Plik CA (ca=) podaje się tylko z tls=verify.")};
    if (def.TlsMode() == TTlsMode::VerifyCA) {
        if (ca.isEmpty())
            throw CliUsageError{QStringLiteral("Przy tls=verify podaj plik CA: ca=ŚCIEŻKA.")};
        def.SetParam(QStringLiteral("TLS_CA"), QFileInfo(ca).absoluteFilePath());
    }
}

// A connection module over a private data folder: the tool never touches the user's own
// connection definitions, and a server password comes only from the environment. A read-only
// session only opens the database: nothing is created, upgraded or written.
struct Session {
    QTemporaryDir dir;
    TBasicConnSettings settings;
    std::unique_ptr<TAnyDacModule> module;

    explicit Session(const QString& dbTarget, bool readOnly = false)
    {
        module = std::make_unique<TAnyDacModule>(dir.path() + QLatin1Char('/'), &settings);
        UseApplicationSchema(*module);
        TConnDef def;
        if (dbTarget.startsWith(QLatin1String("mysql://")) || dbTarget.startsWith(QLatin1String("mariadb://"))) {
            const QUrl url(dbTarget);
            const QString database = url.path().mid(1);
            if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || url.userName().isEmpty())
                throw CliUsageError{QStringLiteral("Nieprawidłowy adres serwera: %1 (mysql://użytkownik@host:port/baza)").arg(dbTarget)};
            def.SetParam(QStringLiteral("DriverID"), QStringLiteral("SrvMariaDbDriver"));
            def.SetParam(QStringLiteral("Server"), url.host());
            def.SetParam(QStringLiteral("Port"), QString::number(url.port(3306)));
            def.SetParam(QStringLiteral("Database"), database);
            def.SetParam(QStringLiteral("User_Name"), url.userName());
            def.SetParam(QStringLiteral("Password"), qEnvironmentVariable("KALVERO_DB_PASSWORD"));
            def.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("utf8"));
            def.SetParam(QStringLiteral("CreateDatabase"), QStringLiteral("0"));
            applyTlsQuery(def, QUrlQuery(url), dbTarget);
        } else {
            def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
            def.SetParam(QStringLiteral("Database"), QFileInfo(dbTarget).absoluteFilePath());
            def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
            def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
        }
        def.SetParam(QStringLiteral("MonitorBy"), QStringLiteral("Remote"));
        def.SetName(module->MakeConnDefName(def));
        module->ConnDefs().Add(def);
        if (readOnly)
            module->OpenDatabaseReadOnly(module->MainADConnection(), def.Name());
        else
            module->OpenDatabase(module->MainADConnection(), def.Name());
    }
    QSqlDatabase& db() { return module->MainADConnection().Db(); }
};

QString defaultDatabasePath()
{
    return QDir::homePath() + QStringLiteral("/kalvero2.sqlite");
}

CliResult dbInit(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--server")}, {});
    if (args.positional().size() > 1 || (args.has(QStringLiteral("--server")) && !args.positional().isEmpty()))
        throw CliUsageError{QStringLiteral("Podaj jedną bazę: ścieżkę pliku albo --server URL.")};
    const QString dbTarget = args.has(QStringLiteral("--server"))
                             ? args.value(QStringLiteral("--server"))
                             : (args.positional().isEmpty() ? defaultDatabasePath() : args.positional().first());
    if (!args.has(QStringLiteral("--server")))
        QDir().mkpath(QFileInfo(dbTarget).absolutePath());
    Session s(dbTarget);
    return {QStringLiteral("Baza danych gotowa: %1\n").arg(dbTarget), 0};
}

CliResult dbCheck(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    if (!args.positional().first().contains(QLatin1String("://")) && !QFileInfo::exists(args.positional().first()))
        throw KvError(QStringLiteral("Nie ma takiej bazy danych: %1").arg(args.positional().first()));
    Session s(args.positional().first(), true);
    const TDbCheck check = CheckDatabase(s.db());
    QString out = QStringLiteral("OK: %1 dokumentów\n").arg(check.documents);
    if (check.version < TAppDataUpdater::AppDbVersion)
        out += QStringLiteral("Wersja struktury bazy danych: %1; program zaktualizuje ją do wersji %2 przy otwarciu.\n")
                   .arg(check.version)
                   .arg(TAppDataUpdater::AppDbVersion);
    return {out, 0};
}

CliResult dbIssue(const QStringList& argv)
{
    CliArgs args(argv, {}, {QStringLiteral("--legacy")});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj bazę danych i plik dokumentu.")};
    Session s(args.positional().at(0));
    TNumbering numbering(s.db());
    auto services = std::make_shared<TDbDokServices>(s.settings.DbSettings(true), &s.settings.RegMain(), &numbering, s.db());
    TDokLoader loader(services);
    OpenDocumentFile(loader, args.positional().at(1), args.has(QStringLiteral("--legacy")));
    if (loader.Dok()->Wystawiony())
        throw KvError(QStringLiteral("Dokument był już wystawiony (ID %1).").arg(loader.Dok()->ID()));
    // A document from a file gets its provisional scheme as it would in the window.
    if (loader.Dok()->NumerId < 0 && !loader.Dok()->ManualNum)
        numbering.ProvisionalNumber(*loader.Dok(), -1, loader.Dok()->DataWyst());
    TDokStore store(s.db(), numbering, *services, 1);
    QString refusal;
    TIssueUi ui{[&](const QString& m) { refusal = m; }, [](const QString&) { return true; }};
    const TIssueResult r = store.Issue(loader, ui);
    if (r != TIssueResult::Issued)
        throw KvError(refusal.isEmpty() ? QStringLiteral("Dokument nie został wystawiony.") : refusal);
    return {loader.Dok()->Numer() + QLatin1Char('\n'), 0};
}

CliResult dbList(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    Session s(args.positional().first());
    auto date = [](const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); };
    auto money = [](const std::optional<Money>& m) { return m ? m->toString(2, QLatin1Char('.')) : QString(); };
    JsonWriter w;
    w.beginArray();
    for (const TDocumentListRow& r : ListDocuments(s.db())) {
        w.beginObject();
        w.key(QStringLiteral("id")).raw(QString::number(r.id));
        w.key(QStringLiteral("type")).raw(QString::number(r.type));
        w.field(QStringLiteral("number"), r.number);
        w.field(QStringLiteral("issued"), date(r.issued));
        w.field(QStringLiteral("sold"), date(r.sold));
        w.field(QStringLiteral("due"), date(r.due));
        w.field(QStringLiteral("customer"), r.customerId ? QString::number(*r.customerId) : QString());
        w.field(QStringLiteral("currency"), r.currency);
        w.field(QStringLiteral("amount"), money(r.amount));
        w.field(QStringLiteral("left"), money(r.left));
        w.field(QStringLiteral("guid"), r.guid);
        w.endObject();
    }
    w.endArray();
    return {w.text() + QLatin1Char('\n'), 0};
}

} // namespace

CliResult DbCommand(const QStringList& argv)
{
    if (argv.isEmpty())
        throw CliUsageError{QStringLiteral("Podaj polecenie bazy danych: init, check, issue, list.")};
    const QString sub = argv.first();
    const QStringList rest = argv.mid(1);
    if (sub == QLatin1String("init"))
        return dbInit(rest);
    if (sub == QLatin1String("check"))
        return dbCheck(rest);
    if (sub == QLatin1String("issue"))
        return dbIssue(rest);
    if (sub == QLatin1String("list"))
        return dbList(rest);
    throw CliUsageError{QStringLiteral("Nieznane polecenie bazy danych: %1").arg(sub)};
}
