/*
 * Looks up Polish taxpayers and their bank accounts in the VAT register and keeps the day's
 * answers, so that a repeated question costs no request. The public calls normalise their input,
 * refuse bad input at once and hand a key and an address to ask(). That tries the memory and the
 * cache file first, then the network. Replies, fresh or cached, go through the same two parsers,
 * which share resultObject() for errors and request data. The cache holds raw reply bodies and not
 * parsed results, and the first letter of a key tells which parser a body needs.
 */
#include "masterdata/whitelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include "document/kverror.h"
#include "document/textutils.h"

namespace {

// The helper unavailable() adds the colon, the cause and the full stop.
const QString kUnavailable = QStringLiteral("Wykaz podatników VAT jest niedostępny");

// One text form serves the query's date, the cache key and the "stored" day. The cache compares
// these as text, so a change of format makes existing file entries miss.
QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Digits of a number written with spaces, dashes and an optional "PL" in front; empty when
// anything else is in it.
QString digitsOf(const QString& text)
{
    // Upper case first, so "pl" is recognised too. "PL 123-456-32-18" gives "1234563218", while
    // "123/456" gives an empty string, which both callers reject by its length.
    QString s = text.trimmed().toUpper();
    if (s.startsWith(QLatin1String("PL")))
        s.remove(0, 2);
    QString digits;
    for (const QChar c : s) {
        // The third character is the no-break space, which often comes along with numbers copied
        // from web pages and documents.
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QChar(0x00A0))
            continue;
        // Compared with '0' to '9' directly, because QChar::isDigit would also accept digits of
        // other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
        digits += c;
    }
    return digits;
}

// `why` comes without a full stop, since one is added here.
TWlResult unavailable(const QString& why, const QString& detail)
{
    TWlResult r;
    r.Status = TWlStatus::Unavailable;
    r.Message = kUnavailable + QStringLiteral(": ") + why + QLatin1Char('.');
    r.Detail = detail;
    return r;
}

// For questions refused either here or by the service. Unlike in unavailable(), the message is
// used as it stands, so it must be a complete sentence.
TWlResult invalid(const QString& message, const QString& detail = {})
{
    TWlResult r;
    r.Status = TWlStatus::Invalid;
    r.Message = message;
    r.Detail = detail;
    return r;
}

// The common part of both answers: an error object, a 5xx or something that is not the
// expected JSON. Returns the "result" object, or fills `out` and returns nothing.
std::optional<QJsonObject> resultObject(const QByteArray& json, int httpStatus, TWlResult& out)
{
    // Status 0 is the default of THttpReply, meaning that no HTTP status was received. The body is
    // not parsed in these cases; its first 200 bytes are kept for the detail.
    if (httpStatus >= 500 || httpStatus == 0) {
        out = unavailable(QStringLiteral("kod odpowiedzi %1").arg(httpStatus),
                          QString::fromUtf8(json.left(200)));
        return std::nullopt;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // Text that is not JSON gives an empty object here, so it passes the "code" test and is caught
    // by the check of err below.
    const QJsonObject o = doc.object();
    // Tested before the status, because a refusal may come with a code such as 400. It would
    // otherwise be reported as an unavailable register and the service's own explanation would be
    // lost.
    if (o.contains(QStringLiteral("code"))) {
        out = invalid(QStringLiteral("Wykaz podatników VAT odrzucił zapytanie: %1")
                          .arg(o.value(QStringLiteral("message")).toString()),
                      o.value(QStringLiteral("code")).toString());
        out.ErrorCode = o.value(QStringLiteral("code")).toString();
        return std::nullopt;
    }
    if (httpStatus != 200 || err.error != QJsonParseError::NoError ||
        !o.value(QStringLiteral("result")).isObject()) {
        out = unavailable(QStringLiteral("nieoczekiwana odpowiedź (kod %1)").arg(httpStatus),
                          QString::fromUtf8(json.left(200)));
        return std::nullopt;
    }
    const QJsonObject result = o.value(QStringLiteral("result")).toObject();
    // Written to `out` on success too, so the caller must go on filling the same object to keep
    // the request's identification.
    out.RequestId = result.value(QStringLiteral("requestId")).toString();
    out.RequestDateTime = result.value(QStringLiteral("requestDateTime")).toString();
    return result;
}

} // namespace

QString NormaliseWlNip(const QString& text)
{
    // The length is tested first, so IsValidNIP is called only with exactly ten digits. An empty
    // result means that the text was rejected.
    const QString digits = digitsOf(text);
    return digits.size() == 10 && IsValidNIP(digits) ? digits : QString();
}

