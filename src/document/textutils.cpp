/*
 * Cleans, checks, escapes and formats short texts; each function works on its arguments alone and
 * keeps no state between calls, so the order of calls is free. A few build on others: ShortenText
 * measures a text after NormalizeSpaces, AlnumKey folds letters through ToAsciiLetters, and the
 * packed colour is split up for the overload with three channels. StrToBool and ParseDecimal leave
 * the reading itself to XmlToBool and Money. Bad input is treated in two ways: IsValidNIP answers
 * false, while ParseDecimal throws KvError.
 */
#include "document/textutils.h"

#include "document/kverror.h"
#include "document/xmlvalues.h"

QString NormalizeSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // By the end of the loop a leading or trailing run has shrunk to one space, so removing a
    // single character at each end is enough. For a text of blanks alone the first removal already
    // leaves nothing.
    bool lastSpace = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Code 0 lies outside the range and is kept as a character.
        if (u >= 1 && u <= 32) {
            if (!lastSpace)
                out += QLatin1Char(' ');
            lastSpace = true;
        } else {
            out += c;
            lastSpace = false;
        }
    }
    // Only the blanks made above are trimmed; other white space (a no-break space) is text.
    if (out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QString AppendSentence(const QString& text, const QString& addition, bool bilingual)
{
    if (text.isEmpty())
        return addition;
    return text + (bilingual ? QStringLiteral("\r\n") : QStringLiteral(". ")) + addition;
}

QString LeftChars(const QString& text, int count)
{
    // QString::left returns the whole text for a negative count, so counts of zero and below are
    // answered here.
    if (count <= 0)
        return {};
    return text.left(count);
}

bool IsValidNIP(const QString& text)
{
    QString s = text.trimmed().toUpper();
    auto isAZ = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    // Two leading letters count as a country prefix. A single leading letter is not taken off and
    // is refused by the digit loop below.
    if (s.size() >= 2 && isAZ(s[0]) && isAZ(s[1])) {
        if (!s.startsWith(QLatin1String("PL")))
            return false;
        s.remove(0, 2);
    }
    QString digits;
    for (const QChar c : s) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('/'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        digits += c;
    }
    if (digits.size() != 10)
        return false;
    static const int weights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * digits[i].digitValue();
    // For 1234563218 the weighted sum is 6+10+21+8+15+24+15+12+7 = 118, and 118 % 11 = 8 equals
    // the last digit. A remainder of 10 equals no digit, so such a number is refused whatever its
    // last digit.
    return sum % 11 == digits[9].digitValue();
}

QString DecodeAmpHex(const QString& text)
{
    auto hex = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&') && i + 1 < text.size()) {
            // The pair is tested before the hexadecimal form and used up whole, so "&&41" gives
            // "&41" and not "&A".
            if (text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
                continue;
            }
            if (i + 2 < text.size()) {
                const int hi = hex(text[i + 1]);
                const int lo = hex(text[i + 2]);
                if (hi >= 0 && lo >= 0) {
                    // "&41" gives 4 × 16 + 1 = 65, the letter A. Two digits reach codes 0 to 255
                    // only.
                    out += QChar(static_cast<ushort>(hi * 16 + lo));
                    i += 2;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

QString CsvQuote(const QString& text, const QString& separator, const QString& lineBreak, bool quote)
{
    const QString sep = separator.isEmpty() ? QStringLiteral(";") : separator;
    const QString br = lineBreak.isEmpty() ? QStringLiteral("\r\n") : lineBreak;
    QString out;
    out.reserve(text.size() + 8);
    bool hadBreak = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            // Doubling and break replacement happen even when `quote` is false; the flag decides
            // only about the outer quotes.
            out += QLatin1String("\"\"");
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CR LF or LF CR pair is one break.
            if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n')) &&
                text[i + 1] != c)
                ++i;
            out += br;
            hadBreak = true;
        } else {
            out += c;
        }
    }
    // The result is searched as well as the source, because a custom `lineBreak` can itself bring
    // in the separator.
    if (quote && (hadBreak || text.contains(QLatin1Char('"')) || text.contains(sep) || out.contains(sep) ||
                  out.contains(QLatin1Char('\r')) || out.contains(QLatin1Char('\n'))))
        return QLatin1Char('"') + out + QLatin1Char('"');
    return out;
}

QString DecodeSlashEscapes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('/') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            // Both slashes are used up together, so "//n" becomes "/n" and not a line break.
            if (n == QLatin1Char('/')) {
                out += QLatin1Char('/');
                ++i;
                continue;
            }
            if (n == QLatin1Char('s')) {
                out += QLatin1Char(';');
                ++i;
                continue;
            }
            if (n == QLatin1Char('n')) {
                out += QLatin1String("\r\n");
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString SafeFileName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        QChar r = c;
        if (u == '/' || u == '\\' || u == '|')
            r = QLatin1Char('-');
        else if (u < 32 || u == 127 || u == ':' || u == '*' || u == '?' || u == '"' || u == '<' || u == '>')
            r = QLatin1Char('_');
        // Underscores already in the text merge with the replaced characters: "a:*_b" becomes
        // "a_b". Runs of "-" are kept.
        if (r == QLatin1Char('_') && out.endsWith(QLatin1Char('_')))
            continue;
        out += r;
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("_");
    return out;
}

QString ColorToHex(int red, int green, int blue)
{
    // The mask keeps each channel at two digits: 256 becomes 00 and -1 becomes ff.
    return QStringLiteral("#%1%2%3")
        .arg(red & 0xff, 2, 16, QLatin1Char('0'))
        .arg(green & 0xff, 2, 16, QLatin1Char('0'))
        .arg(blue & 0xff, 2, 16, QLatin1Char('0'));
}

QString ColorToHex(qint64 storedColor)
{
    // A stored 255 gives "#ff0000" and 16711680 (255 × 65536) gives "#0000ff".
    return ColorToHex(static_cast<int>(storedColor & 0xff), static_cast<int>((storedColor >> 8) & 0xff),
                      static_cast<int>((storedColor >> 16) & 0xff));
}

QString SizeToText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // Integer division drops the remainder, so 2047 bytes read "1 KB".
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024) + QStringLiteral(" KB");
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

