// The database commands of kalvero2-cli: the same connection module, numbering and issuing code
// as the program.
#include <cmath>
#include <limits>
#include <optional>

#include <QDir>
#include <QTextStream>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include "cli/commands.h"
#include "cli/documentio.h"
#include "cli/jsonwriter.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "storage/conndef.h"
#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/connbackup.h"
#include "storage/dbarchive.h"
#include "storage/dbcheck.h"
#include "storage/pathtool.h"
#include "storage/dbupgrade.h"
#include "storage/documentlist.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/integritycheck.h"
#include "storage/numbering.h"
#include "storage/dbsettings.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "storage/settingssecrets.h"
#include "storage/payments.h"
#include "storage/workfolder.h"

namespace {

// The encryption of a server address: "?tls=off|required|verify" and, for verify, "&ca=FILE".
// Without it TLS is required, as for a new connection definition in the program.
void applyTlsQuery(TConnDef& def, const QUrlQuery& query, const QString& dbTarget)
{
    // Unknown names are refused before anything is read, so a misspelt "tsl=off" stops the run
    // instead of quietly leaving TLS at its default. The comparison is case-sensitive, so
    // "TLS=off" is refused too.
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        if (item.first != QLatin1String("tls") && item.first != QLatin1String("ca"))
            throw CliUsageError{QStringLiteral("Nieznany parametr adresu serwera: %1 (dozwolone: tls, ca)").arg(item.first)};
    // The value is lowercased, so "tls=VERIFY" works. When a parameter is repeated, queryItemValue
    // returns the first one.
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
    // A CA file given with any other mode would have no effect here, so the combination is refused
    // rather than ignored.
    if (!ca.isEmpty() && def.TlsMode() != TTlsMode::VerifyCA)
        throw CliUsageError{QStringLiteral("Plik CA (ca=) podaje się tylko z tls=verify.")};
    if (def.TlsMode() == TTlsMode::VerifyCA) {
        if (ca.isEmpty())
            throw CliUsageError{QStringLiteral("Przy tls=verify podaj plik CA: ca=ŚCIEŻKA.")};
        // The path is made absolute so that the definition does not depend on the working
        // directory.
        def.SetParam(QStringLiteral("TLS_CA"), QFileInfo(ca).absoluteFilePath());
    }
}

// A connection module over a private data folder: the tool never touches the user's own
// connection definitions, and a server password comes only from the environment. A read-only
// session only opens the database: nothing is created, upgraded or written.
struct Session {
    // The connection definitions of this run live here; never in the shared temporary folder.
    TWorkFolder dir{QStringLiteral("kalvero2-cli")};
    // Declared before the module, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the module goes first, then these settings, and the work folder last.
    TBasicConnSettings settings;
    std::unique_ptr<TAnyDacModule> module;

    // Only `db init` makes a new SQLite file; every other command refuses a path that is not there.
    explicit Session(const QString& dbTarget, bool readOnly = false, bool create = false)
    {
        // The module must exist before AddDef runs, because AddDef asks it for a name and adds the
        // definition to its list.
        module = std::make_unique<TAnyDacModule>(dir.path() + QLatin1Char('/'), &settings);
        UseApplicationSchema(*module);
        // Nothing that grows with the database runs on the way in: the full check is `db check`.
        SetIntegrityCheckDeferred(true);
        // The name returned here is all that the open calls get; they find the target through the
        // definition registered under it. If AddDef throws, the constructor ends and nothing has
        // been opened.
        const QString name = AddDef(dbTarget, create);
        // The `create` flag has no effect on the open call in a read-only session. Commands that
        // only report, such as dbCheck and dbList, take this branch.
        if (readOnly)
            module->OpenDatabaseReadOnly(module->MainADConnection(), name);
        else
            module->OpenDatabase(module->MainADConnection(), name, create);
    }
    // A definition for a SQLite path or a server address; returns its name. A SQLite path that
    // is not there is refused unless `create`.
    QString AddDef(const QString& dbTarget, bool create = false)
    {
        // The definition is filled in completely, then named, then registered. Nothing is
        // connected here, which lets dbTransfer register a second database in the same module.
        TConnDef def;
        if (dbTarget.startsWith(QLatin1String("mysql://")) || dbTarget.startsWith(QLatin1String("mariadb://"))) {
            const QUrl url(dbTarget);
            const QString database = url.path().mid(1);
            if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || url.userName().isEmpty())
                throw CliUsageError{QStringLiteral("Nieprawidłowy adres serwera: %1 (mysql://użytkownik@host:port/baza)").arg(dbTarget)};
            def.SetParam(QStringLiteral("DriverID"), QStringLiteral("SrvMariaDbDriver"));
            def.SetParam(QStringLiteral("Server"), url.host());
            // An address without a port gets 3306.
            def.SetParam(QStringLiteral("Port"), QString::number(url.port(3306)));
            def.SetParam(QStringLiteral("Database"), database);
            def.SetParam(QStringLiteral("User_Name"), url.userName());
            // An unset variable gives an empty password. A password written inside the address is
            // not read, since url.password() is not consulted.
            def.SetParam(QStringLiteral("Password"), qEnvironmentVariable("KALVERO_DB_PASSWORD"));
            def.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("utf8"));
            def.SetParam(QStringLiteral("CreateDatabase"), QStringLiteral("0"));
            // Runs last in this branch and may still throw. The definition is not registered yet,
            // so a bad TLS parameter leaves nothing behind in the module.
            applyTlsQuery(def, QUrlQuery(url), dbTarget);
        } else {
            const QFileInfo file(dbTarget);
            // SQLite can create a missing file when it opens one, so without this check a mistyped
            // path could turn into a new empty database.
            if (!create && !file.exists())
                throw KvError(MissingDatabaseMessage(dbTarget));
            def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
            def.SetParam(QStringLiteral("Database"), file.absoluteFilePath());
            def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
            def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
        }
        def.SetParam(QStringLiteral("MonitorBy"), QStringLiteral("Remote"));
        // The name is requested only after the parameters are set, so the module sees the complete
        // definition.
        def.SetName(module->MakeConnDefName(def));
        module->ConnDefs().Add(def);
        return def.Name();
    }
    // The connection belongs to the module, so a reference taken here must not be used after the
    // session ends.
    QSqlDatabase& db() { return module->MainADConnection().Db(); }
};

