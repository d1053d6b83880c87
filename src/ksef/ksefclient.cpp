/*
 * Talks to the KSeF e-invoice service over HTTP with libcurl: signs in with a token, opens an
 * online session, sends encrypted invoices and reads back their status and UPO. Requests pass
 * through call(), which picks the bearer token and applies the waiting rules, and then raw(),
 * which makes one HTTP exchange. Sign-in happens on demand, when a request needs an access token.
 * Tokens, session reference, AES key and certificates live together in one Impl, so the calls
 * depend on what earlier ones left there. Failed requests come out as TKsefError, whose kind
 * separates a refusal, an outage and a cancel. The calls block while they wait.
 */
#include "ksef/ksefclient.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include "ksef/ksefcrypto.h"

namespace {

// The outcome of one raw() exchange. When failed is set, status is 0 and error holds the message;
// otherwise status and body are what the server sent, and call() decides what they mean. A 404 is
// therefore not "failed" here.
struct THttpAnswer {
    int status = 0;
    QByteArray body;
    // The Retry-After value as received, a number of seconds or a date; retryAfterMs() turns it
    // into a wait.
    QByteArray retryAfter;
    bool failed = false;   // no HTTP answer at all
    bool tls = false;      // the server's certificate was refused
    bool timedOut = false;
    QString error;         // Polish, for failures
    // libcurl's own text, handed on as the detail of the exception when the exchange failed.
    QString detail;
};

// Which token a request carries. Access may start a refresh or a sign-in inside bearerFor(), so
// the requests that make up refreshing and signing in use the other values; with Access they would
// lead back into ensureAccess() without end.
enum class TAuth { None, Operation, Access, Refresh };

QString JsonText(const QJsonValue& v)
{
    return v.isString() ? v.toString() : QString();
}

// Tries the form with milliseconds, then the one without, and normalises to UTC so that times can
// be compared with the current UTC time. A missing or unreadable value gives an invalid QDateTime,
// which takeAccess() and publicKey() test for.
QDateTime JsonTime(const QJsonValue& v)
{
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(v.toString(), Qt::ISODate);
    return t.toUTC();
}

// A value that is not an array gives an empty list, and elements that are not strings are dropped,
// so callers need no checks of their own.
QStringList JsonStrings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        if (x.isString())
            out << x.toString();
    return out;
}

// The service's own words about a refusal, from either error format.
QString ServiceErrorText(const QByteArray& body)
{
    // A body that is not a JSON object yields an empty object here and an empty text at the end,
    // which makes call() fall back to the bare status, such as "HTTP 404".
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    QStringList parts;
    const QJsonObject ex = o.value(QLatin1String("exception")).toObject();
    for (const QJsonValue& e : ex.value(QLatin1String("exceptionDetailList")).toArray()) {
        const QJsonObject eo = e.toObject();
        QString t = JsonText(eo.value(QLatin1String("exceptionDescription")));
        const QStringList det = JsonStrings(eo.value(QLatin1String("details")));
        if (!det.isEmpty())
            t += QStringLiteral(" (%1)").arg(det.join(QStringLiteral("; ")));
        // Code 12 with the description "Bad" and the details "a" and "b" becomes "12: Bad (a; b)".
        // The text is filled in after the number, so a percent sign followed by a digit inside it
        // is not mistaken for a placeholder.
        const int code = eo.value(QLatin1String("exceptionCode")).toInt();
        if (code)
            t = QStringLiteral("%1: %2").arg(code).arg(t);
        parts << t;
    }
    for (const QJsonValue& e : o.value(QLatin1String("errors")).toArray())
        parts << QStringLiteral("%1: %2").arg(e.toObject().value(QLatin1String("code")).toInt())
                     .arg(JsonText(e.toObject().value(QLatin1String("description"))));
    // The single-text fields are fallbacks, read while nothing has been collected yet: first
    // "detail", then the description inside "status".
    if (parts.isEmpty() && o.contains(QLatin1String("detail")))
        parts << JsonText(o.value(QLatin1String("detail")));
    const QJsonObject st = o.value(QLatin1String("status")).toObject();
    if (parts.isEmpty() && !st.isEmpty())
        parts << JsonText(st.value(QLatin1String("description")));
    return parts.join(QStringLiteral("; "));
}

// Reads one invoice entry, both from the single status request and from the session's invoice
// list. Absent fields stay empty and an absent status leaves Code at 0, which InvoiceStatus()
// treats as no answer.
TKsefInvoiceStatus ParseInvoiceStatus(const QJsonObject& o)
{
    TKsefInvoiceStatus s;
    const QJsonObject st = o.value(QLatin1String("status")).toObject();
    s.Code = st.value(QLatin1String("code")).toInt();
    s.Description = JsonText(st.value(QLatin1String("description")));
    s.Details = JsonStrings(st.value(QLatin1String("details")));
    const QJsonObject ext = st.value(QLatin1String("extensions")).toObject();
    s.OriginalKsefNumber = JsonText(ext.value(QLatin1String("originalKsefNumber")));
    s.OriginalSession = JsonText(ext.value(QLatin1String("originalSessionReferenceNumber")));
    s.ReferenceNumber = JsonText(o.value(QLatin1String("referenceNumber")));
    s.InvoiceHash = JsonText(o.value(QLatin1String("invoiceHash")));
    s.KsefNumber = JsonText(o.value(QLatin1String("ksefNumber")));
    s.AcquisitionDate = JsonTime(o.value(QLatin1String("acquisitionDate")));
    return s;
}

