/*
 * Checks EU VAT numbers against the VIES service and turns each outcome into a status with a
 * Polish message. PrepareVatCheck reduces the typed text and the customer's country to a country
 * code and a number, or gives a reason why nothing can be asked. TViesClient::check posts that
 * pair as a SOAP envelope and passes the reply to ParseViesResponse. Transport failures, faults
 * and unreadable replies end as Unavailable or NotCheckable, which leaves Invalid for a
 * well-formed answer. CheckVatNumber runs the same path but waits for the result.
 */
#include "masterdata/vies.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "document/textutils.h"
#include "document/countries.h"

namespace {

// Has no closing full stop, because the callers append the cause and the punctuation.
const QString kUnavailable = QStringLiteral("Serwis sprawdzania numerów VAT UE jest niedostępny");

QString notCheckableMessage()
{
    return QStringLiteral("Numeru nie można sprawdzić w bazie VIES.");
}

} // namespace

// Applies the same two-letter rule as PrepareVatCheck, but without its tests of length, characters
// or country, so a prefix returned here does not mean that the number can be checked.
QString VatNumberPrefix(const QString& nip)
{
    const QString key = AlnumKey(nip.trimmed()).toUpper();
    // A plain A to Z range, since QChar's own letter test would also accept letters such as "Ł",
    // which no country code contains.
    const auto isAZ = [](QChar ch) { return ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'); };
    return key.size() >= 2 && isAZ(key.at(0)) && isAZ(key.at(1)) ? key.left(2) : QString();
}

TViesQuery PrepareVatCheck(const QString& nip, const QString& country)
{
    TViesQuery q;
    // Accepts a whole list item as well as a bare code: "PL  Polska" gives "PL". Greece is then
    // renamed, because VAT numbers use EL where the country list may say GR.
    QString c = country.trimmed().left(2).toUpper();
    if (c == QLatin1String("GR"))
        c = QStringLiteral("EL");
    // A number is letters and digits, grouped by blanks, hyphens, dots or slashes; anything else
    // (quotes, SQL, bytes that were not UTF-8) is not a number to strip down and send.
    static const QRegularExpression allowedRe(QStringLiteral("^[0-9A-Za-z+* ./,:-]*$"));
    const QString typed = nip.trimmed();
    // Tested before the pattern below, which also matches an empty string and would let it
    // through.
    if (typed.isEmpty()) {
        q.reason = QStringLiteral("Nie podano numeru VAT.");
        return q;
    }
    if (typed.size() > 40) {
        q.reason = QStringLiteral("Numer VAT jest za długi (%1 znaków).").arg(typed.size());
        return q;
    }
    if (!allowedRe.match(typed).hasMatch()) {
        q.reason = QStringLiteral("Numer VAT zawiera niedozwolone znaki: dozwolone są litery, cyfry, odstępy i łączniki.");
        return q;
    }
    // The letters and digits are judged without their grouping: "DE 123 456 789" becomes
    // "DE123456789", then prefix "DE" and number "123456789".
    const QString key = AlnumKey(typed).toUpper();
    QString prefix;
    QString number = key;
    const auto isAZ = [](QChar ch) { return ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'); };
    if (key.size() >= 2 && isAZ(key.at(0)) && isAZ(key.at(1))) {
        prefix = key.left(2);
        number = key.mid(2);
    }
    // A number typed without a prefix takes the customer's country, so the comparison below can
    // only fail for a prefix that was really typed.
    if (prefix.isEmpty())
        prefix = c;
    // The service's own pattern of a number; anything else would only come back as a fault.
    static const QRegularExpression numberRe(QStringLiteral("^[0-9A-Z+*]{2,12}$"));
    // Set before the early returns, so a caller can tell a wrong country from a malformed number:
    // "DE1" for a customer in DE is not checkable, yet countryUsable is true.
    q.countryUsable = prefix == c && IsEuMember(prefix, false);
    if (prefix != c) {
        q.reason = QStringLiteral("Przedrostek numeru (%1) nie jest krajem kontrahenta (%2).").arg(prefix, c);
        return q;
    }
    if (!q.countryUsable) {
        q.reason = QStringLiteral("Kraj %1 nie należy do Unii Europejskiej: numeru nie sprawdza się w bazie VIES.").arg(prefix);
        return q;
    }
    if (!numberRe.match(number).hasMatch()) {
        q.reason = QStringLiteral("Nieprawidłowy numer VAT: po przedrostku kraju powinno być od 2 do 12 liter lub cyfr.");
        return q;
    }
    q.checkable = true;
    q.country = prefix;
    q.number = number;
    return q;
}

int CountryIndex(const QString& code, const QStringList& items)
{
    // A code shorter than two characters is refused first, otherwise an empty code would match an
    // empty item. The comparison is case-sensitive.
    const QString c = code.left(2);
    if (c.size() < 2)
        return -1;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).left(2) == c)
            return i;
    return -1;
}