// The fallback for dbInit when neither a path nor --server is given. The other commands demand an
// explicit database.
QString defaultDatabasePath()
{
    return QDir::homePath() + QStringLiteral("/kalvero2.sqlite");
}

// Makes the database through the Session constructor alone; nothing else is done with the
// connection. Reaching the return means that the open call did not throw.
CliResult dbInit(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--server")}, {});
    // A path and --server exclude each other, so that it is never unclear which database would be
    // created.
    if (args.positional().size() > 1 || (args.has(QStringLiteral("--server")) && !args.positional().isEmpty()))
        throw CliUsageError{QStringLiteral("Podaj jedną bazę: ścieżkę pliku albo --server URL.")};
    const QString dbTarget = args.has(QStringLiteral("--server"))
                             ? args.value(QStringLiteral("--server"))
                             : (args.positional().isEmpty() ? defaultDatabasePath() : args.positional().first());
    // SQLite does not create folders, so the parent of a local file has to exist before the
    // session opens it. A server address has no local folder to prepare.
    if (!args.has(QStringLiteral("--server")))
        QDir().mkpath(QFileInfo(dbTarget).absolutePath());
    Session s(dbTarget, false, true);
    return {QStringLiteral("Baza danych gotowa: %1\n").arg(dbTarget), 0};
}

// Opens the database read-only, so a structure older than the program's is reported and left as it
// is.
CliResult dbCheck(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    Session s(args.positional().first(), true);
    // The answer is "OK" with exit code 0 whenever this call returns, so a failed check can reach
    // the user only as an exception. An old structure version adds a line but is not a failure.
    const TDbCheck check = CheckDatabase(s.db());
    QString out = QStringLiteral("OK: %1 dokumentów\n").arg(check.documents);
    if (check.version < TAppDataUpdater::AppDbVersion)
        out += QStringLiteral("Wersja struktury bazy danych: %1; program zaktualizuje ją do wersji %2 przy otwarciu.\n")
                   .arg(check.version)
                   .arg(TAppDataUpdater::AppDbVersion);
    return {out, 0};
}

// Loads a document file, gives it a provisional number scheme if it needs one, and issues it
// through TDokStore. Loader, numbering and store work with one set of services over the same
// connection, so they have to stay within the session's lifetime.
CliResult dbIssue(const QStringList& argv)
{
    CliArgs args(argv, {}, {QStringLiteral("--legacy")});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj bazę danych i plik dokumentu.")};
    Session s(args.positional().at(0));
    auto services = MakeDokServices(s.db(), s.settings.DbSettings(true), &s.settings.RegMain());
    TNumbering& numbering = *services->Numbering();
    TDokLoader loader(services);
    OpenDocumentFile(loader, args.positional().at(1), args.has(QStringLiteral("--legacy")));
    // Refuses a file whose document is already marked as issued, before any numbering or storing
    // is done, so it does not get a second number.
    if (loader.Dok()->Wystawiony())
        throw KvError(QStringLiteral("Dokument był już wystawiony (ID %1).").arg(loader.Dok()->ID()));
    // A document from a file gets its provisional scheme as it would in the window.
    if (loader.Dok()->NumerId < 0 && !loader.Dok()->ManualNum)
        numbering.ProvisionalNumber(*loader.Dok(), -1, loader.Dok()->DataWyst());
    TDokStore store(s.db(), numbering, *services, 1);
    store.SetRememberIn(s.settings.DbSettings(true), &s.settings.RegMain());
    QString refusal;
    // Stands in for the window's message boxes. The first callback keeps the last message for the
    // error below; the second answers yes to every question, because nobody is there to be asked.
    TIssueUi ui{[&](const QString& m) { refusal = m; }, [](const QString&) { return true; }};
    const TIssueResult r = store.Issue(loader, ui);
    // Any result other than Issued becomes an error. The text captured by the callback is
    // preferred, and the general sentence is used only when no message came.
    if (r != TIssueResult::Issued)
        throw KvError(refusal.isEmpty() ? QStringLiteral("Dokument nie został wystawiony.") : refusal);
    return {loader.Dok()->Numer() + QLatin1Char('\n'), 0};
}