// A reference number or KSeF number as a path segment: only the characters they are made of.
QString Segment(const QString& s)
{
    // The value is pasted into a request path, so a slash, a question mark or a dot in it would
    // address something else. An empty value is refused too, before a request goes out.
    static const QRegularExpression ok(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
    if (!ok.match(s).hasMatch())
        throw TKsefError(TKsefError::Refused, QStringLiteral("Nieprawidłowy numer referencyjny KSeF."), s);
    return s;
}

} // namespace

QString TKsefInvoiceStatus::ErrorText() const
{
    QString t = QStringLiteral("%1: %2").arg(Code).arg(Description);
    if (!Details.isEmpty())
        t += QStringLiteral(" (%1)").arg(Details.join(QStringLiteral("; ")));
    return t;
}

// Checks the service address and brings it into the form url() relies on. Throws KvError for an
// address that cannot be used.
QUrl KsefCheckBase(const QString& base)
{
    const QString text = base.trimmed();
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const auto bad = [&](const QString& why) {
        return KvError(QStringLiteral("Nieprawidłowy adres KSeF: %1").arg(why), text);
    };
    if (!url.isValid() || url.host().isEmpty())
        throw bad(QuoteForMessage(text));
    // url() adds its own path and query to this address, so a query or fragment already in it
    // would get mixed into the requests.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        throw bad(QStringLiteral("adres nie może zawierać użytkownika, zapytania ani kotwicy"));
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                              QHostAddress(host).isLoopback();
        if (!loopback)
            throw bad(QStringLiteral("dozwolony jest tylko adres https://"));
    } else if (scheme != QLatin1String("https")) {
        throw bad(QStringLiteral("dozwolony jest tylko adres https://"));
    }
    // Request paths begin with a slash, so trailing ones are cut here: "/v2/" becomes "/v2", and
    // "/auth/challenge" is then appended as "/v2/auth/challenge", without a double slash.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

// Checks the form of a KSeF number and its checksum. The parts are 10 digits, 8 digits and 12 hex
// digits, joined by hyphens, then a hyphen and 2 checksum digits: 10+1+8+1+12 = 32 characters
// under the checksum, 35 in all.
bool KsefNumberValid(const QString& number)
{
    static const QRegularExpression form(QStringLiteral("^[1-9]\\d{9}-\\d{8}-[0-9A-F]{12}-[0-9A-F]{2}$"));
    // The length test is not redundant: in a regular expression "$" also matches before a final
    // line break, so a number with one behind it would pass the pattern alone.
    if (number.size() != 35 || !form.match(number).hasMatch())
        return false;
    // CRC-8 with polynomial 0x07 and start value 0, high bit first, over the first 32 characters.
    // The hyphen in front of the checksum is left out of it.
    const QByteArray data = number.left(32).toLatin1();
    quint8 crc = 0;
    for (char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
    }
    // Padded to two digits and in upper case, as the pattern demands: a CRC of 10 has to read
    // "0A".
    return number.right(2) == QStringLiteral("%1").arg(crc, 2, 16, QLatin1Char('0')).toUpper();
}

struct TKsefClient::Impl {
    TKsefOptions opt;
    // Empty means not signed in. Clearing it is how call() forces a new sign-in after a 401.
    QString accessToken;
    QDateTime accessUntil;
    // When the token was received by the local clock; together with accessUntil it gives the
    // lifetime from which ensureAccess() derives its margin.
    QDateTime accessIssued;
    QString refreshToken;
    QString session;
    // The AES key and initialization vector belong to the session in `session`: OpenSession()
    // makes them and announces them to the service, and SendInvoice() encrypts with them. They
    // have to change together with the session.
    QByteArray key;
    QByteArray iv;
    struct Cert {
        QByteArray der;
        QDateTime validTo;
    };
    // Keyed by usage, such as "KsefTokenEncryption"; publicKey() keeps one certificate for a
    // usage, the one that stays valid longest.
    QHash<QString, Cert> certs;
    // The certificates came from the file kept beside the program, not from the service in this
    // run; once they failed, the file is not read again.
    bool certsFromCache = false;
    bool cacheDistrusted = false;
    // Counts HTTP attempts, so a retried call adds more than one.
    int requests = 0;
    int refreshes = 0;

    bool cancelled() const { return opt.Cancelled && opt.Cancelled(); }
    void checkCancel() const
    {
        if (cancelled())
            throw TKsefError(TKsefError::Cancelled, QStringLiteral("Przerwano na życzenie użytkownika."));
    }

    // Sleeps in slices of at most 100 ms and looks at the cancel callback between them, so a long
    // Retry-After can still be interrupted. With zero or less it returns after one cancel check.
    void sleepMs(qint64 ms) const
    {
        const qint64 until = QDateTime::currentMSecsSinceEpoch() + ms;
        for (;;) {
            checkCancel();
            const qint64 left = until - QDateTime::currentMSecsSinceEpoch();
            if (left <= 0)
                return;
            QThread::msleep(ulong(qMin<qint64>(left, 100)));
        }
    }

