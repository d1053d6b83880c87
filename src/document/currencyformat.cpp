/*
 * Lays out money amounts and plain quantities the way a currency's format prescribes. A
 * replaceable dictionary finds a format by its code, and one format at a time is in force for the
 * whole process, serving callers that pass none. Putting a format in force also sets the decimal
 * separator used by the quantity functions, so changes must go through SetCurrentCurrencyFormat to
 * keep the two in step. Code that switches formats for a while holds a TLocaleGuard.
 */
#include "document/currencyformat.h"

#include <cmath>

#include <QRegularExpression>

#include "document/xmlvalues.h"

namespace {

// Serves both as the initial format in force and as the PLN row of the seed table, so the two
// cannot differ.
TCurrencyFormat plnFormat()
{
    return TCurrencyFormat{QStringLiteral("PLN"), QStringLiteral("Złoty polski"), QStringLiteral("zł"), 3, 8,
                           QLatin1Char(' '), QLatin1Char(',')};
}

std::shared_ptr<TCurrencyFormats> g_formats = std::make_shared<TDefaultCurrencyFormats>();
TCurrencyFormat g_current = plnFormat();

// Takes bare digits without a sign. A separator goes in wherever a multiple of three digits
// remains: "1234567" has 7, so it falls before positions 1 and 4, giving "1 234 567". The test for
// i > 0 keeps "123" from starting with one.
QString groupThousands(const QString& digits, QChar sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

} // namespace

TDefaultCurrencyFormats::TDefaultCurrencyFormats() : m_rows(SeedRows()) {}

const std::vector<TCurrencyFormat>& TDefaultCurrencyFormats::SeedRows()
{
    // Built on the first call, which comes while g_formats is being initialised; a local static is
    // ready then whatever the order of initialisation.
    static const std::vector<TCurrencyFormat> rows = {
        {QStringLiteral("USD"), QStringLiteral("Dolar amerykański"), QStringLiteral("$"), 0, 0, QLatin1Char('\''), QLatin1Char('.')},
        {QStringLiteral("CHF"), QStringLiteral("Frank szwajcarski"), QStringLiteral("fr."), 2, 2, QLatin1Char(' '), QLatin1Char('.')},
        plnFormat(),
        {QStringLiteral("SEK"), QStringLiteral("Korona szwedzka"), QStringLiteral("kr"), 3, 8, QLatin1Char('.'), QLatin1Char(',')},
        {QStringLiteral("BYN"), QStringLiteral("Rubel białoruski"), QStringLiteral("Br"), 3, 8, QLatin1Char(' '), QLatin1Char(',')},
        {QStringLiteral("EUR"), QStringLiteral("Euro"), QStringLiteral("€"), 3, 8, QLatin1Char('.'), QLatin1Char(',')},
        {QStringLiteral("GBP"), QStringLiteral("Funt brytyjski"), QStringLiteral("£"), 0, 1, QLatin1Char(','), QLatin1Char('.')},
        {QStringLiteral("CZK"), QStringLiteral("Korona czeska"), QStringLiteral("Kč"), 3, 8, QLatin1Char(' '), QLatin1Char(',')},
        {QStringLiteral("JPY"), QStringLiteral("Jen"), QStringLiteral("¥"), 0, 1, QLatin1Char(','), QLatin1Char('.')},
        {QStringLiteral("UAH"), QStringLiteral("Hrywna"), QStringLiteral("₴"), 1, 5, QLatin1Char(' '), QLatin1Char(',')},
        {QStringLiteral("RUB"), QStringLiteral("Rubel rosyjski"), QStringLiteral("₽"), 3, 8, QLatin1Char(' '), QLatin1Char(',')},
    };
    return rows;
}

std::optional<TCurrencyFormat> TDefaultCurrencyFormats::Find(const QString& code) const
{
    for (const auto& r : m_rows)
        if (r.Code.compare(code, Qt::CaseInsensitive) == 0)
            return r;
    return std::nullopt;
}

void SetCurrencyFormats(std::shared_ptr<TCurrencyFormats> formats)
{
    // Null is accepted and means there is no table. Replacing the dictionary leaves the format in
    // force as it was, but a pointer obtained earlier from CurrencyFormats() does not keep the old
    // dictionary alive.
    g_formats = std::move(formats);
}

TCurrencyFormats* CurrencyFormats()
{
    return g_formats.get();
}

void SetCurrentCurrencyFormat(const TCurrencyFormat& format)
{
    g_current = format;
    // The null separators are replaced before the last step, so SetDecimalSeparator is not handed
    // a null character.
    if (g_current.ThousandSep.isNull())
        g_current.ThousandSep = QLatin1Char(' ');
    if (g_current.DecimalSep.isNull())
        g_current.DecimalSep = QLatin1Char(' ');
    SetDecimalSeparator(g_current.DecimalSep);
}

void ChangeLocales(const QString& code)
{
    if (!g_formats)
        return;
    const QString c = code.trimmed().isEmpty() ? QStringLiteral("PLN") : code.trimmed();
    if (auto f = g_formats->Find(c))
        SetCurrentCurrencyFormat(*f);
}

TCurrencyFormat CurrencyFormatOf(const QString& code, const TCurrencyFormat& otherwise)
{
    if (!g_formats)
        return otherwise;
    const QString c = code.trimmed().isEmpty() ? QStringLiteral("PLN") : code.trimmed();
    if (auto f = g_formats->Find(c))
        return *f;
    return otherwise;
}

TCurrencyFormat CurrencyFormatOf(const QString& code)
{
    return CurrencyFormatOf(code, g_current);
}

const TCurrencyFormat& CurrentCurrencyFormat()
{
    // The reference follows later changes of the format in force; copy the value to keep it.
    return g_current;
}

TLocaleGuard::TLocaleGuard() : m_saved(g_current) {}

TLocaleGuard::~TLocaleGuard()
{
    // Goes through the setter rather than assigning, so that the decimal separator is restored
    // along with the format.
    SetCurrentCurrencyFormat(m_saved);
}

// The sign is split off first, the magnitude is turned into text and grouped, and the pattern then
// puts sign and symbol around it. For -1234.5 with two decimals in the PLN format, "1234.50"
// becomes "1 234,50", and pattern 8 makes it "-1 234,50 zł".
QString FormatCurrency(Money amount, int decimals, bool withSymbol, const TCurrencyFormat& f)
{
    const bool negative = amount < Money();
    // Magnitude text with the plain separator, then grouped and localised.
    const QString plain = (negative ? -amount : amount).toString(decimals, QLatin1Char('.'));
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    // An empty separator of the currency table prints as a space.
    const QChar thousands = f.ThousandSep.isNull() ? QLatin1Char(' ') : f.ThousandSep;
    const QChar decimal = f.DecimalSep.isNull() ? QLatin1Char(' ') : f.DecimalSep;
    // Only the part before the dot is grouped; a text without a dot is whole digits throughout.
    QString number = groupThousands(dot < 0 ? plain : plain.left(dot), thousands);
    if (dot >= 0)
        number += decimal + plain.mid(dot + 1);
    // A negative amount that rounds to zero prints as zero.
    const bool showNegative = negative && plain.contains(QRegularExpression(QStringLiteral("[1-9]"))) ;
    const QString s = withSymbol ? f.Symbol : QString();
    QString out;
    if (!showNegative) {
        switch (f.Format) {
        case 0: out = s + number; break;
        case 1: out = number + s; break;
        case 2: out = s + QLatin1Char(' ') + number; break;
        // Also takes any code outside 0 to 3.
        default: out = number + QLatin1Char(' ') + s; break;
        }
    } else {
        const QString n = number;
        const QString sp = QStringLiteral(" ");
        switch (f.NegFormat) {
        case 0: out = QLatin1Char('(') + s + n + QLatin1Char(')'); break;
        case 1: out = QLatin1Char('-') + s + n; break;
        case 2: out = s + QLatin1Char('-') + n; break;
        case 3: out = s + n + QLatin1Char('-'); break;
        case 4: out = QLatin1Char('(') + n + s + QLatin1Char(')'); break;
        case 5: out = QLatin1Char('-') + n + s; break;
        case 6: out = n + QLatin1Char('-') + s; break;
        case 7: out = n + s + QLatin1Char('-'); break;
        case 8: out = QLatin1Char('-') + n + sp + s; break;
        case 9: out = QLatin1Char('-') + s + sp + n; break;
        case 10: out = n + sp + s + QLatin1Char('-'); break;
        case 11: out = s + sp + n + QLatin1Char('-'); break;
        case 12: out = s + sp + QLatin1Char('-') + n; break;
        case 13: out = n + QLatin1Char('-') + sp + s; break;
        case 14: out = QLatin1Char('(') + s + sp + n + QLatin1Char(')'); break;
        // Covers code 15 and any value outside the listed ones.
        default: out = QLatin1Char('(') + n + sp + s + QLatin1Char(')'); break;
        }
    }
    // Without a symbol, pattern 8 leaves a blank at the end, as in "-1 234,50 ", which is cut
    // here.
    return out.trimmed();
}

QString FormatCurrency(Money amount, int decimals, bool withSymbol)
{
    return FormatCurrency(amount, decimals, withSymbol, g_current);
}

QStringList CurrencyPatternChoices(const QString& symbol, QChar decimalSep, bool negative)
{
    TCurrencyFormat f;
    f.Symbol = symbol;
    f.DecimalSep = decimalSep.isNull() ? QLatin1Char(' ') : decimalSep;
    QStringList out;
    // The codes are walked in ascending order because a choice's position in the list is its code.
    // Raw 11000 is 1.1, so with "zł" and a comma the positive choices are "zł1,1", "1,1zł", "zł
    // 1,1" and "1,1 zł".
    for (int code = 0; code < (negative ? 16 : 4); ++code) {
        (negative ? f.NegFormat : f.Format) = code;
        out << FormatCurrency(Money::fromRaw(negative ? -11000 : 11000), 1, true, f);
    }
    return out;
}

int FlexibleDecimals(Money amount)
{
    // The raw value counts ten-thousandths: 2.5 is 25000 and needs 2 decimals, 1.234 is 12340 and
    // needs 3, 1.2345 is 12345 and needs 4.
    const std::int64_t raw = amount.raw();
    if (raw % 100 == 0)
        return 2;
    if (raw % 10 == 0)
        return 3;
    return 4;
}

QString ShortDecimal(Money amount)
{
    // Asking for four decimals puts a separator in the text, and it stops the loop from eating
    // zeros of the whole part: "10,0000" shrinks to "10," and then to "10".
    QString s = amount.toString(4, DecimalSeparator());
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(DecimalSeparator()))
        s.chop(1);
    return s;
}

QString ShortDecimal(double value)
{
    // Up to 15 significant digits, the way a user typed the quantity.
    QString s = QString::number(value, 'g', 15);
    // Very small and very large values come out in exponent form. 0.00001 gives "1e-05", is
    // written again as "0.0000100000" and is then trimmed to "0.00001".
    if (s.contains(QLatin1Char('e')))
        s = QString::number(value, 'f', 10);
    // The test for a dot protects whole numbers: "100" keeps its zeros.
    while (s.contains(QLatin1Char('.')) && s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // Reached by a negative zero and by tiny negatives such as -1e-12, whose ten decimals are all
    // zeros.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    // Comes last because the steps above look for a dot.
    s.replace(QLatin1Char('.'), DecimalSeparator());
    return s;
}
