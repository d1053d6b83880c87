/*
 * Turns document values into text and back. Readers of booleans, integers, floating point and
 * dates trim their input and throw KvError with the offending text when it does not fit, so a bad
 * value never becomes a silent default. The amount and floating-point writers share one
 * process-wide decimal separator; changing it alters later output only, since XmlToDouble takes a
 * comma or a full stop whatever the setting.
 */
#include "document/xmlvalues.h"

#include <cmath>

#include "document/kverror.h"

namespace {
QChar g_decimalSeparator = QLatin1Char(',');
}

QDate ZeroDate()
{
    return QDate(1899, 12, 30);
}

bool IsZeroDate(const QDate& d)
{
    // Both forms must count as no date, because DateToXml writes an invalid date as 1899-12-30,
    // which reads back as a valid one.
    return !d.isValid() || d == ZeroDate();
}

QChar DecimalSeparator()
{
    return g_decimalSeparator;
}

void SetDecimalSeparator(QChar separator)
{
    g_decimalSeparator = separator;
}

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each source character is replaced once and the output is not scanned again, so the
        // ampersand of an inserted entity stays as it is: a<b gives a&lt;b, not a&amp;lt;b.
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString XmlEscapeNoQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

bool XmlToBool(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("on") ||
        t == QLatin1String("tak") || t == QLatin1String("prawda") || t == QLatin1String("1"))
        return true;
    // Empty text reads as false, but other unlisted text, such as "2", goes on to the throw.
    if (t.isEmpty() || t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("off") ||
        t == QLatin1String("nie") || t == QStringLiteral("fałsz") || t == QLatin1String("0"))
        return false;
    throw KvError(QStringLiteral("StrToBool convert error. Cannot convert string: ") + text);
}

int XmlToInt(const QString& text)
{
    bool ok = false;
    // Empty text, trailing characters and values beyond int, such as 2147483648, all leave ok
    // false.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw KvError(NumberErrorMessage(text), QStringLiteral("not an integer"));
    return v;
}

Money XmlToMoney(const QString& text)
{
    return Money::parse(text);
}

double XmlToDouble(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw KvError(NumberErrorMessage(text), QStringLiteral("not a floating point value"));
    return v;
}

QDate XmlToDate(const QString& text)
{
    const QString t = text.trimmed();
    // 2024-3-5 fails this two-digit form and is read by the second one below; 2023-02-29 fails
    // both, as no such day exists.
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        // Single-digit months and days are accepted as well.
        const QDate d2 = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
        if (d2.isValid())
            return d2;
        throw KvError(QStringLiteral("Nieprawidłowa data: %1.").arg(QuoteForMessage(text)),
                      QStringLiteral("not a date"));
    }
    return d;
}

QString MoneyToXml(Money value, int decimals)
{
    return value.toString(decimals, g_decimalSeparator);
}

QString DoubleToXml(double value, int decimals)
{
    QString s = QString::number(value, 'f', decimals);
    // QString::number writes a full stop and no group separators, so this replaces the decimal
    // mark alone: 1234.5 becomes 1234,5000 with a comma in force.
    if (g_decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), g_decimalSeparator);
    return s;
}

QString DateToXml(const QDate& d)
{
    return (d.isValid() ? d : ZeroDate()).toString(QStringLiteral("yyyy-MM-dd"));
}