QString NormaliseWlAccount(const QString& text)
{
    // Accepts an account with or without "PL" and with spaces: what counts is that 26 digits
    // remain.
    const QString digits = digitsOf(text);
    return digits.size() == 26 ? digits : QString();
}

QString WlStatusName(TWlStatus status)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a status is added. The final return serves values outside the enumeration.
    switch (status) {
    case TWlStatus::Active:
        return QStringLiteral("active");
    case TWlStatus::Exempt:
        return QStringLiteral("exempt");
    case TWlStatus::NotRegistered:
        return QStringLiteral("not registered");
    case TWlStatus::Invalid:
        return QStringLiteral("invalid");
    case TWlStatus::Unavailable:
        return QStringLiteral("unavailable");
    case TWlStatus::Checked:
        return QStringLiteral("checked");
    }
    return {};
}

QString WlStatusCaption(TWlStatus status)
{
    // Captions are for people to read, in Polish; WlStatusName gives the matching short English
    // names. A new status needs an entry in both.
    switch (status) {
    case TWlStatus::Active:
        return QStringLiteral("podatnik VAT czynny");
    case TWlStatus::Exempt:
        return QStringLiteral("podatnik VAT zwolniony");
    case TWlStatus::NotRegistered:
        return QStringLiteral("podmiot niezarejestrowany jako podatnik VAT");
    case TWlStatus::Invalid:
        return QStringLiteral("zapytanie odrzucone");
    case TWlStatus::Unavailable:
        return QStringLiteral("wykaz niedostępny");
    case TWlStatus::Checked:
        return QStringLiteral("rachunek sprawdzony");
    }
    return {};
}