// Reads an ISO date. A missing option gives an invalid QDate, which callers have to treat as "not
// given"; an option that is present but unreadable, such as 2024-02-30, is a usage error.
QDate dateOption(const CliArgs& args, const QString& option)
{
    if (!args.has(option))
        return {};
    const QDate d = QDate::fromString(args.value(option), Qt::ISODate);
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("Nieprawidłowa data w opcji %1: %2 (RRRR-MM-DD).").arg(option, args.value(option))};
    return d;
}

// Reads a whole number not below `minimum`. The fallback is returned unchecked, so it may lie
// outside the range asked of the user. toInt also fails on text too large for an int, which gives
// the same error as letters.
int intOption(const CliArgs& args, const QString& option, int fallback, int minimum)
{
    if (!args.has(option))
        return fallback;
    bool ok = false;
    const int n = args.value(option).toInt(&ok);
    if (!ok || n < minimum)
        throw CliUsageError{QStringLiteral("Nieprawidłowa liczba w opcji %1: %2").arg(option, args.value(option))};
    return n;
}

// Prints the filtered documents as a JSON array. All options are read before the session is
// opened, so a bad one is reported without touching the database.
CliResult dbList(const QStringList& argv)
{
    CliArgs args(argv,
                 {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--type"), QStringLiteral("--state"),
                  QStringLiteral("--text"), QStringLiteral("--sort"), QStringLiteral("--offset"), QStringLiteral("--limit"),
                  QStringLiteral("--customer")},
                 {QStringLiteral("--desc")});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    TDokFilter filter;
    filter.from = dateOption(args, QStringLiteral("--from"));
    filter.to = dateOption(args, QStringLiteral("--to"));
    // The filter field is set only when the option is present. Zero is an accepted value, so it
    // could not also stand for "no filter"; the same holds for --customer.
    if (args.has(QStringLiteral("--type")))
        filter.type = intOption(args, QStringLiteral("--type"), 0, 0);
    if (args.has(QStringLiteral("--customer")))
        filter.customerId = intOption(args, QStringLiteral("--customer"), 0, 0);
    // An empty value matches none of the names and leaves the filter's own default state. The
    // names are compared exactly, so "Paid" is refused.
    const QString state = args.value(QStringLiteral("--state"));
    if (state == QLatin1String("paid"))
        filter.state = TPayState::Paid;
    else if (state == QLatin1String("unpaid"))
        filter.state = TPayState::Unpaid;
    else if (state == QLatin1String("overdue"))
        filter.state = TPayState::Overdue;
    else if (!state.isEmpty())
        throw CliUsageError{QStringLiteral("Nieprawidłowy stan płatności: %1 (paid, unpaid lub overdue).").arg(state)};
    filter.text = args.value(QStringLiteral("--text"));
    // One date is taken for the whole run and used again for overdue_days, so the filter and the
    // printed days agree even if midnight passes in between.
    filter.today = QDate::currentDate();
    TDokSort sort = TDokSort::Id;
    if (args.has(QStringLiteral("--sort"))) {
        // An unknown name gives no value, and the error then lists the accepted names, taken from
        // DokSortNames so that the text need not be kept up to date here.
        const std::optional<TDokSort> s = DokSortFromName(args.value(QStringLiteral("--sort")));
        if (!s)
            throw CliUsageError{QStringLiteral("Nieznany porządek: %1 (%2).")
                                    .arg(args.value(QStringLiteral("--sort")), DokSortNames().join(QStringLiteral(", ")))};
        sort = *s;
    }
    const int offset = intOption(args, QStringLiteral("--offset"), 0, 0);
    // Without --limit the largest int is used, which the calculation of `end` below has to allow
    // for.
    const int limit = intOption(args, QStringLiteral("--limit"), std::numeric_limits<int>::max(), 0);
    Session s(args.positional().first(), true);
    TDokListQuery query(s.db(), filter, sort, args.has(QStringLiteral("--desc")));
    auto date = [](const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); };
    // A missing amount becomes an empty string, so it stays distinct from a real zero. The decimal
    // separator is fixed as a dot, whatever the system locale.
    auto money = [](const std::optional<Money>& m) { return m ? m->toString(2, QLatin1Char('.')) : QString(); };
    auto optInt = [](const std::optional<int>& v) { return v ? QString::number(*v) : QString(); };
    JsonWriter w;
    w.beginArray();
    const int count = query.Count();
    // Compares by subtraction, because offset + limit would overflow with the default limit. With
    // 100 documents, offset 5 and limit 20, 20 is not above 95, so end is 25. With offset 150 the
    // difference is negative, end becomes 100 and the loop does not run, giving an empty array.
    const int end = limit > count - offset ? count : offset + limit;
    constexpr int kPage = 500;
    // Rows are fetched in pages so that a large database is not asked for in one go. For 1200
    // documents and offset 100 the pages start at 100, 600 and 1100, and the last asks for only
    // 100 rows.
    for (int at = offset; at < end; at += kPage) {
        for (const TDokRow& r : query.Rows(at, std::min(kPage, end - at))) {
            w.beginObject();
            // id and type are written raw, as JSON numbers. The other fields go out as strings,
            // including amounts and the customer's ID, so that a missing value can be an empty
            // string.
            w.key(QStringLiteral("id")).raw(QString::number(r.id));
            w.key(QStringLiteral("type")).raw(QString::number(r.type));
            w.field(QStringLiteral("type_name"), DokTypName(r.type));
            w.field(QStringLiteral("number"), r.numer);
            w.field(QStringLiteral("issued"), date(r.datawyst));
            w.field(QStringLiteral("sold"), date(r.datasprz));
            w.field(QStringLiteral("delivered"), date(r.dataDost));
            w.field(QStringLiteral("due"), date(r.termin));
            w.field(QStringLiteral("currency"), r.waluta);
            w.field(QStringLiteral("amount"), money(r.dozaplaty));
            w.field(QStringLiteral("left"), money(r.pozdozapl));
            w.field(QStringLiteral("currency_b"), r.walutaB);
            w.field(QStringLiteral("amount_b"), money(r.dozaplatyB));
            w.field(QStringLiteral("left_b"), money(r.pozdozaplB));
            w.field(QStringLiteral("language"), DokLanguageCaption(r.jezyk));
            w.field(QStringLiteral("customer"), optInt(r.kontrId));
            w.field(QStringLiteral("customer_name"), r.kontrNazwa);
            w.field(QStringLiteral("customer_symbol"), r.kontrSymbol);
            w.field(QStringLiteral("customer_nip"), r.kontrNip);
            w.field(QStringLiteral("guid"), r.guid);
            const int late = OverdueDays(r.termin, r.pozdozapl, filter.today);
            // Zero or fewer days are written as an empty string, so a non-empty field by itself
            // means that the document is late.
            w.field(QStringLiteral("overdue_days"), late > 0 ? QString::number(late) : QString());
            w.endObject();
        }
    }
    w.endArray();
    return {w.text() + QLatin1Char('\n'), 0};
}


