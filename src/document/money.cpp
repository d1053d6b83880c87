/*
 * Does exact arithmetic on amounts kept as a 64-bit count of ten-thousandths, and reads, prints
 * and checks them. Products and quotients go through 128-bit intermediates and are rounded once,
 * at the end. Two rounding rules live side by side: arithmetic and text parsing send ties to the
 * even neighbour, while printing and RoundToGrosz send them away from zero. Arithmetic that leaves
 * the range throws KvError; fromString and fromInput report bad text through `ok` and return zero.
 */
#include "document/money.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QRegularExpression>

#include "document/kverror.h"

namespace {

using Wide = __int128;

// Compared strictly before the cast in roundHalfEven, because converting a floating value outside
// the 64-bit range is undefined in C++.
constexpr long double kMaxRaw = 9.2233720368547758e18L;

const QString& rangeMessage()
{
    static const QString text = QStringLiteral("Przekroczenie zakresu wartości kwoty.");
    return text;
}

// The gate from 128 to 64 bits: a bare cast would drop the high bits and yield a wrong amount
// without notice.
std::int64_t checkedRaw(Wide v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        Money::throwRange();
    return static_cast<std::int64_t>(v);
}

// num / den to the nearest integer, ties to even; exact for every 128-bit operand.
std::int64_t divideHalfEven(Wide num, Wide den)
{
    // With a positive divisor the sign of the result is that of `num`, which the tie test and the
    // correction below rely on.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Division truncates toward zero, so a correction moves away from zero. 25/10 gives q = 2 with
    // a tie and stays 2; 35/10 gives 3, odd, and becomes 4; -35/10 becomes -4. The sign is taken
    // from `num` because q may be 0, as for -7/10, which has to become -1.
    Wide q = num / den;
    const Wide rem = num % den; // same sign as num
    const Wide twice = (rem < 0 ? -rem : rem) * 2;
    if (twice > den || (twice == den && (q % 2) != 0))
        q += num < 0 ? -1 : 1;
    return checkedRaw(q);
}

// A finite double as mantissa × 2^exponent, the mantissa a 53-bit integer.
void splitDouble(double v, std::int64_t& mantissa, int& exponent)
{
    if (!std::isfinite(v))
        Money::throwRange();
    int e = 0;
    // frexp returns a fraction of magnitude 0.5 up to 1, and a double has 53 significant bits, so
    // scaling by 2^53 leaves a whole number and loses nothing. 1.5 is 0.75 × 2^1, which gives
    // mantissa 0.75 × 2^53 and exponent -52.
    const double frac = std::frexp(v, &e);
    mantissa = static_cast<std::int64_t>(std::ldexp(frac, 53));
    exponent = e - 53;
}

// 2^n for 0 <= n <= 126; operands are multiplied by it, never shifted, as they may be negative.
Wide pow2(int n)
{
    return static_cast<Wide>(1) << n;
}

// Counts the bits of the magnitude: 5 gives 3, 0 gives 0. Callers use it to refuse a scaling
// before it could overflow 128 bits.
int bitLength(Wide v)
{
    if (v < 0)
        v = -v;
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

std::int64_t roundHalfEven(long double v)
{
    // nearbyintl honours the current rounding mode, which is round-to-nearest-even by default;
    // compute explicitly so that a changed mode elsewhere cannot change invoice figures.
    long double fl = std::floor(v);
    // Lies from 0 up to 1 for negative values too: -2.5 has floor -3 and diff 0.5, and as -3 is
    // odd the result is -2.
    long double diff = v - fl;
    long double r;
    if (diff > 0.5L)
        r = fl + 1.0L;
    else if (diff < 0.5L)
        r = fl;
    else
        r = (std::fmod(fl, 2.0L) == 0.0L) ? fl : fl + 1.0L;
    // Written as a negated test so that a NaN fails it as well. An infinite input also ends here,
    // not in the cast.
    if (!(r > -kMaxRaw && r < kMaxRaw))
        throw KvError(rangeMessage(), QStringLiteral("money overflow: %1").arg(static_cast<double>(v)));
    return static_cast<std::int64_t>(r);
}

} // namespace

void Money::throwRange()
{
    throw KvError(rangeMessage(), QStringLiteral("money overflow"));
}

Money Money::fromReal(long double value)
{
    if (std::isnan(value))
        throw KvError(QStringLiteral("Nieprawidłowa wartość kwoty."), QStringLiteral("NaN"));
    // The value may already carry a binary error from before this call; text goes through
    // fromString, which works on decimal digits.
    return Money(roundHalfEven(value * 10000.0L));
}

Money Money::MulDiv(Money a, Money b, Money c)
{
    if (c.m_raw == 0)
        throw KvError(QStringLiteral("Dzielenie przez zero."), QStringLiteral("money division by zero"));
    // Computes a × b / c with the full product kept and a single rounding. The scales of b and c
    // cancel: 10 × 1 / 3 is 100000 × 10000 / 30000, rounded to 33333, that is 3.3333.
    return Money(divideHalfEven(static_cast<Wide>(a.m_raw) * b.m_raw, c.m_raw));
}

Money Money::fromString(const QString& text, bool* ok)
{
    // Set first, so that each early return below reports failure unless it says otherwise. The
    // zero returned then looks like a real amount, so callers need `ok`.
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
        // QChar::isDigit also accepts digits of other scripts; the second test limits input to
        // ASCII.
        if (c.isDigit() && c.unicode() < 128) {
            (seenSep ? fracPart : intPart).append(c);
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !seenSep) {
            // A second separator falls through to the refusal below: "1.234,56" is rejected,
            // whereas "1,234" reads as 1.234.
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
    // Dropped zeros are counted so that the point can move with them. "0.05" gives digits "005",
    // lead 2 and point position -1; padding then makes "0500", which is raw 500.
    int lead = 0;
    while (lead < digits.size() && digits[lead] == QLatin1Char('0'))
        ++lead;
    digits = digits.mid(lead);
    // digits before the decimal point; bounded first, so that "1e999999999" allocates nothing
    const long long pointPosWide = static_cast<long long>(intPart.size()) - lead + exponent;
    if (digits.isEmpty() || pointPosWide < -5) {
        // zero, or below half of the fourth decimal
        if (ok)
            *ok = true;
        return {};
    }
    // At most 15 whole digits plus 4 decimals make 19, which fits an unsigned 64-bit number; the
    // signed limit is tested after rounding.
    if (pointPosWide > 15)
        return {};
    int pointPos = static_cast<int>(pointPosWide);
    if (pointPos < 0) {
        digits = QString(-pointPos, QLatin1Char('0')) + digits;
        pointPos = 0;
    }
    while (digits.size() < pointPos + 4)
        digits.append(QLatin1Char('0'));
    const QString kept = digits.left(pointPos + 4);
    const QString rest = digits.mid(pointPos + 4);
    bool convOk = false;
    qulonglong mag = kept.toULongLong(&convOk);
    if (!convOk)
        return {};
    if (!rest.isEmpty()) {
        const int first = rest[0].digitValue();
        bool moreNonZero = false;
        for (int k = 1; k < rest.size(); ++k)
            if (rest[k] != QLatin1Char('0'))
                moreNonZero = true;
        // Half to even on the digit string: "1.00005" keeps 10000, "1.00015" goes from 10001 to
        // 10002, and "1.000050001" is above the tie and goes up to 10001.
        if (first > 5 || (first == 5 && (moreNonZero || (mag % 2) == 1)))
            ++mag;
    }
    // The same limit holds for both signs, so the lowest raw value, whose magnitude is one larger,
    // is refused.
    if (mag > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()))
        return {};
    if (ok)
        *ok = true;
    const auto v = static_cast<std::int64_t>(mag);
    return Money(negative ? -v : v);
}

QString NumberErrorMessage(const QString& text)
{
    return QStringLiteral("Nieprawidłowa wartość liczbowa: %1.").arg(QuoteForMessage(text));
}

Money Money::fromInput(const QString& text, bool* ok)
{
    QString s = text.trimmed();
    // Each replacement is one character for one, so positions in `s` still match those in the
    // trimmed text used below.
    s.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    if (s.contains(QLatin1Char(' '))) {
        // Only the digits before the decimal separator may be grouped, in threes.
        const qsizetype sep = s.indexOf(QRegularExpression(QStringLiteral("[.,eE]")));
        const QString head = sep < 0 ? s : s.left(sep);
        static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}( \\d{3})+$"));
        if (!grouped.match(head).hasMatch()) {
            if (ok)
                *ok = false;
            return {};
        }
        s = head;
        s.remove(QLatin1Char(' '));
        // "1 234,50" becomes "1234" + ",50", while "12 34" was refused above. The tail is taken as
        // typed, so a space after the separator makes fromString fail.
        if (sep >= 0)
            s += text.trimmed().mid(sep);
    }
    return fromString(s, ok);
}

