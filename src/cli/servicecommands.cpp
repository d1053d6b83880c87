// The outside-service commands of kalvero2-cli: the exchange rate, the EU VAT-number check and
// the VAT-payer list,
// over the same code as the program.
#include <QDate>
#include <QDir>
#include <QSslCertificate>

#include "cli/commands.h"
#include "cli/jsonwriter.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "masterdata/nbprates.h"
#include "masterdata/vies.h"
#include "masterdata/whitelist.h"
#include "storage/pathtool.h"
#include "storage/settingscatalogue.h"

namespace {

// Takes the address from --url when it is given and otherwise the built-in Default of the
// catalogue entry; no saved value of that setting is read here. The setting must name an existing
// RegMain entry, because the result of FindSetting is dereferenced at once.
QString serviceBase(const CliArgs& a, const char* setting)
{
    if (a.has(QStringLiteral("--url")))
        return a.value(QStringLiteral("--url"));
    return FindSetting(TSettingStore::RegMain, QString::fromLatin1(setting))->Default.toString();
}

// Leaves the client as it is when --ca is absent. Each command calls this before its first
// request, so the extra certificates are already in place when the connection is made.
void trustExtraCa(const CliArgs& a, TServiceClient& client)
{
    if (!a.has(QStringLiteral("--ca")))
        return;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(a.value(QStringLiteral("--ca")));
    // QSslCertificate::fromPath reports no error of its own: a missing file and a file without a
    // readable certificate both give an empty list, so this is the one place where a wrong --ca
    // shows.
    if (certs.isEmpty())
        throw KvError(QStringLiteral("Nie można odczytać certyfikatu: %1").arg(a.value(QStringLiteral("--ca"))));
    client.setExtraCaCertificates(certs);
}

} // namespace

CliResult RateCommand(const QStringList& args)
{
    const CliArgs a(args, {QStringLiteral("--url"), QStringLiteral("--ca")}, {});
    if (a.positional().size() != 2)
        throw CliUsageError{QStringLiteral("Podaj kod waluty i datę.")};
    const QString code = a.positional().at(0).toUpper();
    const QDate date = QDate::fromString(a.positional().at(1), QStringLiteral("yyyy-MM-dd"));
    // fromString gives an invalid date for another format and for an impossible day such as
    // 2024-02-30, so both stop here, before any request is made.
    if (!date.isValid())
        throw CliUsageError{QStringLiteral("Nieprawidłowa data: %1 (RRRR-MM-DD)").arg(a.positional().at(1))};
    TNbpRates rates(serviceBase(a, "NbpApiUrl"));
    trustExtraCa(a, rates.client());
    const TKursNbp k = PobierzKurs(rates, code, date);
    JsonWriter w;
    // "date" repeats the day that was asked about, while "tableDate" is the day of the table the
    // rate came from, so the two may differ. The rate goes in through raw, as a number with four
    // decimals and not as a quoted string.
    w.beginObject()
        .field(QStringLiteral("code"), code)
        .field(QStringLiteral("date"), date.toString(Qt::ISODate))
        .key(QStringLiteral("rate")).raw(k.Kurs.toString(4))
        .field(QStringLiteral("table"), k.Tabela)
        .field(QStringLiteral("tableDate"), k.DataTabeli.toString(Qt::ISODate))
        .endObject();
    return {w.text() + QLatin1Char('\n'), 0};
}