// --- db settings ---

QString typeName(TDataType t)
{
    // These names go into the "type" field of the JSON, so scripts may depend on them; changing
    // one changes the output format. stEmpty leaves the switch and shares the final return.
    switch (t) {
    case stString: return QStringLiteral("text");
    case stInteger: return QStringLiteral("int");
    case stCurrency: return QStringLiteral("currency");
    case stDouble: return QStringLiteral("double");
    case stBool: return QStringLiteral("bool");
    case stBinary: return QStringLiteral("binary");
    case stDateTime: return QStringLiteral("datetime");
    case stEmpty: break;
    }
    return QStringLiteral("empty");
}

// The wording for people, used in the error of parseSettingValue, unlike typeName, whose result
// goes into the JSON.
QString typeDescription(TDataType t)
{
    switch (t) {
    case stString: return QStringLiteral("tekst");
    case stInteger: return QStringLiteral("liczba całkowita");
    case stCurrency: return QStringLiteral("kwota");
    case stDouble: return QStringLiteral("liczba");
    case stBool: return QStringLiteral("tak/nie (true/false, 1/0)");
    case stBinary: return QStringLiteral("dane binarne zapisane szesnastkowo");
    case stDateTime: return QStringLiteral("data RRRR-MM-DD lub data i czas RRRR-MM-DDTGG:MM:SS");
    case stEmpty: break;
    }
    return QStringLiteral("wartość");
}

// The name as the catalogue spells it and its type; stEmpty for a name whose type only its
// stored value tells (remembered window state). Answers of the confirmation boxes have a fixed
// type by their prefix.
std::optional<std::pair<QString, TDataType>> catalogueEntry(const QString& name)
{
    if (const TSettingDef* d = FindSetting(TSettingStore::DbMain, name))
        return std::make_pair(d->Name, d->Type);
    // The prefix is 7 characters long, so the size test refuses a bare "DLG_SA_" with nothing
    // after it. The name is returned as typed, since the catalogue has no spelling for it.
    if (name.startsWith(QLatin1String("DLG_SA_"), Qt::CaseInsensitive) && name.size() > 7)
        return std::make_pair(name, stBool);
    if (name.startsWith(QLatin1String("ANSWER_"), Qt::CaseInsensitive) && name.size() > 7)
        return std::make_pair(name, stInteger);
    // No entry is not yet an error: the read path of dbSettings still looks among the stored
    // values, while the write path refuses the name.
    return std::nullopt;
}