Money Money::parse(const QString& text)
{
    bool ok = false;
    // Grouped digits are not accepted here: "1 234" throws, although fromInput reads it.
    Money m = fromString(text, &ok);
    if (!ok)
        throw KvError(NumberErrorMessage(text), QStringLiteral("not a money value"));
    return m;
}

void Money::roundedParts(int decimals, bool& negative, std::uint64_t& magnitude) const
{
    decimals = std::clamp(decimals, 0, 4);
    // 128 bits: rounding the extremes of the range must not wrap around
    Wide v = m_raw;
    static constexpr std::int64_t pow10[] = {10000, 1000, 100, 10, 1};
    const std::int64_t unit = pow10[decimals];
    if (unit > 1) {
        const Wide rem = v % unit;
        v -= rem;
        // Ties go away from zero: raw 12350 to two decimals becomes 12400, and -12350 becomes
        // -12400.
        if (rem * 2 >= unit)
            v += unit;
        else if (rem * 2 <= -unit)
            v -= unit;
    }
    // Taken after rounding, so that raw -40 printed with two decimals gives "0.00" without a minus
    // sign.
    negative = v < 0;
    magnitude = static_cast<std::uint64_t>(negative ? -v : v);
}

QString Money::toString(int decimals, QChar separator) const
{
    decimals = std::clamp(decimals, 0, 4);
    bool negative = false;
    std::uint64_t mag = 0;
    roundedParts(decimals, negative, mag);
    QString intText = QString::number(mag / Scale);
    QString out = negative ? QStringLiteral("-") : QString();
    out += intText;
    if (decimals > 0) {
        // The padding keeps the place of each digit: raw 10500 leaves 500, which must read "0500"
        // to print 1.05 and not 1.50. Cutting to `decimals` loses nothing, as the rest was rounded
        // to zeros.
        QString frac = QString::number(mag % Scale).rightJustified(4, QLatin1Char('0'));
        out += separator;
        out += frac.left(decimals);
    }
    return out;
}