    QUrl url(const QString& path) const
    {
        QUrl u = opt.Base;
        const qsizetype q = path.indexOf(QLatin1Char('?'));
        // Without a query q is -1, and left() with a negative length returns the whole string. The
        // query is set apart because a question mark given to setPath() would be escaped as part
        // of the path.
        u.setPath(opt.Base.path() + path.left(q));
        if (q >= 0)
            u.setQuery(path.mid(q + 1));
        return u;
    }

    // libcurl calls this repeatedly as parts of the body arrive. Returning anything but the size
    // offered would make it abort the transfer.
    static size_t onData(char* ptr, size_t size, size_t n, void* user)
    {
        static_cast<QByteArray*>(user)->append(ptr, qsizetype(size * n));
        return size * n;
    }
    static size_t onHeader(char* ptr, size_t size, size_t n, void* user)
    {
        const QByteArray line(ptr, qsizetype(size * n));
        // Header names are case-insensitive, so the comparison is made in lower case while the
        // value is taken from the original line; 12 is the length of "retry-after:".
        if (line.toLower().startsWith("retry-after:"))
            *static_cast<QByteArray*>(user) = line.mid(12).trimmed();
        return size * n;
    }
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which raw() turns into
    // a Cancelled error. This is how a cancel gets through while a request is still under way.
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Impl*>(user)->cancelled() ? 1 : 0;
    }

    // Created by the first request and reused afterwards, then released in the destructor. It
    // keeps open connections between GET requests.
    CURL* handle = nullptr;
    QByteArray caFile;

    // One request. Anything but a GET goes on a new connection that is closed afterwards: on a
    // reused connection that drops, the library itself would send the request once more.
    THttpAnswer raw(const QByteArray& method, const QUrl& u, const QByteArray& body, const QString& bearer,
                    const QByteArray& extraHeader = {}, const QByteArray& extraValue = {}, bool fresh = false)
    {
        ++requests;
        if (!handle) {
            handle = curl_easy_init();
            if (!handle)
                throw TKsefError(TKsefError::Unavailable, QStringLiteral("Nie udało się przygotować połączenia z KSeF."));
        }
        CURL* c = handle;
        // Clears the options of the previous request, including pointers to its local buffers, but
        // keeps live connections. Whatever a request needs must therefore be set again below.
        curl_easy_reset(c);
        const QByteArray urlText = u.toEncoded();
        curl_easy_setopt(c, CURLOPT_URL, urlText.constData());
        // http stays allowed for the loopback addresses that KsefCheckBase() lets through; other
        // protocols are shut out.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.isEmpty()) {
            // The extra authorities as a file, the system's from the hashed folder: only the
            // certificates a chain needs are read, not the whole bundle for every connection.
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
            curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
        // Keeps libcurl from using signals for time-outs, which would be unsuitable in a program
        // with several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(opt.TimeoutMs));
        // This limit covers the whole exchange, connecting included, not just the wait for the
        // first byte.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(opt.TimeoutMs));
        curl_easy_setopt(c, CURLOPT_USERAGENT, "kalVERO2");
        // A redirect is not followed: the 3xx answer comes back as it is and call() reports it as
        // a refusal.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        if (fresh || method != "GET") {
            curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        }
        curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
        QByteArray auth, extra;
        if (!bearer.isEmpty()) {
            auth = "Authorization: Bearer " + bearer.toUtf8();
            headers = curl_slist_append(headers, auth.constData());
        }
        if (!extraHeader.isEmpty()) {
            extra = extraHeader + ": " + extraValue;
            headers = curl_slist_append(headers, extra.constData());
        }
        if (method == "POST") {
            headers = curl_slist_append(headers, "Content-Type: application/json");
            // An empty "Expect:" removes the header libcurl may add to larger POST bodies, which
            // would make it wait for a "100 Continue" before sending the data.
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // libcurl does not copy the body here, so `body` has to stay alive until
            // curl_easy_perform() returns. The explicit size lets it be empty as well.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        } else if (method != "GET") {
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
        }
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        THttpAnswer a;
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &a.retryAfter);
        // Progress is switched off by default, and without this line onProgress would not be
        // called and a cancel would go unnoticed during a transfer.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
        char errbuf[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        const CURLcode rc = curl_easy_perform(c);
        curl_slist_free_all(headers);
        auth.fill('\0');
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        a.status = int(status);
        a.detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        // Thrown after the header list has been freed, so a cancel leaks nothing.
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            throw TKsefError(TKsefError::Cancelled, QStringLiteral("Przerwano na życzenie użytkownika."));
        if (rc == CURLE_OK)
            return a;
        a.failed = true;
        switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
            a.timedOut = true;
            a.error = QStringLiteral("serwer KSeF nie odpowiedział w wyznaczonym czasie");
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
            // Marked apart from other failures because call() gives up on it at once: trying again
            // would not change the certificate.
            a.tls = true;
            a.error = QStringLiteral("nie można potwierdzić tożsamości serwera KSeF (certyfikat)");
            break;
        case CURLE_COULDNT_CONNECT:
            a.error = QStringLiteral("serwer KSeF odmówił połączenia");
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            a.error = QStringLiteral("nie znaleziono serwera KSeF");
            break;
        default:
            a.error = QStringLiteral("połączenie z serwerem KSeF zostało przerwane");
        }
        // A connection that breaks in the middle of the body may already have delivered a status
        // such as 200; it is reset so that a partial answer does not pass for a complete one.
        a.status = 0;
        return a;
    }

    // Asked anew for each attempt in call(), so a token renewed between two attempts is picked up.
    // Access may itself send requests and throw.
    QString bearerFor(TAuth auth, const QString& operationToken)
    {
        switch (auth) {
        case TAuth::None: return {};
        case TAuth::Operation: return operationToken;
        case TAuth::Refresh: return refreshToken;
        case TAuth::Access: ensureAccess(); return accessToken;
        }
        return {};
    }

    // Turns Retry-After into milliseconds: "5" gives 5000, a date gives the time left until it, or
    // 0 if it has passed. A missing or unreadable header gives one second.
    qint64 retryAfterMs(const QByteArray& h) const
    {
        bool ok = false;
        const qint64 s = h.trimmed().toLongLong(&ok);
        if (ok && s >= 0)
            return s * 1000;
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(h.trimmed()), Qt::RFC2822Date);
        if (t.isValid())
            return qMax<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(t));
        return 1000;
    }

    // One request with the waiting rules: 429 waits Retry-After; 5xx, time-outs and dropped
    // connections are tried again with a growing pause when `retryTransient`, a bounded number
    // of times; then the service is unavailable. 4xx is a refusal.
    THttpAnswer call(const QByteArray& method, const QString& path, const QByteArray& body, TAuth auth,
                     bool retryTransient = true, const QString& operationToken = {},
                     const QByteArray& extraHeader = {}, const QByteArray& extraValue = {}, bool fresh = false)
    {
        // The two limits are counted apart, so waiting out 429 answers does not use up the retries
        // for outages.
        int failures = 0, n429 = 0;
        qint64 backoff = opt.BackoffMs;
        bool reauthenticated = false;
        for (;;) {
            checkCancel();
            const QString bearer = bearerFor(auth, operationToken);
            THttpAnswer a = raw(method, url(path), body, bearer, extraHeader, extraValue, fresh);
            if (a.tls)
                throw TKsefError(TKsefError::Unavailable, QStringLiteral("Nie można połączyć się z KSeF: %1.").arg(a.error),
                                 a.detail);
            if (!a.failed && a.status == 429) {
                const qint64 wait = retryAfterMs(a.retryAfter);
                // With Max429 at 2, two waits are made and the third 429 gives up. A demanded wait
                // above MaxRetryAfterS gives up immediately instead of blocking that long.
                if (++n429 > opt.Max429 || wait > qint64(opt.MaxRetryAfterS) * 1000)
                    throw TKsefError(TKsefError::Unavailable,
                                     QStringLiteral("KSeF ogranicza liczbę żądań; spróbuj ponownie później."),
                                     QString::fromUtf8(a.body), 429);
                sleepMs(wait);
                continue;
            }
            if (!a.failed && a.status == 401 && auth == TAuth::Access && !reauthenticated) {
                // The access token was refused before its time: authenticate once more.
                reauthenticated = true;
                accessToken.clear();
                // The next round finds no access token and ensureAccess() signs in from the start.
                // A second 401 then falls through to the refusal below, so this cannot loop.
                continue;
            }
            if (a.failed || a.status >= 500) {
                const QString why = a.failed ? a.error : QStringLiteral("błąd serwera KSeF (%1)").arg(a.status);
                // With Retries at 3 there are up to four attempts. A pause of 500 ms would grow to
                // 1000 and 2000, bounded by MaxBackoffMs.
                if (!retryTransient || ++failures > opt.Retries)
                    throw TKsefError(TKsefError::Unavailable, QStringLiteral("KSeF jest niedostępny: %1.").arg(why),
                                     a.failed ? a.detail : QString::fromUtf8(a.body.left(2000)), a.status);
                sleepMs(backoff);
                backoff = qMin<qint64>(backoff * 2, opt.MaxBackoffMs);
                continue;
            }
            // Redirects count as refusals too. Trying again would bring the same answer, so
            // nothing is repeated here.
            if (a.status >= 400 || (a.status >= 300 && a.status < 400))
                throw TKsefError(TKsefError::Refused,
                                 QStringLiteral("KSeF odrzucił żądanie: %1")
                                     .arg(ServiceErrorText(a.body).isEmpty() ? QStringLiteral("HTTP %1").arg(a.status)
                                                                             : ServiceErrorText(a.body)),
                                 QString::fromUtf8(a.body.left(2000)), a.status);
            return a;
        }
    }

    // For answers that are a JSON object. Anything else comes back as an empty object rather than
    // an error, so callers check the fields they need. An array answer would be lost, which is why
    // publicKey() uses call() directly.
    QJsonObject callJson(const QByteArray& method, const QString& path, const QJsonObject* body, TAuth auth,
                         bool retryTransient = true, const QString& operationToken = {})
    {
        const QByteArray data = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
        const THttpAnswer a = call(method, path, data, auth, retryTransient, operationToken);
        return QJsonDocument::fromJson(a.body).object();
    }

    // Makes sure accessToken can be used for the next request: signs in when there is none, renews
    // it when it is close to its end, and otherwise does nothing.
    void ensureAccess()
    {
        if (accessToken.isEmpty()) {
            authenticate();
            return;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const qint64 life = accessIssued.secsTo(accessUntil);
        // Renews early by a quarter of the lifetime, held between 1 and 60 seconds: a token for
        // 600 s gives 150, cut to 60, and one for 100 s gives 25. A short-lived token is thus not
        // renewed before every request.
        const qint64 margin = qBound(qint64(1), life / 4, qint64(60));
        if (now.secsTo(accessUntil) > margin)
            return;
        try {
            const QJsonObject o = callJson("POST", QStringLiteral("/auth/token/refresh"), nullptr, TAuth::Refresh);
            takeAccess(o.value(QLatin1String("accessToken")).toObject());
            ++refreshes;
        } catch (const TKsefError& e) {
            // An outage or a cancel is passed on, since a full sign-in would fare no better.
            if (e.kind() != TKsefError::Refused)
                throw;
            authenticate(); // the refresh token is gone: start again
        }
    }

    // Stores the access token from a sign-in or a refresh. An empty token throws, and as
    // accessToken is then empty, the next request that needs it signs in anew.
    void takeAccess(const QJsonObject& t)
    {
        accessToken = JsonText(t.value(QLatin1String("token")));
        accessUntil = JsonTime(t.value(QLatin1String("validUntil")));
        accessIssued = QDateTime::currentDateTimeUtc();
        if (accessToken.isEmpty())
            throw TKsefError(TKsefError::Refused, QStringLiteral("KSeF nie wydał tokena dostępowego."));
        // Without a readable end time the token is taken to last ten minutes from now, so it still
        // gets renewed.
        if (!accessUntil.isValid())
            accessUntil = accessIssued.addSecs(600);
    }

    void authenticate()
    {
        try {
            authenticateOnce();
        } catch (const TKsefError& e) {
            // The service may have changed its keys since they were kept (or another service now
            // answers at that address): a token sealed with an old key is refused. Once, with the
            // keys fetched afresh.
            if (e.kind() != TKsefError::Refused || !certsFromCache)
                throw;
            forgetCertCache();
            authenticateOnce();
        }
    }

    // Setting cacheDistrusted keeps loadCertCache() from reading the same file back in this run;
    // publicKey() must then ask the service, and it overwrites the file's entry with the new
    // answer.
    void forgetCertCache()
    {
        certs.clear();
        certsFromCache = false;
        cacheDistrusted = true;
    }

    // One full sign-in: fetch the encryption key, ask for a challenge, send the encrypted token,
    // poll until the service has decided, then exchange the operation token for the access and
    // refresh tokens. Missing settings are refused before the first request.
    void authenticateOnce()
    {
        if (opt.Token.isEmpty())
            throw TKsefError(TKsefError::Refused, QStringLiteral("Nie podano tokena KSeF (ustawienia KSeF)."));
        static const QRegularExpression nip(QStringLiteral("^\\d{10}$"));
        if (!nip.match(opt.ContextNip).hasMatch())
            throw TKsefError(TKsefError::Refused, QStringLiteral("Nieprawidłowy NIP kontekstu KSeF: %1.")
                                                      .arg(QuoteForMessage(opt.ContextNip)));
        // Fetched before the challenge, so a download of certificates does not come between the
        // challenge and its answer.
        const QByteArray cert = publicKey(QStringLiteral("KsefTokenEncryption"));
        const QJsonObject ch = callJson("POST", QStringLiteral("/auth/challenge"), nullptr, TAuth::None);
        const QString challenge = JsonText(ch.value(QLatin1String("challenge")));
        const qint64 ms = qint64(ch.value(QLatin1String("timestampMs")).toDouble());
        if (challenge.isEmpty() || ms <= 0)
            throw TKsefError(TKsefError::Refused, QStringLiteral("KSeF nie wydał wyzwania uwierzytelnienia."));
        // The sealed text is the token, a bar and the challenge's timestamp, for example
        // "abc|1700000000000". The number has to be the service's own value, not the local time.
        QByteArray plain = (opt.Token + QLatin1Char('|') + QString::number(ms)).toUtf8();
        const QByteArray enc = KsefCrypto::RsaOaepEncrypt(cert, plain);
        plain.fill('\0');
        QJsonObject req{{QStringLiteral("challenge"), challenge},
                        {QStringLiteral("contextIdentifier"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("Nip")}, {QStringLiteral("value"), opt.ContextNip}}},
                        {QStringLiteral("encryptedToken"), QString::fromLatin1(enc.toBase64())}};
        const QJsonObject init = callJson("POST", QStringLiteral("/auth/ksef-token"), &req, TAuth::None);
        const QString ref = JsonText(init.value(QLatin1String("referenceNumber")));
        const QString opToken = JsonText(init.value(QLatin1String("authenticationToken")).toObject().value(QLatin1String("token")));
        if (ref.isEmpty() || opToken.isEmpty())
            throw TKsefError(TKsefError::Refused, QStringLiteral("KSeF nie rozpoczął uwierzytelnienia."));
        // The deadline is tested after a poll, so the status is asked at least once. It does not
        // cut short the waits and retries inside call().
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + opt.PollTimeoutMs;
        for (;;) {
            const QJsonObject st =
                callJson("GET", QStringLiteral("/auth/") + Segment(ref), nullptr, TAuth::Operation, true, opToken)
                    .value(QLatin1String("status")).toObject();
            const int code = st.value(QLatin1String("code")).toInt();
            if (code == 200)
                break;
            // 200 ends the loop and 100 keeps it polling; another code, including the 0 of a
            // missing status, ends the sign-in with the service's description.
            if (code != 100) {
                QString t = JsonText(st.value(QLatin1String("description")));
                const QStringList det = JsonStrings(st.value(QLatin1String("details")));
                if (!det.isEmpty())
                    t += QStringLiteral(" (%1)").arg(det.join(QStringLiteral("; ")));
                throw TKsefError(TKsefError::Refused, QStringLiteral("Uwierzytelnienie w KSeF nie powiodło się: %1").arg(t));
            }
            if (QDateTime::currentMSecsSinceEpoch() > deadline)
                throw TKsefError(TKsefError::Unavailable, QStringLiteral("KSeF nie zakończył uwierzytelnienia w wyznaczonym czasie."));
            sleepMs(qMin(opt.PollIntervalMs, 500));
        }
        const QJsonObject tokens = callJson("POST", QStringLiteral("/auth/token/redeem"), nullptr, TAuth::Operation, true, opToken);
        refreshToken = JsonText(tokens.value(QLatin1String("refreshToken")).toObject().value(QLatin1String("token")));
        takeAccess(tokens.value(QLatin1String("accessToken")).toObject());
    }

    // Reads the file only while no certificates are held. An absent or unreadable file simply
    // leaves the list empty, and publicKey() then asks the service.
    void loadCertCache()
    {
        if (opt.CertCacheFile.isEmpty() || !certs.isEmpty() || cacheDistrusted)
            return;
        QFile f(opt.CertCacheFile);
        if (!f.open(QIODevice::ReadOnly))
            return;
        // The file is an object keyed by service address, so certificates of one service are not
        // used for another.
        const QJsonArray list = QJsonDocument::fromJson(f.readAll()).object().value(opt.Base.toString()).toArray();
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            certs.insert(JsonText(o.value(QLatin1String("usage"))),
                         {QByteArray::fromBase64(o.value(QLatin1String("certificate")).toString().toLatin1()),
                          JsonTime(o.value(QLatin1String("validTo")))});
        }
        certsFromCache = !certs.isEmpty();
    }

    void saveCertCache()
    {
        if (opt.CertCacheFile.isEmpty())
            return;
        // Starts from the file's present content so that the entries of other service addresses
        // survive; only the one for this address is replaced.
        QJsonObject all;
        {
            QFile f(opt.CertCacheFile);
            if (f.open(QIODevice::ReadOnly))
                all = QJsonDocument::fromJson(f.readAll()).object();
        }
        QJsonArray list;
        for (auto it = certs.cbegin(); it != certs.cend(); ++it)
            list.append(QJsonObject{{QStringLiteral("usage"), it.key()},
                                    {QStringLiteral("certificate"), QString::fromLatin1(it->der.toBase64())},
                                    {QStringLiteral("validTo"), it->validTo.toString(Qt::ISODate)}});
        all.insert(opt.Base.toString(), list);
        QDir().mkpath(QFileInfo(opt.CertCacheFile).absolutePath());
        // QSaveFile writes to a temporary file and puts it in place on commit, so an interrupted
        // write leaves the previous cache intact.
        QSaveFile out(opt.CertCacheFile);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QJsonDocument(all).toJson());
            out.commit(); // a cache: a failure only means fetching again next time
        }
    }

    // Returns the DER certificate for a usage, from memory, then the cache file, then the service.
    // Throws Refused when the service lists no currently valid one for it.
    QByteArray publicKey(const QString& usage)
    {
        loadCertCache();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto it = certs.constFind(usage);
        // A certificate within a minute of its end is not used any more, so it does not expire
        // between sealing and the service's check.
        if (it != certs.cend() && it->validTo > now.addSecs(60) && !it->der.isEmpty())
            return it->der;
        THttpAnswer a = call("GET", QStringLiteral("/security/public-key-certificates"), QByteArray(), TAuth::None);
        const QJsonArray list = QJsonDocument::fromJson(a.body).array();
        // The new answer replaces everything held, not just the usage asked for. Clearing
        // certsFromCache also tells authenticate() and OpenSession() that a refusal can no longer
        // be blamed on kept keys.
        certs.clear();
        certsFromCache = false;
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            const QDateTime from = JsonTime(o.value(QLatin1String("validFrom")));
            const QDateTime to = JsonTime(o.value(QLatin1String("validTo")));
            // Skips certificates that have expired, are not valid yet or have no readable end. A
            // missing start date is accepted.
            if (!to.isValid() || to <= now || (from.isValid() && from > now))
                continue;
            const QByteArray der = QByteArray::fromBase64(o.value(QLatin1String("certificate")).toString().toLatin1());
            for (const QString& u : JsonStrings(o.value(QLatin1String("usage")))) {
                auto c = certs.find(u);
                // Of several certificates for the same usage the one with the latest end wins,
                // whatever their order in the answer.
                if (c == certs.end() || c->validTo < to)
                    certs.insert(u, {der, to});
            }
        }
        saveCertCache();
        it = certs.constFind(usage);
        if (it == certs.cend())
            throw TKsefError(TKsefError::Refused, QStringLiteral("KSeF nie podał ważnego certyfikatu klucza publicznego (%1).").arg(usage));
        return it->der;
    }
};

