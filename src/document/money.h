#pragma once

#include <compare>
#include <cstdint>

#include <QString>

// Money: every price, value, VAT amount, VAT rate, discount and exchange rate.
//
// A signed 64-bit count of 1/10 000. Rules:
//  - Addition, subtraction and negation are exact; a result outside the 64-bit range throws
//    KvError ("Przekroczenie zakresu wartości kwoty.") instead of wrapping around.
//  - Products and quotients are formed exactly on the scaled integers (128-bit intermediates;
//    a double quantity is taken as the exact binary value it holds) and brought back to four
//    places once, rounding to nearest, ties to even. An expression like price × (1 - d/100) or
//    gross × r / (1 + r) goes through MulDiv so that it, too, is rounded once. Going through
//    real() would make exact ties (0.0650 × 1.23) land on either side.
//  - RoundToGrosz rounds to two places with halves away from zero; it is the only rounding to
//    grosze and is applied only where the arithmetic rules call for it.
//  - There is no implicit conversion from double. Parsing a text is exact up to four places and
//    rounds further digits ties-to-even.
//  - Division by zero throws KvError.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;

    static constexpr Money fromRaw(std::int64_t raw) { return Money(raw); }
    static constexpr Money fromUnits(std::int64_t units)
    {
        std::int64_t raw = 0;
        if (__builtin_mul_overflow(units, Scale, &raw))
            throwRange();
        return Money(raw);
    }
    // Nearest 1/10 000, ties to even.
    static Money fromReal(long double value);
    // a × b / c computed exactly and rounded once to four places, ties to even.
    static Money MulDiv(Money a, Money b, Money c);
    // Accepts a full stop or a comma as decimal separator, an optional sign and exponent,
    // surrounding blanks. Sets *ok (when given) and returns 0 on failure.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // Same, but throws KvError with a Polish conversion message on failure.
    static Money parse(const QString& text);
    // What a user types into a field: as fromString, and the integer part may be grouped by
    // thousands with blanks ("1 234,56"); a group that is not three digits long fails.
    static Money fromInput(const QString& text, bool* ok = nullptr);

    constexpr std::int64_t raw() const { return m_raw; }
    long double real() const { return static_cast<long double>(m_raw) / 10000.0L; }
    double toDouble() const { return static_cast<double>(real()); }

    // Fixed notation with the given number of decimals (0..4, half away from zero beyond four
    // places is never needed: fewer places round half away from zero like RoundToGrosz).
    QString toString(int decimals = 4, QChar separator = QLatin1Char('.')) const;
    // The value rounded half away from zero to `decimals` places (0..4), as its sign and its
    // magnitude in ten-thousandths; the magnitude of every rounded value fits.
    void roundedParts(int decimals, bool& negative, std::uint64_t& magnitude) const;

    constexpr Money operator-() const { return Money() - *this; }
    constexpr Money operator+(Money o) const
    {
        std::int64_t raw = 0;
        if (__builtin_add_overflow(m_raw, o.m_raw, &raw))
            throwRange();
        return Money(raw);
    }
    constexpr Money operator-(Money o) const
    {
        std::int64_t raw = 0;
        if (__builtin_sub_overflow(m_raw, o.m_raw, &raw))
            throwRange();
        return Money(raw);
    }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    Money operator*(Money o) const;
    Money operator/(Money o) const;
    // Quantities are doubles, taken at their exact binary value; rounded once.
    Money operator*(double quantity) const;
    Money operator/(double quantity) const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr auto operator<=>(const Money&) const = default;

    // Throws the range error every overflowing operation raises.
    [[noreturn]] static void throwRange();

private:
    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

// The Polish message of a text that is not a number, quoting at most the start of the text.
QString NumberErrorMessage(const QString& text);

// Two decimal places, halves away from zero: 12.345 -> 12.35, -12.345 -> -12.35, 12.3449 -> 12.34.
Money RoundToGrosz(Money value);

// 0 below 0, 1 above 1, else the rate itself (VAT codes and the all-rates 10.0 are clamped too).
Money ClampRate(Money rate);

namespace VatCode {
// VAT rates are fractions (0.23 = 23 %); negative values are codes without a VAT amount.
inline constexpr Money Exempt = Money::fromUnits(-1);          // "ZW"
inline constexpr Money NotSubject = Money::fromUnits(-2);      // "NP"
inline constexpr Money NoSettlement = Money::fromUnits(-3);    // blank label
inline constexpr Money ReverseCharge = Money::fromUnits(-4);   // "oo"
inline constexpr Money AllRates = Money::fromUnits(10);        // totals over every rate
bool isCode(Money rate); // one of the four codes above
// What a line, a goods price or a dictionary row may carry: one of the four codes or a fraction
// 0 <= rate < 1. AllRates is a query key, never a rate.
bool isLineRate(Money rate);
// The Polish reason a rate is refused, quoting it as typed (a fraction) and in per cent.
QString lineRateError(Money rate);
} // namespace VatCode
