#include "document/xmlout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdint>

#include <QDate>
#include <QString>

#include "document/money.h"
#include "document/xmlvalues.h"

namespace {

enum class Escape { None, NoQuotes, All };

// One pass over the UTF-16 text: the escapes, then UTF-8. Pairs of surrogates make one
// character; a surrogate without its partner goes through Qt's encoder so that the bytes are
// those of QString::toUtf8 whatever the text holds.
template <Escape E>
void put(QByteArray& out, QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return;
    const qsizetype start = out.size();
    // At most six bytes a code unit ("&quot;"; three for a character of the BMP).
    out.resize(start + n * 6);
    char* const base = out.data();
    char* p = base + start;
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if constexpr (E != Escape::None) {
                switch (c) {
                case '&': std::memcpy(p, "&amp;", 5); p += 5; continue;
                case '<': std::memcpy(p, "&lt;", 4); p += 4; continue;
                case '>': std::memcpy(p, "&gt;", 4); p += 4; continue;
                case '"':
                    if constexpr (E == Escape::All) {
                        std::memcpy(p, "&quot;", 6);
                        p += 6;
                        continue;
                    }
                    break;
                default: break;
                }
            }
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            *p++ = char(0xF0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3F));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
            ++i;
        } else {
            // A lone surrogate: the run of surrogates as Qt encodes it (never longer than the
            // six bytes a unit reserved above allow).
            qsizetype j = i + 1;
            while (j < n && s[j] >= 0xD800 && s[j] <= 0xDFFF)
                ++j;
            const QByteArray bytes = text.sliced(i, j - i).toUtf8();
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
            p += bytes.size();
            i = j - 1;
        }
    }
    out.resize(p - base);
}

void putSeparator(QByteArray& out)
{
    const QChar sep = DecimalSeparator();
    if (sep.unicode() < 0x80)
        out += char(sep.unicode());
    else
        XmlOut::Text(out, QStringView(&sep, 1));
}

} // namespace

namespace XmlOut {

void Text(QByteArray& out, QStringView text)
{
    put<Escape::None>(out, text);
}

void Escaped(QByteArray& out, QStringView text)
{
    put<Escape::All>(out, text);
}

void EscapedNoQuotes(QByteArray& out, QStringView text)
{
    put<Escape::NoQuotes>(out, text);
}

void Int(QByteArray& out, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, r.ptr - buf);
}

void MoneyValue(QByteArray& out, const Money& value, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    bool negative = false;
    std::uint64_t mag = 0;
    value.roundedParts(decimals, negative, mag);
    char buf[32];
    char* p = buf;
    if (negative)
        *p++ = '-';
    p = std::to_chars(p, buf + sizeof(buf), mag / std::uint64_t(Money::Scale)).ptr;
    out.append(buf, p - buf);
    if (decimals > 0) {
        putSeparator(out);
        const auto frac = unsigned(mag % std::uint64_t(Money::Scale));
        const char digits[4] = {char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                                char('0' + frac % 10)};
        out.append(digits, decimals);
    }
}

void Double(QByteArray& out, double v, int decimals)
{
    // Rare in a document: Qt's own formatting, so that every value reads as it always did.
    Text(out, DoubleToXml(v, decimals));
}

void Date(QByteArray& out, const QDate& d)
{
    const QDate date = d.isValid() ? d : ZeroDate();
    int y = 0, m = 0, day = 0;
    date.getDate(&y, &m, &day);
    if (y < 1000 || y > 9999) {
        Text(out, DateToXml(date));
        return;
    }
    const char buf[10] = {char('0' + y / 1000),     char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                          char('0' + y % 10),       '-',
                          char('0' + m / 10),       char('0' + m % 10),       '-',
                          char('0' + day / 10),     char('0' + day % 10)};
    out.append(buf, 10);
}

} // namespace XmlOut
