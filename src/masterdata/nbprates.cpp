/*
 * Finds a currency's mid rate for the last working day before a date, from the cache table or else
 * over HTTP. fetch() checks the code and the cache, then attempt() asks for one day and calls
 * itself with an earlier one while the service answers 404. A rate found is stored under the date
 * first asked for, not the day of its table, so the same question hits the cache next time.
 * Refused codes and cache hits call the callback before fetch() returns; answers from the service
 * arrive later through the event loop.
 */
#include "masterdata/nbprates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>

#include "document/kverror.h"
#include "storage/sqlquery.h"

namespace {

const QString kFailure = QStringLiteral("Nie można pobrać kursu waluty z serwera NBP.");

// The cache key and the request address both use this form; changing it would make rows already
// stored unfindable.
QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Called before each read and write of the cache, which IF NOT EXISTS allows. The key holds the
// date asked for, so questions for a Saturday and the following Monday take two rows even when
// both lead to Friday's table.
void ensureCacheTable(QSqlDatabase& db)
{
    ExecSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS kurs_nbp ("
                               "waluta VARCHAR(3) NOT NULL, data_zad VARCHAR(10) NOT NULL, "
                               "kurs BIGINT NOT NULL, tabela VARCHAR(30) NOT NULL, data_tab VARCHAR(10) NOT NULL, "
                               "PRIMARY KEY (waluta, data_zad))"),
            QStringLiteral("Nie można utworzyć tabeli kursów walut."));
}

} // namespace

bool IsCurrencyCode(const QString& code)
{
    // Case is not folded: "eur" is refused, not looked up as EUR.
    static const QRegularExpression re(QStringLiteral("^[A-Z]{3}$"));
    return re.match(code).hasMatch();
}

std::optional<TKursNbp> FindCachedRate(QSqlDatabase& db, const QString& code, const QDate& asked)
{
    if (!IsCurrencyCode(code))
        return std::nullopt;
    ensureCacheTable(db);
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT kurs, tabela, data_tab FROM kurs_nbp WHERE waluta = ? AND data_zad = ?"),
                            {code, dayText(asked)});
    if (!q.next())
        return std::nullopt;
    // The column holds Money's raw integer, so a rate returns from the cache without passing
    // through floating point.
    TKursNbp r{Money::fromRaw(q.value(0).toLongLong()), q.value(1).toString(),
               QDate::fromString(q.value(2).toString(), QStringLiteral("yyyy-MM-dd"))};
    // A row with no positive rate or an unreadable day counts as a miss; fetch() then asks the
    // service, and StoreCachedRate replaces the row.
    if (r.Kurs.raw() <= 0 || !r.DataTabeli.isValid())
        return std::nullopt;
    return r;
}

void StoreCachedRate(QSqlDatabase& db, const QString& code, const QDate& asked, const TKursNbp& rate)
{
    if (!IsCurrencyCode(code))
        return;
    ensureCacheTable(db);
    // The old row goes first, because inserting a pair that is already there would violate the
    // primary key.
    ExecBound(db, QStringLiteral("DELETE FROM kurs_nbp WHERE waluta = ? AND data_zad = ?"), {code, dayText(asked)});
    ExecBound(db, QStringLiteral("INSERT INTO kurs_nbp (waluta, data_zad, kurs, tabela, data_tab) VALUES (?, ?, ?, ?, ?)"),
              {code, dayText(asked), QVariant::fromValue<qlonglong>(rate.Kurs.raw()), rate.Tabela, dayText(rate.DataTabeli)});
}

std::optional<TKursNbp> ParseNbpRate(const QByteArray& json)
{
    // Malformed JSON gives a null document, whose object and "rates" array are empty, so it ends
    // at the same check as an answer without rates.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    const QJsonArray rates = doc.object().value(QStringLiteral("rates")).toArray();
    if (rates.isEmpty())
        return std::nullopt;
    const QJsonObject r = rates.first().toObject();
    const QJsonValue mid = r.value(QStringLiteral("mid"));
    // A missing or textual "mid" would convert to 0, so its type is tested before the value is
    // used.
    if (!mid.isDouble())
        return std::nullopt;
    TKursNbp k;
    k.Kurs = Money::fromReal(static_cast<long double>(mid.toDouble()));
    k.Tabela = r.value(QStringLiteral("no")).toString();
    k.DataTabeli = QDate::fromString(r.value(QStringLiteral("effectiveDate")).toString(), QStringLiteral("yyyy-MM-dd"));
    if (k.Kurs.raw() <= 0 || !k.DataTabeli.isValid())
        return std::nullopt;
    return k;
}