QString HexDump(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString ToAsciiLetters(const QString& text)
{
    // The two strings are paired by position and must stay equally long, as an index found in
    // `from` is used on `to`.
    static const QString from = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    static const QString to = QStringLiteral("acelnoszzACELNOSZZ");
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype k = from.indexOf(out[i]);
        if (k >= 0)
            out[i] = to[k];
    }
    return out;
}

QString AlnumKey(const QString& text)
{
    // Folding comes before the filter, so a Polish letter survives as its base letter instead of
    // being dropped.
    const QString folded = ToAsciiLetters(text).toLower();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            out += c;
    }
    return out;
}

QString ShortenText(const QString& text, int width)
{
    const QString s = NormalizeSpaces(text);
    if (s.size() <= width)
        return s;
    // A cut needs at least one character before the dots, so widths of 1 and below give the dots
    // alone.
    if (width <= 1)
        return QStringLiteral("...");
    // The blank searched for lies among the first `width` characters, in their second half.
    for (qsizetype p = width - 1; p >= width / 2; --p) {
        // With width 10, "Ala ma kota i psa" is searched from index 9 down to 5; the blank at 6
        // gives "Ala ma...". The dots are added on top of the width.
        if (s[p] == QLatin1Char(' '))
            return s.left(p) + QStringLiteral("...");
    }
    return s.left(width - 1) + QStringLiteral("...");
}

bool StrToBool(const QString& text)
{
    return XmlToBool(text);
}

QString BoolToStr(bool value, int style)
{
    switch (style) {
    case 1: return value ? QStringLiteral("yes") : QStringLiteral("no");
    case 2: return value ? QStringLiteral("true") : QStringLiteral("false");
    case 3: return value ? QStringLiteral("on") : QStringLiteral("off");
    default: return value ? QStringLiteral("1") : QStringLiteral("0");
    }
}

Money ParseDecimal(const QString& text)
{
    QString t = text;
    // Only the first full stop is replaced. The change is made on a copy so that the error message
    // can quote the text as typed.
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        t[dot] = QLatin1Char(',');
    bool ok = false;
    const Money m = Money::fromString(t, &ok);
    if (!ok)
        throw KvError(NumberErrorMessage(text), QStringLiteral("not a decimal"));
    return m;
}