// The text of a value in the type the setting has; raises the Polish error on anything else.
TData parseSettingValue(const QString& name, TDataType type, const QString& text)
{
    TData d(name);
    const QString t = text.trimmed();
    // Builds the error and leaves the throw to each case. It quotes the original text, not the
    // trimmed one, so that the user sees exactly what was given.
    auto bad = [&] {
        return KvError(QStringLiteral("Nieprawidłowa wartość ustawienia %1: \"%2\" (oczekiwano: %3).")
                           .arg(name, text, typeDescription(type)));
    };
    bool ok = false;
    switch (type) {
    case stString:
        // Text is stored untrimmed, because leading and trailing spaces may be part of the value.
        // The other types work on the trimmed copy.
        d.SetString(text);
        return d;
    case stInteger: {
        const qint32 v = t.toInt(&ok);
        if (!ok)
            throw bad();
        d.SetInteger(v);
        return d;
    }
    case stDouble: {
        const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw bad();
        d.SetDouble(v);
        return d;
    }
    case stCurrency: {
        const Money v = Money::fromString(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        if (!ok)
            throw bad();
        d.SetCurrency(v);
        return d;
    }
    case stBool: {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("tak"))
            d.SetBoolean(true);
        else if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("nie"))
            d.SetBoolean(false);
        else
            throw bad();
        return d;
    }
    case stDateTime: {
        QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid()) {
            // A date without a time is accepted as midnight of that day, so "2024-03-05" is stored
            // as 2024-03-05T00:00:00.
            const QDate date = QDate::fromString(t, Qt::ISODate);
            if (date.isValid())
                dt = QDateTime(date, QTime(0, 0));
        }
        if (!dt.isValid())
            throw bad();
        d.SetDateTime(dt);
        return d;
    }
    case stBinary:
        // A failed hexadecimal conversion is turned into the same error as for the other types, so
        // the message names the setting and the expected form.
        try {
            d.SetBinary(StrToBinary(t));
        } catch (const KvError&) {
            throw bad();
        }
        return d;
    // A value cannot be parsed without a type. dbSettings therefore replaces stEmpty with the type
    // of the stored value before calling this.
    case stEmpty:
        break;
    }
    throw bad();
}

