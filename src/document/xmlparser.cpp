/*
 * Reads XML held in memory as a stream of parts: each Scan() call moves past one tag, text run,
 * comment or declaration and leaves its type, name, text and attributes in the parser until the
 * next call. Load a buffer first, then call Scan until it returns false. Errors are thrown as
 * KvError with the position moved to the faulty place, so that XmlReadError can quote the text
 * found there. ScanElements builds on Scan to hand whole elements to callbacks, and CheckNesting
 * can be switched on at a tag to verify that the tags from there on close in order.
 */
#include "document/xmlparser.h"

#include <algorithm>

#include <QStringList>

#include "document/kverror.h"

namespace {

// The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
// there and fail the 0x80 test. Accepting them all keeps non-ASCII names in one piece.
bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void TXmlParser::LoadFromBuffer(const QByteArray& bytes)
{
    m_data = bytes;
    // A byte-order mark is not part of the text.
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_data.remove(0, 3);
    StartScan();
}

// Goes back to the start of the same buffer, which is kept, and switches nesting checks off.
void TXmlParser::StartScan()
{
    m_checking = false;
    m_checkedClosed = false;
    m_open.clear();
    m_pos = 0;
    m_type = ptNone;
    m_name.clear();
    m_content.clear();
    m_attrs.clear();
}

// Moves to a byte offset, limited to the buffer. With the type cleared, IsStartTag and IsEndTag
// answer false until the next Scan. The open-element list of a running nesting check is left as it
// was.
void TXmlParser::SetPosition(qsizetype pos)
{
    m_pos = std::clamp<qsizetype>(pos, 0, m_data.size());
    m_type = ptNone;
}

bool TXmlParser::HasAttr(const QString& name) const
{
    for (const auto& a : m_attrs)
        if (a.name == name)
            return true;
    return false;
}

// A missing attribute and an empty one both give an empty string; HasAttr tells them apart. If a
// name is repeated, the first one wins.
QString TXmlParser::Attr(const QString& name) const
{
    for (const auto& a : m_attrs)
        if (a.name == name)
            return a.value;
    return {};
}

// An empty tag such as <a/> counts as both a start and an end tag, so this and IsEndTag are both
// true for it.
bool TXmlParser::IsStartTag(const QString& name) const
{
    return (m_type == ptStartTag || m_type == ptEmptyTag) && m_name == name;
}

bool TXmlParser::IsEndTag(const QString& name) const
{
    return (m_type == ptEndTag || m_type == ptEmptyTag) && m_name == name;
}

QString TXmlParser::TextAhead(int count) const
{
    // Decode a little more than needed; a multi-byte character is at most four bytes.
    const QByteArray chunk = m_data.mid(m_pos, qsizetype(count) * 4);
    return QString::fromUtf8(chunk).left(count);
}

// Always throws, so callers go on without checking a result. The position is moved first because
// TextAhead reads from it when the error text is built.
void TXmlParser::fail(const QString& what, qsizetype at)
{
    m_pos = at;
    throw KvError(what, QStringLiteral("XML parse error at byte %1").arg(at));
}

QString TXmlParser::decodeText(qsizetype from, qsizetype to, bool resolveEntities)
{
    const QByteArray raw = m_data.mid(from, to - from);
    // Text without '&' needs no byte-by-byte pass. Otherwise references are replaced while still
    // in UTF-8, and the result is converted once at the end.
    if (!resolveEntities || !raw.contains('&'))
        return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '&') {
            out.append(c);
            continue;
        }
        // The distance limit keeps a stray '&' from pairing with a semicolon far off in the text.
        // The longest ordinary forms fit: in "&#x10FFFF;" the semicolon is 9 bytes on.
        const qsizetype semi = raw.indexOf(';', i);
        if (semi < 0 || semi - i > 12)
            fail(QStringLiteral("Nieprawidłowa encja XML."), from + i);
        const QByteArray ent = raw.mid(i + 1, semi - i - 1);
        if (ent == "amp")
            out.append('&');
        else if (ent == "lt")
            out.append('<');
        else if (ent == "gt")
            out.append('>');
        else if (ent == "quot")
            out.append('"');
        else if (ent == "apos")
            out.append('\'');
        else if (ent.startsWith('#')) {
            bool ok = false;
            uint code = ent.startsWith("#x") || ent.startsWith("#X") ? ent.mid(2).toUInt(&ok, 16)
                                                                     : ent.mid(1).toUInt(&ok, 10);
            // Rejects zero, surrogates and values past the Unicode range, none of which is a
            // character XML can hold. &#xD3; passes and is appended as the two UTF-8 bytes of "Ó".
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                fail(QStringLiteral("Nieprawidłowa encja XML."), from + i);
            const char32_t cp = code;
            out.append(QString::fromUcs4(&cp, 1).toUtf8());
        } else {
            fail(QStringLiteral("Nieprawidłowa encja XML."), from + i);
        }
        // The loop's own increment then steps past the semicolon.
        i = semi;
    }
    return QString::fromUtf8(out);
}