CliResult ViesCommand(const QStringList& args)
{
    const CliArgs a(args, {QStringLiteral("--url"), QStringLiteral("--ca"), QStringLiteral("--country")}, {});
    if (a.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj numer VAT.")};
    // A number with its own prefix names its country; --country is for numbers without one.
    const QString prefix = VatNumberPrefix(a.positional().first());
    // The fallback runs from --country to the prefix and then to PL. Trimming and upper-casing
    // come last, so " de " given with the option becomes "DE" in the request and in the output.
    const QString country =
        a.value(QStringLiteral("--country"), prefix.isEmpty() ? QStringLiteral("PL") : prefix).trimmed().toUpper();
    TViesClient client(serviceBase(a, "ViesUrl"));
    trustExtraCa(a, client.client());
    const TViesResult r = CheckVatNumber(client, a.positional().first(), country);
    // Only a verdict of the service is a result; a number that could not be asked about is an error.
    if (r.status == TViesStatus::Unavailable || r.status == TViesStatus::NotCheckable)
        throw KvError(r.message, r.detail);
    // Indexed by the enum value, so the order must follow TViesStatus with the two verdicts at 0
    // and 1. The statuses rejected above never get here; a new status needs either a rejection
    // there or a word here.
    static const char* const names[] = {"valid", "invalid"};
    JsonWriter w;
    w.beginObject()
        .field(QStringLiteral("number"), a.positional().first())
        .field(QStringLiteral("country"), country)
        .field(QStringLiteral("result"), QString::fromLatin1(names[static_cast<int>(r.status)]))
        .endObject();
    // A number the service calls invalid is still a successful answer and returns the same 0, so a
    // script has to read "result".
    return {w.text() + QLatin1Char('\n'), 0};
}

// Checks all input first, then asks about the taxpayer, then about the account if one was given.
// The JSON is built only after every answer has arrived, so a refusal never leaves half an object.
CliResult WhiteListCommand(const QStringList& args)
{
    const CliArgs a(args, {QStringLiteral("--url"), QStringLiteral("--ca"), QStringLiteral("--account"), QStringLiteral("--date")}, {});
    if (a.positional().size() != 1)
        throw CliUsageError{QStringLiteral("Podaj numer NIP.")};
    QDate date = QDate::currentDate();
    if (a.has(QStringLiteral("--date"))) {
        date = QDate::fromString(a.value(QStringLiteral("--date")), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            throw KvError(QStringLiteral("Nieprawidłowa data: %1 (RRRR-MM-DD)").arg(a.value(QStringLiteral("--date"))));
    }
    const QString nip = NormaliseWlNip(a.positional().first());
    if (nip.isEmpty())
        throw KvError(QStringLiteral("Numer NIP jest nieprawidłowy (błędna cyfra kontrolna): %1").arg(a.positional().first()));
    // Stays empty only when --account is absent, since a number that cannot be normalised throws
    // below. Later code can therefore read "empty" as "not asked".
    QString account;
    if (a.has(QStringLiteral("--account"))) {
        account = NormaliseWlAccount(a.value(QStringLiteral("--account")));
        if (account.isEmpty())
            throw KvError(QStringLiteral("Numer rachunku musi mieć 26 cyfr: %1").arg(a.value(QStringLiteral("--account"))));
    }
    TWhiteListClient client(serviceBase(a, Stng::WhiteListUrl));
    trustExtraCa(a, client.client());
    // The program's per-day answers are shared with the real service only: another address
    // (a test server) keeps its answers to this run.
    if (!a.has(QStringLiteral("--url"))) {
        // Without a local data directory no cache file is set, and the lookup still goes ahead.
        TPathTool paths;
        if (!paths.LocalAppDataPath.isEmpty())
            client.setCacheFile(QDir(paths.LocalAppDataPath).filePath(QStringLiteral("whitelist_cache.json")));
    }
    // A refusal names the service's code (WL-1xx), which its documentation explains.
    const auto fail = [](const TWlResult& r) {
        return KvError(r.ErrorCode.isEmpty() ? r.Message : r.Message + QStringLiteral(" (") + r.ErrorCode + QLatin1Char(')'),
                       r.Detail);
    };
    const TWlResult s = WlSearch(client, nip, date);
    if (!s.Answered())
        throw fail(s);
    std::optional<TWlResult> c;
    if (!account.isEmpty()) {
        c = WlCheckAccount(client, nip, account, date);
        if (!c->Answered())
            throw fail(*c);
    }
    JsonWriter w;
    w.beginObject()
        .field(QStringLiteral("nip"), nip)
        .field(QStringLiteral("date"), date.toString(Qt::ISODate))
        .field(QStringLiteral("status"), WlStatusName(s.Status));
    w.key(QStringLiteral("name"));
    // The service can answer without a subject; the key is then written as null, so "name" is
    // present in every result.
    if (s.Subject)
        w.string(s.Subject->Name);
    else
        w.raw(QStringLiteral("null"));
    // The account keys appear only when --account was given, and their absence means the account
    // was not checked. Reading AccountAssigned relies on the Answered() test made above.
    if (c) {
        w.key(QStringLiteral("accountAssigned")).raw(*c->AccountAssigned ? QStringLiteral("true") : QStringLiteral("false"));
        w.field(QStringLiteral("account"), account);
    }
    w.field(QStringLiteral("requestId"), s.RequestId).field(QStringLiteral("requestDateTime"), s.RequestDateTime);
    // The account check is a request of its own, so its identifier and time are kept apart from
    // those of the search.
    if (c)
        w.field(QStringLiteral("accountRequestId"), c->RequestId)
            .field(QStringLiteral("accountRequestDateTime"), c->RequestDateTime);
    w.endObject();
    return {w.text() + QLatin1Char('\n'), 0};
}