TWlAddress SplitWlAddress(const QString& text)
{
    TWlAddress a;
    // Runs of blanks become single spaces first. "UL. PROSTA 12A/5, 00-001 WARSZAWA" then splits
    // into post code "00-001", city "WARSZAWA" and the rest "UL. PROSTA 12A/5", from which the
    // second pattern takes street "PROSTA", house "12A" and flat "5".
    const QString s = text.simplified();
    static const QRegularExpression tail(QStringLiteral("^(.*?),?\\s*(\\d{2}-\\d{3})\\s+(.+)$"));
    // Without a post code the whole text is treated as the street part, and PostCode and City stay
    // empty.
    QString first = s;
    if (const auto m = tail.match(s); m.hasMatch()) {
        first = m.captured(1).trimmed();
        a.PostCode = m.captured(2);
        a.City = m.captured(3).trimmed();
    }
    static const QRegularExpression street(
        QStringLiteral(
            "^(?:UL\\.\\s*)?(.+?)\\s+(\\d+[A-Za-z]?)(?:\\s*/\\s*(\\w+)|\\s+(?:M\\.|LOK\\.)\\s*(\\w+))?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The street part is matched lazily but up to the end of the text, so a number inside a name
    // stays there: "3 MAJA 7 M. 4" gives street "3 MAJA", house "7" and flat "4".
    if (const auto m = street.match(first); m.hasMatch()) {
        a.Street = m.captured(1).trimmed();
        a.House = m.captured(2);
        // The flat is in group 3 after a slash and in group 4 after "M." or "LOK.", so at most one
        // of them is filled.
        a.Flat = !m.captured(3).isEmpty() ? m.captured(3) : m.captured(4);
    } else {
        // A form the pattern does not know, such as "PROSTA 12-14", is kept whole in Street, so no
        // part of the address is lost.
        a.Street = first;
    }
    return a;
}

TWlResult ParseWlSearch(const QByteArray& json, int httpStatus)
{
    TWlResult r;
    const std::optional<QJsonObject> result = resultObject(json, httpStatus, r);
    // resultObject() has already put the status and message into r.
    if (!result)
        return r;
    const QJsonValue subject = result->value(QStringLiteral("subject"));
    // A result without a subject object is a real answer, not an error: the register has no entry
    // for this number on that day.
    if (!subject.isObject()) {
        r.Status = TWlStatus::NotRegistered;
        return r;
    }
    const QJsonObject o = subject.toObject();
    TWlSubject s;
    s.Name = o.value(QStringLiteral("name")).toString();
    s.Nip = o.value(QStringLiteral("nip")).toString();
    s.StatusVat = o.value(QStringLiteral("statusVat")).toString();
    s.Regon = o.value(QStringLiteral("regon")).toString();
    s.WorkingAddress = o.value(QStringLiteral("workingAddress")).toString();
    s.ResidenceAddress = o.value(QStringLiteral("residenceAddress")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("accountNumbers")).toArray())
        s.AccountNumbers << v.toString();
    // Compared exactly with the register's Polish words. Other texts, and a missing one, count as
    // NotRegistered, but Subject is still filled, unlike in the case without a subject.
    if (s.StatusVat == QLatin1String("Czynny"))
        r.Status = TWlStatus::Active;
    else if (s.StatusVat == QLatin1String("Zwolniony"))
        r.Status = TWlStatus::Exempt;
    else
        r.Status = TWlStatus::NotRegistered;
    r.Subject = s;
    return r;
}

TWlResult ParseWlCheck(const QByteArray& json, int httpStatus)
{
    TWlResult r;
    const std::optional<QJsonObject> result = resultObject(json, httpStatus, r);
    if (!result)
        return r;
    // Both words are tested by name, so a missing or unknown value becomes Unavailable and is
    // never read as "not assigned".
    const QString assigned = result->value(QStringLiteral("accountAssigned")).toString();
    if (assigned != QLatin1String("TAK") && assigned != QLatin1String("NIE"))
        return unavailable(QStringLiteral("nieoczekiwana odpowiedź"), QString::fromUtf8(json.left(200)));
    r.AccountAssigned = assigned == QLatin1String("TAK");
    r.Status = TWlStatus::Checked;
    return r;
}

TWhiteListClient::TWhiteListClient(const QString& base, QObject* parent)
    : QObject(parent), m_base(CheckServiceBase(base, QStringLiteral("wykazu podatników VAT")))
{
}

QUrl TWhiteListClient::searchUrl(const QString& nip, const QDate& date) const
{
    // The number goes into the path as it is given, so callers pass the normalised digits;
    // search() does so.
    QUrl url = m_base;
    url.setPath(m_base.path() + QStringLiteral("/api/search/nip/") + nip);
    url.setQuery(QStringLiteral("date=") + dayText(date));
    return url;
}

QUrl TWhiteListClient::checkUrl(const QString& nip, const QString& account, const QDate& date) const
{
    QUrl url = m_base;
    url.setPath(m_base.path() + QStringLiteral("/api/check/nip/") + nip + QStringLiteral("/bank-account/") +
                account);
    url.setQuery(QStringLiteral("date=") + dayText(date));
    return url;
}

void TWhiteListClient::search(const QString& nipText, const QDate& date, Done done)
{
    // A refused number calls done before search returns, without touching the cache or the
    // network.
    const QString nip = NormaliseWlNip(nipText);
    if (nip.isEmpty()) {
        done(invalid(QStringLiteral("Numer NIP jest nieprawidłowy (błędna cyfra kontrolna)."), nipText));
        return;
    }
    // The day is settled before the key is built, so a question without a date and one naming
    // today share a cache entry. The "s" at the start of the key makes cached() use the search
    // parser.
    const QDate day = date.isValid() ? date : QDate::currentDate();
    ask(QStringLiteral("s|%1|%2").arg(nip, dayText(day)), searchUrl(nip, day), false, std::move(done));
}

void TWhiteListClient::checkAccount(const QString& nipText, const QString& accountText, const QDate& date,
                                    Done done)
{
    // Both numbers must be normalised before the key is built, so that different spellings of one
    // account find the same entry.
    const QString nip = NormaliseWlNip(nipText);
    if (nip.isEmpty()) {
        done(invalid(QStringLiteral("Numer NIP jest nieprawidłowy (błędna cyfra kontrolna)."), nipText));
        return;
    }
    const QString account = NormaliseWlAccount(accountText);
    if (account.isEmpty()) {
        done(invalid(QStringLiteral("Numer rachunku musi mieć 26 cyfr."), accountText));
        return;
    }
    const QDate day = date.isValid() ? date : QDate::currentDate();
    // The "c" at the start of the key and the true flag both select ParseWlCheck, the first for
    // cached replies and the second for fresh ones; they must agree.
    ask(QStringLiteral("c|%1|%2|%3").arg(nip, account, dayText(day)), checkUrl(nip, account, day), true,
        std::move(done));
}

void TWhiteListClient::ask(const QString& key, const QUrl& url, bool check, Done done)
{
    // A hit is reported at once, so done may run before the call returns. Callers must be ready
    // for both orders.
    if (std::optional<TWlResult> hit = cached(key)) {
        done(*hit);
        return;
    }
    m_client.get(url, [this, key, url, check, done = std::move(done)](const THttpReply& reply) {
        if (reply.failed) {
            done(unavailable(reply.timedOut ? QStringLiteral("serwis nie odpowiedział w wyznaczonym czasie")
                                            : reply.error,
                             url.toString() + QLatin1Char(' ') + reply.detail));
            return;
        }
        TWlResult r =
            check ? ParseWlCheck(reply.body, reply.status) : ParseWlSearch(reply.body, reply.status);
        // cached() applies the same Answered() test when reading, so a reply without a usable
        // answer is asked for again next time.
        if (r.Answered())
            store(key, reply.body, check);
        done(r);
    });
}

std::optional<TWlResult> TWhiteListClient::cached(const QString& key) const
{
    // Memory comes first, then the file. A missing, unreadable or damaged file gives an empty
    // object and simply counts as a miss.
    QByteArray body = m_memory.value(key);
    if (body.isEmpty() && !m_cacheFile.isEmpty()) {
        QFile f(m_cacheFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
            const QJsonObject e = all.value(key).toObject();
            // "stored" is the day of writing, not the day asked about, which is part of the key.
            // An answer about last Monday stored today can be read from the file today but not
            // tomorrow.
            if (e.value(QStringLiteral("stored")).toString() == dayText(QDate::currentDate()))
                body = e.value(QStringLiteral("body")).toString().toUtf8();
        }
    }
    if (body.isEmpty())
        return std::nullopt;
    // The HTTP status is not kept with the body, so 200 stands in for it when the body is parsed
    // again.
    TWlResult r = key.startsWith(QLatin1Char('c')) ? ParseWlCheck(body, 200) : ParseWlSearch(body, 200);
    if (!r.Answered())
        return std::nullopt;
    r.FromCache = true;
    return r;
}

void TWhiteListClient::store(const QString& key, const QByteArray& body, bool)
{
    // Memory is filled even when no file is set or writing it fails, so this client can still
    // reuse the answer.
    m_memory.insert(key, body);
    if (m_cacheFile.isEmpty())
        return;
    // Answers of earlier days are dropped: the limits and the answers are per day.
    const QString today = dayText(QDate::currentDate());
    QJsonObject all;
    {
        // The inner block closes the file before the new one replaces it below; on Windows an open
        // file can block the replacement.
        QFile f(m_cacheFile);
        if (f.open(QIODevice::ReadOnly))
            all = QJsonDocument::fromJson(f.readAll()).object();
    }
    // erase() already returns the next entry, so the iterator is advanced only when an entry is
    // kept.
    for (auto it = all.begin(); it != all.end();) {
        if (it.value().toObject().value(QStringLiteral("stored")).toString() != today)
            it = all.erase(it);
        else
            ++it;
    }
    QJsonObject e;
    e.insert(QStringLiteral("stored"), today);
    e.insert(QStringLiteral("body"), QString::fromUtf8(body));
    all.insert(key, e);
    QDir().mkpath(QFileInfo(m_cacheFile).absolutePath());
    // QSaveFile writes to a temporary file that commit() moves into place, so readers find either
    // the old content or the new, and a failed write leaves the old file intact.
    QSaveFile out(m_cacheFile);
    if (!out.open(QIODevice::WriteOnly))
        return; // a cache that cannot be written only costs a request next time
    // Limited to the owner, because the stored replies can hold names, addresses and account
    // numbers.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    out.commit();
}

TWlResult WlSearch(TWhiteListClient& client, const QString& nip, const QDate& date)
{
    // The callback fills this local by reference, so the wait must last until finished() is
    // called. A refused number or a cache hit calls it while search() is still running.
    TWlResult result;
    WaitForCompletion([&](std::function<void()> finished) {
        client.search(nip, date, [&result, finished](const TWlResult& r) {
            result = r;
            finished();
        });
    });
    return result;
}

TWlResult WlCheckAccount(TWhiteListClient& client, const QString& nip, const QString& account,
                         const QDate& date)
{
    // Works as WlSearch does: the result is copied before finished() is called, since the wait may
    // end from then on.
    TWlResult result;
    WaitForCompletion([&](std::function<void()> finished) {
        client.checkAccount(nip, account, date, [&result, finished](const TWlResult& r) {
            result = r;
            finished();
        });
    });
    return result;
}