// Reads one tag and sets the type and the new position only once its end is found. For <a x="1"/>
// at offset 0 it stores name "a" and attribute x, meets '/' at 8 and leaves the position at 10.
// Syntax errors point at the tag's '<', a bad entity in a value at the entity.
void TXmlParser::parseTag(qsizetype start)
{
    // start points at '<'; the tag is not a comment, PI, CDATA or declaration.
    const qsizetype n = m_data.size();
    qsizetype i = start + 1;
    bool closing = false;
    if (i < n && m_data[i] == '/') {
        closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && isNameChar(m_data[i]))
        ++i;
    if (i == nameStart)
        fail(QStringLiteral("Nieprawidłowy znacznik XML."), start);
    m_name = QString::fromUtf8(m_data.mid(nameStart, i - nameStart));
    m_attrs.clear();
    for (;;) {
        while (i < n && isSpace(m_data[i]))
            ++i;
        if (i >= n)
            fail(QStringLiteral("Nieoczekiwany koniec pliku wewnątrz znacznika."), start);
        const char c = m_data[i];
        if (c == '>') {
            m_type = closing ? ptEndTag : ptStartTag;
            m_pos = i + 1;
            return;
        }
        if (c == '/' && !closing) {
            if (i + 1 < n && m_data[i + 1] == '>') {
                m_type = ptEmptyTag;
                m_pos = i + 2;
                return;
            }
            fail(QStringLiteral("Nieprawidłowy znacznik XML."), start);
        }
        // A closing tag may have white space before '>' but nothing else, so neither attributes
        // nor a slash get past here.
        if (closing)
            fail(QStringLiteral("Nieprawidłowy znacznik zamykający XML."), start);
        const qsizetype an = i;
        while (i < n && isNameChar(m_data[i]))
            ++i;
        if (i == an)
            fail(QStringLiteral("Nieprawidłowy atrybut XML."), start);
        Attribute attr;
        attr.name = QString::fromUtf8(m_data.mid(an, i - an));
        while (i < n && isSpace(m_data[i]))
            ++i;
        if (i >= n || m_data[i] != '=')
            fail(QStringLiteral("Nieprawidłowy atrybut XML."), start);
        ++i;
        while (i < n && isSpace(m_data[i]))
            ++i;
        if (i >= n || (m_data[i] != '"' && m_data[i] != '\''))
            fail(QStringLiteral("Nieprawidłowy atrybut XML."), start);
        const char quote = m_data[i++];
        const qsizetype vs = i;
        // Looks for the same quote that opened the value, so '>' and the other kind of quote may
        // stand inside it.
        const qsizetype ve = m_data.indexOf(quote, vs);
        if (ve < 0)
            fail(QStringLiteral("Nieoczekiwany koniec pliku wewnątrz znacznika."), start);
        attr.value = decodeText(vs, ve, true);
        m_attrs.append(attr);
        i = ve + 1;
    }
}

bool TXmlParser::Scan()
{
    const qsizetype n = m_data.size();
    // Cleared first, so nothing of the previous part remains, even when the end is reached or an
    // error is thrown.
    m_content.clear();
    m_attrs.clear();
    m_name.clear();
    m_type = ptNone;
    if (m_pos >= n)
        return false;
    const qsizetype start = m_pos;
    // Everything up to the next '<' is one text part, including plain white space between tags;
    // telling data from layout is left to ScanElements.
    if (m_data[start] != '<') {
        qsizetype end = m_data.indexOf('<', start);
        if (end < 0)
            end = n;
        m_content = decodeText(start, end, true);
        m_type = ptContent;
        m_pos = end;
        return true;
    }
    // Finds the terminator, sets the type and moves past it; returns where the terminator starts,
    // which CDATA needs to cut out its text.
    auto endOf = [&](const char* terminator, PartType type) {
        const qsizetype e = m_data.indexOf(terminator, start);
        if (e < 0)
            fail(QStringLiteral("Nieoczekiwany koniec pliku."), start);
        m_type = type;
        m_pos = e + qsizetype(qstrlen(terminator));
        return e;
    };
    if (QByteArrayView(m_data).sliced(start).startsWith("<?")) {
        endOf("?>", ptPI);
        if (QByteArrayView(m_data).sliced(start).startsWith("<?xml"))
            m_type = ptXmlProlog;
        return true;
    }
    // Nine bytes are enough for the longest opening tested, "<![CDATA[". Comments and CDATA must
    // be tested before the plain "<!" they also start with.
    const QByteArray head = m_data.mid(start, 9);
    if (head.startsWith("<!--")) {
        endOf("-->", ptComment);
        return true;
    }
    if (head.startsWith("<![CDATA[")) {
        const qsizetype e = endOf("]]>", ptCData);
        // Taken without resolving entities: &amp; inside CDATA stays five characters.
        m_content = QString::fromUtf8(m_data.mid(start + 9, e - start - 9));
        return true;
    }
    if (head.startsWith("<!")) {
        // A declaration; an internal subset in brackets may hold '>' characters.
        qsizetype i = start + 2;
        int bracket = 0;
        for (; i < n; ++i) {
            const char c = m_data[i];
            if (c == '[')
                ++bracket;
            else if (c == ']')
                --bracket;
            else if (c == '>' && bracket <= 0)
                break;
        }
        if (i >= n)
            fail(QStringLiteral("Nieoczekiwany koniec pliku."), start);
        m_type = ptDtd;
        m_pos = i + 1;
        return true;
    }
    parseTag(start);
    if (m_checking)
        checkNesting(start);
    return true;
}