// Checks the settings without contacting the service. A bad address or an unreadable certificate
// file throws KvError.
TKsefClient::TKsefClient(TKsefOptions options) : d(std::make_unique<Impl>())
{
    // libcurl's global setup has to run once before its first use; the static variable sees to
    // that however many clients are made.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(curlReady);
    d->opt = std::move(options);
    d->opt.Base = KsefCheckBase(d->opt.Base.toString());
    if (!d->opt.CaFile.isEmpty()) {
        if (!QFileInfo(d->opt.CaFile).isReadable())
            throw KvError(QStringLiteral("Nie można odczytać pliku certyfikatów %1.").arg(QuoteForMessage(d->opt.CaFile)));
        // Made absolute so that a later change of the working directory does not matter.
        d->caFile = QFile::encodeName(QFileInfo(d->opt.CaFile).absoluteFilePath());
    }
}

// Releases the connection but sends nothing: an open session is not closed here, CloseSession()
// does that.
TKsefClient::~TKsefClient()
{
    if (d->handle)
        curl_easy_cleanup(d->handle);
    d->opt.Token.fill(QLatin1Char('\0'));
    d->key.fill('\0');
}

void TKsefClient::Authenticate()
{
    d->authenticate();
}

bool TKsefClient::Authenticated() const
{
    return !d->accessToken.isEmpty();
}