// Writes one setting as a JSON object. `item` may be null for a known setting that the list does
// not hold; its value is then null and its type comes from the `type` argument.
void writeSetting(JsonWriter& w, const TData* item, const QString& name, TDataType type, bool secret)
{
    w.beginObject();
    w.field(QStringLiteral("name"), name);
    // The type of an existing value wins over the catalogue's, because the switch below also
    // formats the value by its own type.
    w.field(QStringLiteral("type"), typeName(item && !item->IsEmpty() ? item->SType() : type));
    w.key(QStringLiteral("value"));
    if (secret || !item || item->IsEmpty()) {
        // A password never leaves the secret store.
        w.raw(QStringLiteral("null"));
    } else {
        switch (item->SType()) {
        case stInteger: w.raw(QString::number(item->GetAsInteger())); break;
        // Fifteen significant digits keep 0.1 printed as 0.1 instead of exposing its binary
        // rounding.
        case stDouble: w.raw(QString::number(item->GetAsDouble(), 'g', 15)); break;
        case stCurrency: w.raw(item->GetAsCurrency().toString(4, QLatin1Char('.'))); break;
        case stBool: w.raw(item->GetAsBoolean() ? QStringLiteral("true") : QStringLiteral("false")); break;
        case stDateTime: w.string(item->GetAsQDateTime().toString(Qt::ISODate)); break;
        case stBinary: w.string(BinaryToStr(item->SData())); break;
        default: w.string(item->GetAsString()); break;
        }
    }
    // For a secret the caller learns only whether it has a value: "set" is true when the item
    // exists and is not empty.
    if (secret) {
        w.key(QStringLiteral("secret")).raw(QStringLiteral("true"));
        w.key(QStringLiteral("set")).raw(item && !item->IsEmpty() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    w.endObject();
}

// Lists, reads or sets the database settings through the program's settings list: the
// catalogue's defaults under the stored rows, passwords in the user's secret store. Every value
// is checked before anything is stored, and all of them are stored in one transaction.
CliResult dbSettings(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    if (args.positional().isEmpty())
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    const QStringList names = args.positional().mid(1);
    qsizetype sets = 0;
    for (const QString& n : names)
        if (n.contains(QLatin1Char('=')))
            ++sets;
    // Reading and writing cannot be mixed in one call. For "A B=1" sets is 1 and there are 2
    // names, so it is refused; with no names at all sets is 0 and everything is listed.
    if (sets > 0 && sets < names.size())
        throw CliUsageError{QStringLiteral("Podaj same nazwy (odczyt) albo same pary NAZWA=WARTOŚĆ (zapis).")};

    // Parse what can be parsed before the database is opened.
    struct Assignment {
        QString name;
        QString value;
    };
    QList<Assignment> assignments;
    for (const QString& n : names) {
        if (!n.contains(QLatin1Char('=')))
            continue;
        // Only the first equals sign separates, so "X=a=b" sets X to "a=b". A sign at position 0
        // means that the name is missing.
        const qsizetype eq = n.indexOf(QLatin1Char('='));
        if (eq == 0)
            throw CliUsageError{QStringLiteral("Brak nazwy ustawienia: %1").arg(n)};
        // The name is trimmed but the value is not; parseSettingValue decides by type whether
        // spaces matter.
        assignments.append({n.left(eq).trimmed(), n.mid(eq + 1)});
    }

    Session s(args.positional().first());
    TSecretStore secrets;
    TDBSettings list(s.db(), QStringLiteral("settings"));
    // The secret names are given to the list before Load, so it knows them when the values are
    // read.
    list.SetSecrets(&secrets, TDBSettings::SecretScope(s.db()), SecretSettingNames());
    ApplyCatalogueDefaults(list, TSettingStore::DbMain, TSettingLayer::Base);
    // Default program settings, kept in the session's private folder, stand in for the user's own
    // file, so the defaults derived from them do not depend on that user's configuration.
    TSettings program(s.dir.filePath(QStringLiteral("program.ini")));
    program.ResetToDefaults();
    DefineApplicationDbDefaults(list, program, 0);
    list.Load();
    // Reading writes nothing, not even the defaults (the list would save them when freed).
    list.NeedSave();

    // Used for reading only. The catalogue is asked first, then the loaded list, so a stored
    // setting that the catalogue does not know can still be read by its exact stored name.
    auto resolve = [&](const QString& name) {
        if (auto e = catalogueEntry(name))
            return *e;
        if (const TData* d = list.Find(name))
            return std::make_pair(d->SName(), stEmpty);
        throw KvError(QStringLiteral("Nieznane ustawienie: %1").arg(name));
    };

    JsonWriter w;
    if (assignments.isEmpty()) {
        if (names.isEmpty()) {
            w.beginArray();
            for (int i = 0; i < list.Count(); ++i) {
                const TData* d = list.Item(i);
                const auto e = catalogueEntry(d->SName());
                writeSetting(w, d, d->SName(), e ? e->second : d->SType(), list.IsSecret(d->SName()));
            }
            w.endArray();
        } else {
            // One name gives a bare object and several give an array, so a script reading a single
            // setting need not unpack a list.
            if (names.size() > 1)
                w.beginArray();
            for (const QString& n : names) {
                const auto [name, type] = resolve(n);
                writeSetting(w, list.Find(name), name, type, list.IsSecret(name));
            }
            if (names.size() > 1)
                w.endArray();
        }
        return {w.text() + QLatin1Char('\n'), 0};
    }

    // Every value is parsed first: one bad value stores nothing.
    QList<TData> values;
    for (const Assignment& a : assignments) {
        const auto e = catalogueEntry(a.name);
        if (!e)
            throw KvError(QStringLiteral("Nieznane ustawienie: %1").arg(a.name));
        // A copy, since `type` may be replaced below by that of the stored value.
        auto [name, type] = *e;
        if (type == stEmpty) {
            const TData* stored = list.Find(name);
            if (!stored || stored->IsEmpty())
                throw KvError(QStringLiteral("Ustawienie %1 nie ma jeszcze zapisanej wartości, więc jego typ jest nieznany.")
                                  .arg(name));
            // The existing value fixes the type, so a new value cannot change the kind of data
            // that a window expects to find.
            type = stored->SType();
        }
        QString text = a.value;
        if (list.IsSecret(name)) {
            // A password on the command line would be visible to every user of the machine.
            if (text != QLatin1String("-"))
                throw KvError(QStringLiteral("Hasła %1 nie podaje się w wierszu poleceń: użyj %1=- i wpisz je na "
                                             "standardowe wejście.")
                                  .arg(name));
            QTextStream in(stdin);
            text = in.readLine();
        }
        // Values are collected as parsed data and the list is not touched yet, so an error in a
        // later assignment leaves the earlier ones unstored.
        values.append(parseSettingValue(name, type, text));
    }
    // Only the named values are written; defaults this database never stored stay unwritten.
    for (int i = 0; i < list.Count(); ++i)
        list.Item(i)->SetChanged(false);
    // Comes after the loop that clears the change marks; in the opposite order these new values
    // would lose theirs and Save would pass them over.
    for (const TData& v : values)
        list.AddItemIfDoesntExists(v.SName())->SetData(v.SType(), v.SData());
    list.Save();
    w.beginArray();
    // The answer is read back from the list, in the order of the assignments. A secret shows only
    // that it is set.
    for (const TData& v : values)
        writeSetting(w, list.Find(v.SName()), v.SName(), v.SType(), list.IsSecret(v.SName()));
    w.endArray();
    return {w.text() + QLatin1Char('\n'), 0};
}

// Records one payment for a document and prints what is left to pay.
CliResult dbPay(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--date"), QStringLiteral("--currency"), QStringLiteral("--form"),
                        QStringLiteral("--comment")},
                 {QStringLiteral("--unconfirmed")});
    if (args.positional().size() != 3)
        throw CliUsageError{QStringLiteral("Podaj bazę danych, ID dokumentu i kwotę.")};
    bool ok = false;
    const int dokId = args.positional().at(1).toInt(&ok);
    // Document IDs start at 1 here, so zero and negative numbers are refused before the database
    // is opened.
    if (!ok || dokId < 1)
        throw CliUsageError{QStringLiteral("Nieprawidłowe ID dokumentu: %1").arg(args.positional().at(1))};
    QString amountText = args.positional().at(2);
    // A decimal comma is accepted: "12,50" is read as 12.50. The error below quotes the argument
    // as it was typed.
    amountText.replace(QLatin1Char(','), QLatin1Char('.'));
    const Money amount = Money::fromString(amountText, &ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("Nieprawidłowa kwota: %1").arg(args.positional().at(2))};
    const QDate when = args.has(QStringLiteral("--date")) ? dateOption(args, QStringLiteral("--date")) : QDate::currentDate();
    Session s(args.positional().at(0));
    // Loaded first for two reasons: a missing document is reported by its ID, and its currency is
    // the default for the payment.
    const std::optional<TDokAmounts> dok = LoadDokAmounts(s.db(), dokId);
    if (!dok)
        throw KvError(QStringLiteral("Nie ma takiego dokumentu w bazie danych (ID %1).").arg(dokId));
    TNewPayment p;
    p.dokId = dokId;
    p.amount = amount;
    p.currency = args.value(QStringLiteral("--currency"), dok->waluta);
    p.date = when;
    p.comments = args.value(QStringLiteral("--comment"));
    p.confirmed = !args.has(QStringLiteral("--unconfirmed"));
    // Without --form the payment takes the form of the document's own payments, else the first form.
    p.form = args.value(QStringLiteral("--form"));
    if (p.form.isEmpty()) {
        const QList<TPayment> existing = LoadPayments(s.db(), dokId);
        // The `else if` declares `forms` in its own condition, so the list of forms is queried
        // only when the document has no payments. If both are empty, p.form stays empty and goes
        // to AddPayment like that.
        if (!existing.isEmpty())
            p.form = existing.first().form;
        else if (const QStringList forms = PaymentFormTexts(s.db()); !forms.isEmpty())
            p.form = forms.first();
    }
    // The last argument tells AddPayment whether the form was given by the user or chosen above.
    AddPayment(s.db(), p, 1, args.has(QStringLiteral("--form")));
    // The amounts are loaded again because `dok` holds the state from before the payment.
    const std::optional<TDokAmounts> after = LoadDokAmounts(s.db(), dokId);
    QString out = after->pozdozapl.value_or(Money()).toString(2, QLatin1Char('.'));
    // A document with a second currency prints both remainders with their codes, for example
    // "10.00 EUR 43.00 PLN"; otherwise the number stands alone, without a currency.
    if (!after->walutaB.isEmpty())
        out += QLatin1Char(' ') + after->waluta + QLatin1Char(' ') +
               after->pozdozaplB.value_or(Money()).toString(2, QLatin1Char('.')) + QLatin1Char(' ') + after->walutaB;
    return {out + QLatin1Char('\n'), 0};
}