Money Money::operator*(Money o) const
{
    // The product of two raws carries the scale twice; dividing by one unit removes it once: 1.5 ×
    // 2 is 15000 × 20000 / 10000 = 30000.
    return MulDiv(*this, o, fromUnits(1));
}

Money Money::operator/(Money o) const
{
    return MulDiv(*this, fromUnits(1), o);
}

Money Money::operator*(double quantity) const
{
    if (quantity == 0 || m_raw == 0) {
        // Zero times infinity or NaN is refused, not quietly turned into zero.
        if (!std::isfinite(quantity))
            throwRange();
        return {};
    }
    std::int64_t mant = 0;
    int exp = 0;
    splitDouble(quantity, mant, exp);
    // The exact binary value of the double is used. 0.1 is stored slightly too large, so raw 5 ×
    // 0.1 lies just above one half and gives 1, not the even 0.
    const Wide product = static_cast<Wide>(m_raw) * mant; // below 2^116
    if (exp >= 0) {
        // Has to come before the multiplication by 2^exp, which could otherwise overflow 128 bits.
        if (bitLength(product) + exp > 63)
            throwRange();
        return Money(checkedRaw(product * pow2(exp)));
    }
    if (-exp > 117) // |product| < 2^116: less than half a unit
        return {};
    return Money(divideHalfEven(product, pow2(-exp)));
}

Money Money::operator/(double quantity) const
{
    if (quantity == 0)
        throw KvError(QStringLiteral("Dzielenie przez zero."), QStringLiteral("money division by zero"));
    if (m_raw == 0) {
        if (!std::isfinite(quantity))
            throwRange();
        return {};
    }
    std::int64_t mant = 0;
    int exp = 0;
    splitDouble(quantity, mant, exp);
    // raw / (mant × 2^exp) = raw × 2^-exp / mant
    if (exp <= 0) {
        if (bitLength(m_raw) - exp > 126) // quotient at least 2^73
            throwRange();
        // 10 / 2.5: the mantissa is 5 × 2^50 and the exponent -51, so 100000 × 2^51 / (5 × 2^50) =
        // 40000, that is 4. A negative mantissa is handled by the sign flip in divideHalfEven.
        return Money(divideHalfEven(static_cast<Wide>(m_raw) * pow2(-exp), mant));
    }
    if (exp > 73) // divisor above 2^125: less than half a unit
        return {};
    return Money(divideHalfEven(m_raw, static_cast<Wide>(mant) * pow2(exp)));
}

Money RoundToGrosz(Money value)
{
    const std::int64_t raw = value.raw();
    // The remainder has the sign of the amount, hence the two branches below. The rule matches
    // toString(2), so printing an amount directly or after this rounding gives the same figure.
    const std::int64_t rem = raw % 100; // fraction of 100·x, in 1/100 of a grosz
    // cannot leave the range: the extremes end in ...58.07 and -...58.08
    std::int64_t r = raw - rem;
    if (rem >= 50)
        r += 100;
    else if (rem <= -50)
        r -= 100;
    return Money::fromRaw(r);
}

Money ClampRate(Money rate)
{
    // Rates are fractions, 1 meaning 100 %. VAT codes are not recognised here and would be limited
    // like plain numbers, so they need to be sorted out first.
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

bool VatCode::isLineRate(Money rate)
{
    // The upper bound is exclusive: 0.9999 passes and 1 does not, in line with the 99,99 % named
    // in lineRateError.
    return isCode(rate) || (rate >= Money() && rate < Money::fromUnits(1));
}

QString VatCode::lineRateError(Money rate)
{
    QString percent;
    // A very large rate overflows when multiplied by 100. The exception is swallowed so that the
    // caller still gets its message, with "?" as the percentage; 0.23 gives "23,00".
    try {
        percent = (rate * Money::fromUnits(100)).toString(2, QLatin1Char(','));
    } catch (...) {
        percent = QStringLiteral("?");
    }
    return QStringLiteral("niedozwolona stawka VAT %1 (%2 %); dozwolone są stawki od 0 do 99,99 % "
                          "oraz kody zw., np., oo i „nie podlega rozliczeniu”")
        .arg(rate.toString(4, QLatin1Char(',')), percent);
}