// May contact the service when neither memory nor the cache file has a usable certificate.
QByteArray TKsefClient::PublicKeyCertificate(const QString& usage)
{
    return d->publicKey(usage);
}

// Opens an online session and returns its reference. Signing in, if needed, happens on the way,
// through the Access token of the request.
QString TKsefClient::OpenSession()
{
    const auto open = [this] {
        const QByteArray cert = d->publicKey(QStringLiteral("SymmetricKeyEncryption"));
        // A 32-byte key for AES-256 and a 16-byte vector, fresh for each attempt. The key travels
        // sealed with the service's public key, while the vector is sent unencrypted, as CBC
        // permits.
        d->key = KsefCrypto::RandomBytes(32);
        d->iv = KsefCrypto::RandomBytes(16);
        const QByteArray wrapped = KsefCrypto::RsaOaepEncrypt(cert, d->key);
        QJsonObject req{{QStringLiteral("formCode"), QJsonObject{{QStringLiteral("systemCode"), QStringLiteral("FA (3)")},
                                                                 {QStringLiteral("schemaVersion"), QStringLiteral("1-0E")},
                                                                 {QStringLiteral("value"), QStringLiteral("FA")}}},
                        {QStringLiteral("encryption"),
                         QJsonObject{{QStringLiteral("encryptedSymmetricKey"), QString::fromLatin1(wrapped.toBase64())},
                                     {QStringLiteral("initializationVector"), QString::fromLatin1(d->iv.toBase64())}}}};
        return d->callJson("POST", QStringLiteral("/sessions/online"), &req, TAuth::Access);
    };
    QJsonObject o;
    try {
        o = open();
    } catch (const TKsefError& e) {
        // A session key wrapped with a kept key the service no longer has: once more, fetched afresh.
        if (e.kind() != TKsefError::Refused || !d->certsFromCache)
            throw;
        d->forgetCertCache();
        o = open();
    }
    d->session = JsonText(o.value(QLatin1String("referenceNumber")));
    if (d->session.isEmpty())
        throw TKsefError(TKsefError::Refused, QStringLiteral("KSeF nie otworzył sesji."));
    return d->session;
}