// CheckServiceBase throws from the initializer list, so no object exists with a refused address.
// It also strips trailing slashes, which lets rateUrl() append a path that starts with one.
TNbpRates::TNbpRates(const QString& base, QObject* parent)
    : QObject(parent), m_base(CheckServiceBase(base, QStringLiteral("kursów walut NBP")))
{
}

QUrl TNbpRates::rateUrl(const QString& code, const QDate& day) const
{
    QUrl url = m_base;
    url.setPath(m_base.path() + QStringLiteral("/api/exchangerates/rates/a/") + code + QLatin1Char('/') + dayText(day) +
                QLatin1Char('/'));
    url.setQuery(QStringLiteral("format=json"));
    return url;
}

void TNbpRates::fetch(const QString& code, const QDate& date, Done done)
{
    // Today's date is settled here once, so the cache lookup, the requests and the stored row
    // agree even if midnight passes meanwhile.
    const QDate asked = date.isValid() ? date : QDate::currentDate();
    // The złoty is refused as well: the bank quotes its rates in it, so there is none to ask for.
    if (!IsCurrencyCode(code) || code == QLatin1String("PLN")) {
        TKursResult r;
        r.message = QStringLiteral("Nie mogę pobrać kursu waluty o podanym oznaczeniu.");
        r.detail = code;
        done(r);
        return;
    }
    if (m_cache) {
        try {
            if (auto hit = FindCachedRate(*m_cache, code, asked)) {
                done(TKursResult{hit, false, {}, {}});
                return;
            }
        } catch (const KvError&) {
            // A cache that cannot be read only costs a request.
        }
    }
    // The asked date is passed as the starting day too; attempt() steps back before its first
    // request, so that day itself is not requested.
    attempt(code, asked, asked, MaxAttempts, std::move(done));
}

void TNbpRates::attempt(const QString& code, const QDate& asked, QDate day, int left, Done done)
{
    // Goes back at least one day, then over Sunday (7) and Saturday (6): from Monday it passes
    // both and stops at Friday, from Wednesday it stops at Tuesday.
    day = day.addDays(-1);
    while (day.dayOfWeek() >= 6)
        day = day.addDays(-1);
    const QUrl url = rateUrl(code, day);
    // The lambda is mutable so that `done` can be moved on into the next attempt. Capturing `this`
    // relies on m_client being a member: its connections end when it is destroyed with this
    // object.
    m_client.get(url, [this, code, asked, day, left, url, done = std::move(done)](const THttpReply& reply) mutable {
        TKursResult r;
        if (reply.failed || reply.status >= 500) {
            // A service that is down or too slow: asking for earlier days would not help.
            r.unavailable = true;
            r.message = kFailure + QStringLiteral(" Serwis jest niedostępny: ") +
                        (reply.failed ? reply.error : QStringLiteral("kod odpowiedzi %1").arg(reply.status)) + QLatin1Char('.');
            r.detail = url.toString() + QLatin1Char(' ') + reply.detail;
            done(r);
            return;
        }
        // `left` runs from 7 down to 1, which makes at most seven requests. A 404 on the last one
        // falls through to the general status error below.
        if (reply.status == 404 && left > 1) {
            // No table that day (a holiday): the working day before.
            attempt(code, asked, day, left - 1, std::move(done));
            return;
        }
        if (reply.status != 200) {
            r.message = kFailure + QStringLiteral(" Odpowiedź serwera: kod %1.").arg(reply.status);
            r.detail = url.toString() + QLatin1Char(' ') + QString::fromUtf8(reply.body.left(200));
            done(r);
            return;
        }
        r.rate = ParseNbpRate(reply.body);
        if (!r.rate) {
            r.message = QStringLiteral("Nie mogę pobrać kursu waluty ") + code;
            r.detail = url.toString() + QLatin1Char(' ') + QString::fromUtf8(reply.body.left(200));
            done(r);
            return;
        }
        // A rate asked for a future day may still change when a later table comes out.
        if (m_cache && asked <= QDate::currentDate()) {
            try {
                StoreCachedRate(*m_cache, code, asked, *r.rate);
            } catch (const KvError&) {
                // The rate itself is good; only the next question will ask again.
            }
        }
        done(r);
    });
}

TKursNbp PobierzKurs(TNbpRates& rates, const QString& code, const QDate& date)
{
    TKursResult result;
    // `result` can be captured by reference because the wait lasts until finished() is called. A
    // refused code or a cache hit calls it while fetch() is still running, which WaitForCompletion
    // allows for.
    WaitForCompletion([&](std::function<void()> finished) {
        rates.fetch(code, date, [&result, finished](const TKursResult& r) {
            result = r;
            finished();
        });
    });
    if (!result.rate)
        throw KvError(result.message, result.detail);
    return *result.rate;
}