TViesResult ParseViesResponse(const QByteArray& xml)
{
    // Elements are matched by local name, so the namespace prefixes the server picks do not
    // matter. The loop also ends on a parse error, which is examined only after the fault text.
    QXmlStreamReader r(xml);
    QString valid;
    QString fault;
    bool sawValid = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("valid")) {
            valid = r.readElementText().trimmed();
            sawValid = true;
        } else if (r.name() == QLatin1String("faultstring")) {
            fault = r.readElementText().trimmed();
        }
    }
    TViesResult res;
    // A fault outranks everything else, even a parse error later in the same reply. Only
    // INVALID_INPUT speaks about the number itself.
    if (!fault.isEmpty()) {
        res.detail = fault;
        if (fault == QLatin1String("INVALID_INPUT")) {
            res.status = TViesStatus::NotCheckable;
            res.message = notCheckableMessage();
        } else {
            // MS_UNAVAILABLE, TIMEOUT, the concurrency limits and anything unknown: no verdict.
            res.status = TViesStatus::Unavailable;
            // The message shows at most 40 characters of the fault; detail keeps all of it.
            res.message = kUnavailable + QStringLiteral(" (") + fault.left(40) + QStringLiteral("). Spróbuj ponownie później.");
        }
        return res;
    }
    // A reply cut off after its "valid" element sets the reader's error, so it counts as no
    // verdict and not as a confirmed number.
    if (r.hasError() || !sawValid) {
        res.status = TViesStatus::Unavailable;
        res.message = kUnavailable + QStringLiteral(": nieczytelna odpowiedź serwera.");
        res.detail = r.errorString();
        return res;
    }
    res.status = valid == QLatin1String("true") ? TViesStatus::Valid : TViesStatus::Invalid;
    return res;
}

TViesClient::TViesClient(const QString& base, QObject* parent)
    : QObject(parent), m_base(CheckServiceBase(base, QStringLiteral("VIES")))
{
}

QUrl TViesClient::serviceUrl() const
{
    // The service path is appended to the path of the base, so a base with a path of its own keeps
    // it in front.
    QUrl url = m_base;
    url.setPath(m_base.path() + QStringLiteral("/taxation_customs/vies/services/checkVatService"));
    return url;
}

void TViesClient::check(const QString& nip, const QString& country, Done done)
{
    // For a number that cannot be checked, done runs before check returns and nothing is sent.
    // Otherwise it runs later, when the reply arrives.
    const TViesQuery q = PrepareVatCheck(nip, country);
    if (!q.checkable) {
        done(TViesResult{TViesStatus::NotCheckable, notCheckableMessage() + QLatin1Char(' ') + q.reason, {}});
        return;
    }
    QByteArray body;
    QXmlStreamWriter w(&body);
    const QString soap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    const QString types = QStringLiteral("urn:ec.europa.eu:taxud:vies:services:checkVat:types");
    w.writeStartDocument();
    // Namespaces written before the first start element are declared on that element, so the
    // Envelope carries both prefixes for everything inside it.
    w.writeNamespace(soap, QStringLiteral("soapenv"));
    w.writeNamespace(types, QStringLiteral("urn"));
    w.writeStartElement(soap, QStringLiteral("Envelope"));
    w.writeEmptyElement(soap, QStringLiteral("Header"));
    w.writeStartElement(soap, QStringLiteral("Body"));
    w.writeStartElement(types, QStringLiteral("checkVat"));
    w.writeTextElement(types, QStringLiteral("countryCode"), q.country);
    w.writeTextElement(types, QStringLiteral("vatNumber"), q.number);
    // Closes checkVat, Body and Envelope, which are still open here; body is complete only after
    // this call.
    w.writeEndDocument();
    const QUrl url = serviceUrl();
    m_client.post(url, body, QByteArrayLiteral("text/xml; charset=utf-8"), [url, done = std::move(done)](const THttpReply& reply) {
        if (reply.failed) {
            done(TViesResult{TViesStatus::Unavailable, kUnavailable + QStringLiteral(": ") + reply.error + QLatin1Char('.'),
                             url.toString() + QLatin1Char(' ') + reply.detail});
            return;
        }
        // A fault comes with code 500 and its own envelope.
        TViesResult res = ParseViesResponse(reply.body);
        // With a status other than 200, a verdict in the body is not believed, but a fault's own
        // result stays. A 500 with INVALID_INPUT remains NotCheckable, while a 503 whose body says
        // "true" becomes Unavailable.
        if (reply.status != 200 && res.status != TViesStatus::Unavailable && res.status != TViesStatus::NotCheckable) {
            res = TViesResult{TViesStatus::Unavailable, kUnavailable + QStringLiteral(": kod odpowiedzi %1.").arg(reply.status),
                              url.toString()};
        }
        done(res);
    });
}

TViesResult CheckVatNumber(TViesClient& client, const QString& nip, const QString& country)
{
    // The callback writes to this local by reference, so the function must not return before the
    // callback has run. The result is assigned before finished() ends the wait.
    TViesResult result;
    WaitForCompletion([&](std::function<void()> finished) {
        client.check(nip, country, [&result, finished](const TViesResult& r) {
            result = r;
            finished();
        });
    });
    return result;
}