// Has to accept the same prefixes as AddDef. If the two differed, a server address would be
// treated here as a file path, or the reverse. The match is case-sensitive.
bool isServerTarget(const QString& dbTarget)
{
    return dbTarget.startsWith(QLatin1String("mysql://")) || dbTarget.startsWith(QLatin1String("mariadb://"));
}

void requireExisting(const QString& dbTarget)
{
    // A server address passes without a check, since only connecting can tell whether its database
    // is there.
    if (!isServerTarget(dbTarget) && !QFileInfo::exists(dbTarget))
        throw KvError(QStringLiteral("Nie ma takiej bazy danych: %1").arg(dbTarget));
}

// A backup as the program makes it: a SQLite copy in "kopie_zap" beside the file, a server dump
// packed into a ZIP in the per-user "kopie_zap_sql" folder (or --folder).
CliResult dbBackup(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--folder")}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    const QString target = args.positional().first();
    requireExisting(target);
    Session s(target);
    // The folder is handed over with a trailing slash, which absolutePath does not supply. A
    // relative --folder is resolved against the working directory.
    s.module->FSQLBackupFolder = args.has(QStringLiteral("--folder"))
                                     ? QDir(args.value(QStringLiteral("--folder"))).absolutePath() + QLatin1Char('/')
                                     : TPathTool::Instance().LocalAppDataPath + QStringLiteral("kopie_zap_sql/");
    s.module->FPackServerBackups = true;
    // The file name comes by reference, so replacing it makes the ZIP the file to be reported. The
    // copy of a SQLite database has a different base ID and stays unpacked.
    s.module->FOnBackupMade = [](const QString& baseId, QString& file) {
        if (baseId == QLatin1String("MySQL"))
            file = PackBackupFile(file);
    };
    QStringList failures;
    // Errors arrive as console messages, not as exceptions, so they are collected for the text
    // below. Both callbacks must be set before MakeBackup runs.
    s.module->FOnConsolePut = [&failures](const QString& text, TConsoleKind kind) {
        if (kind == ckError)
            failures << text;
    };
    const QString file = s.module->MakeBackup(s.module->MainADConnection());
    // An empty name is how MakeBackup reports failure.
    if (file.isEmpty())
        throw KvError(QStringLiteral("Utworzenie kopii zapasowej nie powiodło się. Treść błędu:\r\n") +
                      failures.join(QLatin1Char('\n')));
    // Reached only after a successful backup, since a failure has already thrown. DbSettings may
    // return no list, hence the test.
    if (TVariableList* list = s.settings.DbSettings(true))
        list->Save();
    return {file + QLatin1Char('\n'), 0};
}

