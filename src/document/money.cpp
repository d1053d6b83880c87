#include "document/money.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/kverror.h"

namespace {

constexpr long double kMaxRaw = 9.2233720368547758e18L;

std::int64_t roundHalfEven(long double v)
{
    // nearbyintl honours the current rounding mode, which is round-to-nearest-even by default;
    // compute explicitly so that a changed mode elsewhere cannot change invoice figures.
    long double fl = std::floor(v);
    long double diff = v - fl;
    long double r;
    if (diff > 0.5L)
        r = fl + 1.0L;
    else if (diff < 0.5L)
        r = fl;
    else
        r = (std::fmod(fl, 2.0L) == 0.0L) ? fl : fl + 1.0L;
    if (!(r > -kMaxRaw && r < kMaxRaw))
        throw KvError(QStringLiteral("Przekroczenie zakresu wartości kwoty."),
                      QStringLiteral("money overflow: %1").arg(static_cast<double>(v)));
    return static_cast<std::int64_t>(r);
}

} // namespace

Money Money::fromReal(long double value)
{
    if (std::isnan(value))
        throw KvError(QStringLiteral("Nieprawidłowa wartość kwoty."), QStringLiteral("NaN"));
    return Money(roundHalfEven(value * 10000.0L));
}

Money Money::fromString(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    int i = 0;
    bool negative = false;
    if (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-')) {
        negative = s[0] == QLatin1Char('-');
        ++i;
    }
    // Digits before and after the separator, collected exactly.
    QString intPart;
    QString fracPart;
    bool seenSep = false;
    int exponent = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128) {
            (seenSep ? fracPart : intPart).append(c);
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !seenSep) {
            seenSep = true;
        } else if (c == QLatin1Char('e') || c == QLatin1Char('E')) {
            bool expOk = false;
            exponent = s.mid(i + 1).toInt(&expOk);
            if (!expOk || s.mid(i + 1).contains(QLatin1Char(' ')))
                return {};
            i = s.size();
            break;
        } else {
            return {};
        }
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        return {};
    // Shift the digit string by the exponent, then round at the fourth decimal.
    QString digits = intPart + fracPart;
    int pointPos = intPart.size() + exponent; // digits before the decimal point
    if (pointPos < 0) {
        digits = QString(-pointPos, QLatin1Char('0')) + digits;
        pointPos = 0;
    }
    while (digits.size() < pointPos + 4)
        digits.append(QLatin1Char('0'));
    QString kept = digits.left(pointPos + 4);
    QString rest = digits.mid(pointPos + 4);
    // strip leading zeros to keep the conversion in range
    int nz = 0;
    while (nz < kept.size() - 1 && kept[nz] == QLatin1Char('0'))
        ++nz;
    kept = kept.mid(nz);
    if (kept.size() > 19)
        return {};
    bool convOk = false;
    qulonglong mag = kept.toULongLong(&convOk);
    if (!convOk || mag > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()))
        return {};
    if (!rest.isEmpty()) {
        const int first = rest[0].digitValue();
        bool moreNonZero = false;
        for (int k = 1; k < rest.size(); ++k)
            if (rest[k] != QLatin1Char('0'))
                moreNonZero = true;
        if (first > 5 || (first == 5 && (moreNonZero || (mag % 2) == 1)))
            ++mag;
    }
    if (ok)
        *ok = true;
    const auto v = static_cast<std::int64_t>(mag);
    return Money(negative ? -v : v);
}

Money Money::parse(const QString& text)
{
    bool ok = false;
    Money m = fromString(text, &ok);
    if (!ok)
        throw KvError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return m;
}

QString Money::toString(int decimals, QChar separator) const
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t v = m_raw;
    static constexpr std::int64_t pow10[] = {10000, 1000, 100, 10, 1};
    const std::int64_t unit = pow10[decimals];
    if (unit > 1) {
        const std::int64_t rem = v % unit;
        v -= rem;
        if (rem * 2 >= unit)
            v += unit;
        else if (rem * 2 <= -unit)
            v -= unit;
    }
    const bool negative = v < 0;
    const std::uint64_t mag = negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    QString intText = QString::number(mag / Scale);
    QString out = negative ? QStringLiteral("-") : QString();
    out += intText;
    if (decimals > 0) {
        QString frac = QString::number(mag % Scale).rightJustified(4, QLatin1Char('0'));
        out += separator;
        out += frac.left(decimals);
    }
    return out;
}

Money Money::operator*(Money o) const
{
    return Money(roundHalfEven(static_cast<long double>(m_raw) * static_cast<long double>(o.m_raw) / 10000.0L));
}

Money Money::operator/(Money o) const
{
    if (o.m_raw == 0)
        throw KvError(QStringLiteral("Dzielenie przez zero."), QStringLiteral("money division by zero"));
    return Money(roundHalfEven(static_cast<long double>(m_raw) * 10000.0L / static_cast<long double>(o.m_raw)));
}

Money Money::operator*(double quantity) const
{
    return Money(roundHalfEven(static_cast<long double>(m_raw) * static_cast<long double>(quantity)));
}

Money RoundToGrosz(Money value)
{
    const std::int64_t raw = value.raw();
    const std::int64_t rem = raw % 100; // fraction of 100·x, in 1/100 of a grosz
    std::int64_t r = raw - rem;
    if (rem >= 50)
        r += 100;
    else if (rem <= -50)
        r -= 100;
    return Money::fromRaw(r);
}

Money ClampRate(Money rate)
{
    if (rate < Money())
        return Money();
    if (rate > Money::fromUnits(1))
        return Money::fromUnits(1);
    return rate;
}

bool VatCode::isCode(Money rate)
{
    return rate == Exempt || rate == NotSubject || rate == NoSettlement || rate == ReverseCharge;
}
