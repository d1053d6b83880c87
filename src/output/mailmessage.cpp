/*
 * Builds a complete e-mail as bytes, from the header lines to the closing boundary.
 * BuildMailMessage refuses a message without recipients, writes the headers through helpers that
 * quote or encode display names and the subject, then appends the body and each attachment as
 * separate parts divided by one boundary. Every address passes through mailbox(), which throws
 * KvError for one that IsPlainMailAddress rejects, so an error leaves the caller with no
 * half-built message. No state is kept between calls.
 */
#include "output/mailmessage.h"

#include <QRegularExpression>
#include <QUuid>

#include "document/kverror.h"

namespace {

// Accepts the codes 0x20 to 0x7E. An empty text passes too, so an empty subject goes out plain.
bool isAsciiPrintable(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Line breaks and tabs of a header text become one blank.
QString flattened(const QString& text)
{
    QString t = text;
    t.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
    return t;
}

// Encoded words of whole characters (at most 45 bytes each, so every word stays within the
// line length).
QByteArray encodedWords(const QString& t)
{
    QByteArray out;
    QByteArray chunk;
    // Ends the current word. Words after the first start on a folded line (CR LF and a blank), and
    // a reader drops that gap between neighbouring encoded words. An empty chunk adds nothing.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < t.size(); ++i) {
        // A surrogate pair is taken as one step of two units, since half a pair cannot be written
        // as UTF-8.
        int n = t.at(i).isHighSurrogate() && i + 1 < t.size() ? 2 : 1;
        const QByteArray bytes = t.mid(i, n).toUtf8();
        // 45 bytes become 60 base64 characters, 72 with the 12 of the frame around them, below the
        // limit of 75 for one encoded word.
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += n - 1;
    }
    flush();
    return out;
}

// A header text: plain when it is printable ASCII, else encoded words.
QByteArray headerText(const QString& text)
{
    const QString t = flattened(text);
    // A plain text holding "=?" is encoded as well, as a mail reader could take it for an encoded
    // word and decode it.
    if (isAsciiPrintable(t) && !t.contains(QLatin1String("=?")))
        return t.toLatin1();
    return encodedWords(t);
}

QByteArray mailbox(const TMailAddress& a)
{
    if (!IsPlainMailAddress(a.Address))
        throw KvError(QStringLiteral("Nieprawidłowy adres e-mail: %1").arg(QuoteForMessage(a.Address)));
    // A display name is always a quoted string or encoded words: bare, a name flattened from
    // several lines ("Jan\r\nBcc: x@y") would read as more addresses.
    const QString name = flattened(a.Name).trimmed();
    if (name.isEmpty())
        return a.Address.toLatin1();
    QByteArray display;
    if (isAsciiPrintable(name) && !name.contains(QLatin1String("=?"))) {
        QString q = name;
        // Backslashes are doubled first; the other way round, the backslashes put before the
        // quotes would be doubled too.
        q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        display = '"' + q.toLatin1() + '"';
    } else {
        display = encodedWords(name);
    }
    return display + " <" + a.Address.toLatin1() + '>';
}

QByteArray mailboxList(const QList<TMailAddress>& list)
{
    QByteArray out;
    for (const TMailAddress& a : list) {
        if (!out.isEmpty())
            out += ",\r\n ";
        out += mailbox(a);
    }
    return out;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// RFC 2231 form of a file name for the Content-Disposition parameter.
QByteArray extendedValue(const QString& s)
{
    QByteArray out = "UTF-8''";
    for (char c : s.toUtf8()) {
        // char may be signed, so the byte goes through uchar before the comparisons and the hex
        // form: "ł" becomes %C5%82.
        const uchar u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.' || c == '-' || c == '_')
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

} // namespace

bool IsPlainMailAddress(const QString& address)
{
    // The domain starts and ends with a letter or digit; the optional group lets a domain of a
    // single character match.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return address.size() <= 254 && re.match(address).hasMatch();
}

QByteArray BuildMailMessage(const TMailMessage& m)
{
    if (m.To.isEmpty())
        throw KvError(QStringLiteral("Nie podano adresu email odbiorcy."));
    const QDateTime date = m.Date.isValid() ? m.Date : QDateTime::currentDateTime();
    // The boundary holds "=", which is why the Content-Type header below puts it in quotes.
    const QByteArray boundary = "=_kv2_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    const QString domain = m.From.Address.section(QLatin1Char('@'), 1);
    const QByteArray id = m.MessageId.isEmpty()
                              ? "<" + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + "@" +
                                    (domain.isEmpty() ? QByteArray("kalvero2") : domain.toLatin1()) + ">"
                              : m.MessageId.toLatin1();

    QByteArray out;
    out += "From: " + mailbox(m.From) + "\r\n";
    out += "To: " + mailboxList(m.To) + "\r\n";
    if (!m.Cc.isEmpty())
        out += "Cc: " + mailboxList(m.Cc) + "\r\n";
    out += "Subject: " + headerText(m.Subject) + "\r\n";
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "Message-ID: " + id + "\r\n";
    if (m.DispositionNotification)
        out += "Disposition-Notification-To: " + mailbox(m.From) + "\r\n";
    out += "X-Mailer: kalVERO2\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";

    // The body in 8 bits as long as every line fits a mail line, else in base64.
    QString body = m.Body;
    // CR LF goes first, or each pair would turn into two line breaks. All line ends are then LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray text = body.toUtf8();
    bool longLine = false;
    // Lengths count UTF-8 bytes, not characters: a line of 500 "ł" has 1000 bytes and sends the
    // whole body to base64.
    for (const QByteArray& l : text.split('\n'))
        longLine = longLine || l.size() > 998;
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    if (longLine) {
        out += "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(text);
    } else {
        QByteArray crlf = text;
        crlf.replace("\n", "\r\n");
        // The closing CR LF puts the next boundary at the start of a line even when the body ends
        // without a break.
        out += "Content-Transfer-Encoding: 8bit\r\n\r\n" + crlf + "\r\n";
    }
    for (const TMailAttachment& a : m.Attachments) {
        QString plain = a.FileName;
        // The plain name is for readers that ignore filename*: "żółw.pdf" becomes "___w.pdf",
        // while filename* below carries the full name.
        plain.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]")), QStringLiteral("_"));
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + a.ContentType + "; name=\"" + plain.toLatin1() + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + plain.toLatin1() + "\";\r\n filename*=" +
               extendedValue(a.FileName) + "\r\n\r\n";
        out += base64Lines(a.Data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}