QString TKsefClient::SessionReference() const
{
    return d->session;
}

// Encrypts and sends one invoice and returns its reference number. That means the service has
// received it, not accepted it; WaitForInvoice() gives the outcome.
QString TKsefClient::SendInvoice(const QByteArray& fa3, bool offlineMode)
{
    // Must come before the encryption, because opening the session creates the key and vector used
    // below.
    if (d->session.isEmpty())
        OpenSession();
    const QByteArray enc = KsefCrypto::AesCbcEncrypt(d->key, d->iv, fa3);
    // The hash of the plain invoice, not the encrypted one. It is also what FindInSession() looks
    // for after a lost answer.
    const QString hash = KsefCrypto::Sha256Base64(fa3);
    QJsonObject req{{QStringLiteral("invoiceHash"), hash},
                    {QStringLiteral("invoiceSize"), double(fa3.size())},
                    {QStringLiteral("encryptedInvoiceHash"), KsefCrypto::Sha256Base64(enc)},
                    {QStringLiteral("encryptedInvoiceSize"), double(enc.size())},
                    {QStringLiteral("encryptedInvoiceContent"), QString::fromLatin1(enc.toBase64())},
                    {QStringLiteral("offlineMode"), offlineMode}};
    const QByteArray body = QJsonDocument(req).toJson(QJsonDocument::Compact);
    const QString path = QStringLiteral("/sessions/online/%1/invoices").arg(Segment(d->session));
    int failures = 0;
    qint64 backoff = d->opt.BackoffMs;
    for (;;) {
        try {
            // Called without transient retries, as a blind repeat could deliver the invoice twice.
            // Waiting after a 429 and signing in again after a 401 still happen inside call().
            const THttpAnswer a = d->call("POST", path, body, TAuth::Access, false, {}, {}, {}, true);
            const QString ref = JsonText(QJsonDocument::fromJson(a.body).object().value(QLatin1String("referenceNumber")));
            // Thrown inside the try on purpose of reaching the catch below: an answer without a
            // reference is handled like a lost one, by searching the session first.
            if (ref.isEmpty())
                throw TKsefError(TKsefError::Unavailable, QStringLiteral("KSeF nie podał numeru referencyjnego faktury."));
            return ref;
        } catch (const TKsefError& e) {
            // A refusal or a cancel leaves at once; only an uncertain outcome is worth looking up
            // and repeating.
            if (e.kind() != TKsefError::Unavailable)
                throw;
            // The invoice may have arrived although the answer did not: ask before sending again.
            if (auto found = FindInSession(d->session, hash))
                return found->ReferenceNumber;
            // With Retries at 2 the invoice is sent at most three times, with a search of the
            // session before each repeat. If the search itself throws, that error leaves the
            // method.
            if (++failures > d->opt.Retries)
                throw;
            d->sleepMs(backoff);
            backoff = qMin<qint64>(backoff * 2, d->opt.MaxBackoffMs);
        }
    }
}