// Call it while the parser stands on the element to be checked: that element becomes the bottom of
// the open list. An empty tag is complete at once; on any other part than a tag that opens, no
// checking starts.
void TXmlParser::CheckNesting()
{
    m_open = QStringList{m_name};
    m_checking = m_type == ptStartTag;
    m_checkedClosed = m_type == ptEmptyTag;
}

void TXmlParser::checkNesting(qsizetype start)
{
    if (m_type == ptStartTag) {
        m_open.append(m_name);
    } else if (m_type == ptEndTag) {
        // The list can't be empty here: it starts with one name, and checking stops as soon as the
        // last one is removed. For <a><b></a> it holds a and b, so </a> is refused.
        if (m_name != m_open.last()) {
            // Scan has already moved past the tag; going back makes the quoted text begin with the
            // wrong tag.
            m_pos = start;
            throw KvError(QStringLiteral("Znacznik </%1> nie zamyka elementu <%2>.")
                              .arg(m_name.left(40), m_open.last().left(40)));
        }
        m_open.removeLast();
        if (m_open.isEmpty()) {
            m_checking = false;
            m_checkedClosed = true;
        }
    }
}

// Builds the error but leaves throwing to the caller. Call it before the parser moves on, as the
// quote is taken from the current position.
KvError XmlReadError(const TXmlParser& parser, const QString& cause, bool withCause)
{
    QString text = QStringLiteral("Błąd w pliku w pobliżu:\r\n\"(...) ") + parser.TextAhead(100) +
                   QStringLiteral(" (...)\".");
    if (withCause)
        text += QStringLiteral("\r\nTreść błędu: \r\n") + cause;
    return KvError(text, cause);
}

void RethrowAsReadError(const TXmlParser& parser, const KvError& e)
{
    // An error that already quotes its place goes on unchanged, so nested readers don't wrap it
    // twice. This text must match the opening of XmlReadError's message; change both together.
    if (e.message().startsWith(QStringLiteral("Błąd w pliku w pobliżu:")))
        throw e;
    throw XmlReadError(parser, e.message(), true);
}

// Hands each element's text to `end` when its tag closes. In <a>x<b>y</b>z</a> b gets "y" and a
// gets an empty text: a new start tag discards what was collected, and text after a child is
// ignored. `start` may be null, `end` may not.
void ScanElements(TXmlParser& parser, const QStringList& ends, const XmlStartFn& start, const XmlEndFn& end)
{
    QString collected;
    // Only text directly inside an open element is data; white space between elements is not.
    bool inElement = false;
    while (parser.Scan()) {
        switch (parser.CurPartType()) {
        case TXmlParser::ptStartTag:
            collected = QString();
            inElement = false;
            // True means the callback has dealt with the element itself, so no text is collected
            // for it.
            if (start && start(parser, parser.CurName()))
                break;
            inElement = true;
            break;
        case TXmlParser::ptContent:
        case TXmlParser::ptCData:
            if (inElement)
                collected += parser.CurContent();
            break;
        case TXmlParser::ptEmptyTag:
        case TXmlParser::ptEndTag: {
            // Checked before `end` is called, so the closing element is not reported; the parser
            // is left just after its tag. An empty tag of that name stops the scan too.
            if (ends.contains(parser.CurName()))
                return;
            const bool empty = parser.CurPartType() == TXmlParser::ptEmptyTag;
            end(parser.CurName(), empty ? QString() : collected, empty);
            collected = QString();
            inElement = false;
            break;
        }
        // Comments and processing instructions don't interrupt the text: ab<!-- -->cd is collected
        // as "abcd".
        default:
            break;
        }
    }
    // With no end names, running to the end of the data is the normal finish; otherwise the
    // enclosing element was never closed.
    if (!ends.isEmpty())
        throw KvError(QStringLiteral("Nieoczekiwany koniec pliku: brak znacznika </%1>.").arg(ends.value(0)));
}

void ScanChildElements(TXmlParser& parser, const QStringList& ends,
                       const std::function<void(const QString& name, const QString& text)>& take)
{
    ScanElements(parser, ends, nullptr, [&take](const QString& name, const QString& text, bool) { take(name, text); });
}

QString XmlLine2(const QString& name, const QString& value)
{
    // Both arguments go into one arg call, so a "%1" inside the value is not replaced in turn. The
    // value is inserted as it stands and must already be escaped.
    return QStringLiteral("  <%1>%2</%1>\r\n").arg(name, value);
}