CliResult dbRestore(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj bazę danych i plik kopii zapasowej.")};
    const QString target = args.positional().at(0);
    const QString file = QFileInfo(args.positional().at(1)).absoluteFilePath();
    // Checked before the session is opened, so a wrong backup path leaves the target database
    // unopened. isFile also refuses a folder.
    if (!QFileInfo(file).isFile())
        throw KvError(QStringLiteral("Plik kopii zapasowej nie istnieje: ") + file);
    if (!isServerTarget(target))
        QDir().mkpath(QFileInfo(target).absolutePath());
    Session s(target);
    s.module->RestoreBackupFile(file);
    return {QStringLiteral("Przywrócono stan bazy danych z kopii zapasowej. Szczegóły kopii zapasowej: \r\n%1\n").arg(file), 0};
}

CliResult dbTransfer(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    if (args.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj bazę źródłową i bazę docelową.")};
    const QString source = args.positional().at(0);
    const QString target = args.positional().at(1);
    // Only the source has to exist. The target may be a new file, for which just the parent folder
    // is prepared below.
    requireExisting(source);
    if (!isServerTarget(target))
        QDir().mkpath(QFileInfo(target).absolutePath());
    Session s(source);
    // Registers the target in the module that already has the source open, because ReplicateDb
    // finds it by name. Passing true lifts the check that the file exists; nothing is opened by
    // this call.
    const QString targetName = s.AddDef(target, true);
    s.module->ReplicateDb(targetName);
    return {QStringLiteral("Replikacja bazy danych zakończona powodzeniem.\n"), 0};
}

CliResult dbCompact(const QStringList& argv)
{
    CliArgs args(argv, {}, {});
    if (args.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj bazę danych.")};
    const QString target = args.positional().first();
    // Refused before the file checks, because the sizes compared below exist only for a local
    // file.
    if (isServerTarget(target))
        throw KvError(QStringLiteral("Kompaktowanie dotyczy tylko lokalnej bazy SQLite."));
    requireExisting(target);
    const qint64 before = QFileInfo(target).size();
    {
        // The inner block closes the session before the file is measured again, so the second size
        // is that of the file after the connection has let go of it.
        Session s(target);
        VacuumSqlite(s.db());
    }
    return {QStringLiteral("Baza danych została skompaktowana: %1 B → %2 B\n").arg(before).arg(QFileInfo(target).size()), 0};
}

} // namespace

// Takes the subcommand from the first argument and passes the rest on, so each command sees only
// its own arguments. Names are matched exactly; a new command has to be added both to the chain
// below and to the list in the message for an empty call.
CliResult DbCommand(const QStringList& argv)
{
    if (argv.isEmpty())
        throw CliUsageError{QStringLiteral("Podaj polecenie bazy danych: init, check, issue, list, pay, settings, backup, restore, transfer, compact.")};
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
    if (sub == QLatin1String("settings"))
        return dbSettings(rest);
    if (sub == QLatin1String("pay"))
        return dbPay(rest);
    if (sub == QLatin1String("backup"))
        return dbBackup(rest);
    if (sub == QLatin1String("restore"))
        return dbRestore(rest);
    if (sub == QLatin1String("transfer"))
        return dbTransfer(rest);
    if (sub == QLatin1String("compact"))
        return dbCompact(rest);
    throw CliUsageError{QStringLiteral("Nieznane polecenie bazy danych: %1").arg(sub)};
}

// Runs `body` on an opened database for callers outside this unit. The session is writable and the
// database must already exist. Both references are valid only during the call, so `body` must not
// keep them or return a result that still depends on the connection.
CliResult WithDatabase(const QString& dbTarget, const std::function<CliResult(QSqlDatabase&, TBasicConnSettings&)>& body)
{
    Session s(dbTarget);
    return body(s.db(), s.settings);
}