// Does nothing without an open session. If the request fails, the reference and key stay in place,
// so the call can be repeated.
void TKsefClient::CloseSession()
{
    if (d->session.isEmpty())
        return;
    d->call("POST", QStringLiteral("/sessions/online/%1/close").arg(Segment(d->session)), QByteArray(""), TAuth::Access);
    d->session.clear();
    d->key.fill('\0');
}

TKsefInvoiceStatus TKsefClient::InvoiceStatus(const QString& session, const QString& invoiceRef)
{
    const QJsonObject o = d->callJson(
        "GET", QStringLiteral("/sessions/%1/invoices/%2").arg(Segment(session), Segment(invoiceRef)), nullptr, TAuth::Access);
    TKsefInvoiceStatus s = ParseInvoiceStatus(o);
    // 0 stands for an answer without a status code; it is reported as an outage instead of being
    // passed on as a state.
    if (s.Code == 0)
        throw TKsefError(TKsefError::Unavailable, QStringLiteral("KSeF nie podał stanu faktury."));
    return s;
}

// Polls until the invoice is no longer being processed or PollTimeoutMs has passed. Running out of
// time is not an error: the last status is returned, so the caller has to test Processing() on the
// result.
TKsefInvoiceStatus TKsefClient::WaitForInvoice(const QString& session, const QString& invoiceRef)
{
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + d->opt.PollTimeoutMs;
    // Starts with short waits for quick results and doubles them up to the configured interval:
    // with 1000 ms they are 100, 200, 400, 800, then 1000.
    int wait = qMin(100, d->opt.PollIntervalMs);
    for (;;) {
        TKsefInvoiceStatus s = InvoiceStatus(session, invoiceRef);
        if (!s.Processing() || QDateTime::currentMSecsSinceEpoch() > deadline)
            return s;
        d->sleepMs(wait);
        wait = qMin(wait * 2, d->opt.PollIntervalMs);
    }
}

