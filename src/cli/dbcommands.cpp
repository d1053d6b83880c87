// The database commands of kalvero2-cli: the same connection module, numbering and issuing code
// as the program.
#include <limits>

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
#include "document/doktypes.h"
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
#include "storage/payments.h"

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

QDate dateOption(const CliArgs& args, const QString& option)
{
    if (!args.has(option))
        return {};
    const QDate d = QDate::fromString(args.value(option), Qt::ISODate);
    if (!d.isValid())
        throw CliUsageError{QStringLiteral("Nieprawidłowa data w opcji %1: %2 (RRRR-MM-DD).").arg(option, args.value(option))};
    return d;
}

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
    if (args.has(QStringLiteral("--type")))
        filter.type = intOption(args, QStringLiteral("--type"), 0, 0);
    if (args.has(QStringLiteral("--customer")))
        filter.customerId = intOption(args, QStringLiteral("--customer"), 0, 0);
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
    filter.today = QDate::currentDate();
    TDokSort sort = TDokSort::Id;
    if (args.has(QStringLiteral("--sort"))) {
        const std::optional<TDokSort> s = DokSortFromName(args.value(QStringLiteral("--sort")));
        if (!s)
            throw CliUsageError{QStringLiteral("Nieznany porządek: %1 (%2).")
                                    .arg(args.value(QStringLiteral("--sort")), DokSortNames().join(QStringLiteral(", ")))};
        sort = *s;
    }
    const int offset = intOption(args, QStringLiteral("--offset"), 0, 0);
    const int limit = intOption(args, QStringLiteral("--limit"), std::numeric_limits<int>::max(), 0);
    Session s(args.positional().first(), true);
    TDokListQuery query(s.db(), filter, sort, args.has(QStringLiteral("--desc")));
    auto date = [](const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); };
    auto money = [](const std::optional<Money>& m) { return m ? m->toString(2, QLatin1Char('.')) : QString(); };
    auto optInt = [](const std::optional<int>& v) { return v ? QString::number(*v) : QString(); };
    JsonWriter w;
    w.beginArray();
    const int count = query.Count();
    const int end = limit > count - offset ? count : offset + limit;
    constexpr int kPage = 500;
    for (int at = offset; at < end; at += kPage) {
        for (const TDokRow& r : query.Rows(at, std::min(kPage, end - at))) {
            w.beginObject();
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
            w.field(QStringLiteral("overdue_days"), late > 0 ? QString::number(late) : QString());
            w.endObject();
        }
    }
    w.endArray();
    return {w.text() + QLatin1Char('\n'), 0};
}

CliResult dbPay(const QStringList& argv)
{
    CliArgs args(argv, {QStringLiteral("--date"), QStringLiteral("--currency"), QStringLiteral("--form"),
                        QStringLiteral("--comment")},
                 {QStringLiteral("--unconfirmed")});
    if (args.positional().size() != 3)
        throw CliUsageError{QStringLiteral("Podaj bazę danych, ID dokumentu i kwotę.")};
    bool ok = false;
    const int dokId = args.positional().at(1).toInt(&ok);
    if (!ok || dokId < 1)
        throw CliUsageError{QStringLiteral("Nieprawidłowe ID dokumentu: %1").arg(args.positional().at(1))};
    QString amountText = args.positional().at(2);
    amountText.replace(QLatin1Char(','), QLatin1Char('.'));
    const Money amount = Money::fromString(amountText, &ok);
    if (!ok)
        throw CliUsageError{QStringLiteral("Nieprawidłowa kwota: %1").arg(args.positional().at(2))};
    const QDate when = args.has(QStringLiteral("--date")) ? dateOption(args, QStringLiteral("--date")) : QDate::currentDate();
    Session s(args.positional().at(0));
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
        if (!existing.isEmpty())
            p.form = existing.first().form;
        else if (const QStringList forms = PaymentFormTexts(s.db()); !forms.isEmpty())
            p.form = forms.first();
    }
    AddPayment(s.db(), p, 1, args.has(QStringLiteral("--form")));
    const std::optional<TDokAmounts> after = LoadDokAmounts(s.db(), dokId);
    QString out = after->pozdozapl.value_or(Money()).toString(2, QLatin1Char('.'));
    if (!after->walutaB.isEmpty())
        out += QLatin1Char(' ') + after->waluta + QLatin1Char(' ') +
               after->pozdozaplB.value_or(Money()).toString(2, QLatin1Char('.')) + QLatin1Char(' ') + after->walutaB;
    return {out + QLatin1Char('\n'), 0};
}

} // namespace

CliResult DbCommand(const QStringList& argv)
{
    if (argv.isEmpty())
        throw CliUsageError{QStringLiteral("Podaj polecenie bazy danych: init, check, issue, list, pay.")};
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
    if (sub == QLatin1String("pay"))
        return dbPay(rest);
    throw CliUsageError{QStringLiteral("Nieznane polecenie bazy danych: %1").arg(sub)};
}

CliResult WithDatabase(const QString& dbTarget, const std::function<CliResult(QSqlDatabase&, TBasicConnSettings&)>& body)
{
    Session s(dbTarget);
    return body(s.db(), s.settings);
}