// Searches a session's invoices for one with the given Base64 SHA-256 of the plain invoice, page
// by page, and returns the first match. No match gives nullopt, while a failed request throws.
std::optional<TKsefInvoiceStatus> TKsefClient::FindInSession(const QString& session, const QString& hashBase64)
{
    QByteArray continuation;
    const QString path = QStringLiteral("/sessions/%1/invoices?pageSize=100").arg(Segment(session));
    // The page limit ends the search even if the service kept handing out continuation tokens; at
    // 100 entries a page it reaches 100,000 invoices.
    for (int page = 0; page < 1000; ++page) {
        // The continuation token goes in a header.
        const THttpAnswer a = d->call("GET", path, QByteArray(), TAuth::Access, true, {},
                                      continuation.isEmpty() ? QByteArray() : QByteArrayLiteral("x-continuation-token"),
                                      continuation);
        const QJsonObject o = QJsonDocument::fromJson(a.body).object();
        for (const QJsonValue& v : o.value(QLatin1String("invoices")).toArray()) {
            TKsefInvoiceStatus s = ParseInvoiceStatus(v.toObject());
            if (s.InvoiceHash == hashBase64)
                return s;
        }
        continuation = JsonText(o.value(QLatin1String("continuationToken"))).toUtf8();
        if (continuation.isEmpty())
            return std::nullopt;
    }
    return std::nullopt;
}

// Returns the body exactly as received, without parsing, so its bytes remain unchanged for
// storing.
QByteArray TKsefClient::InvoiceUpo(const QString& session, const QString& invoiceRef)
{
    return d->call("GET", QStringLiteral("/sessions/%1/invoices/%2/upo").arg(Segment(session), Segment(invoiceRef)),
                   QByteArray(), TAuth::Access)
        .body;
}

QByteArray TKsefClient::InvoiceUpoByNumber(const QString& session, const QString& ksefNumber)
{
    return d->call("GET", QStringLiteral("/sessions/%1/invoices/ksef/%2/upo").arg(Segment(session), Segment(ksefNumber)),
                   QByteArray(), TAuth::Access)
        .body;
}

int TKsefClient::RequestCount() const
{
    return d->requests;
}

// Counts renewals made with the refresh token; full sign-ins are not included.
int TKsefClient::RefreshCount() const
{
    return d->refreshes;
}
