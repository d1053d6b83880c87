#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "document/money.h"

// The number format of a currency: symbol, the positive (0-3) and negative (0-15) pattern
// codes of the Windows locale, thousands and decimal separators.
struct TCurrencyFormat {
    QString Code;       // ISO code, "PLN"
    QString Name;       // "Złoty polski"
    QString Symbol;     // decoded symbol, "zł"
    int Format = 3;     // positive: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegFormat = 8;  // negative: 0 "($1)" ... 8 "-1 $" ... 15 "(1 $)"
    QChar ThousandSep = QLatin1Char(' ');
    QChar DecimalSep = QLatin1Char(',');
};

// The currency dictionary as the document model sees it. The program installs the
// database-backed one at start; until then the supplied rows serve.
class TCurrencyFormats {
public:
    virtual ~TCurrencyFormats() = default;
    // Case-insensitive lookup by code.
    virtual std::optional<TCurrencyFormat> Find(const QString& code) const = 0;
};

// The currencies every new database starts with.
class TDefaultCurrencyFormats : public TCurrencyFormats {
public:
    TDefaultCurrencyFormats();
    std::optional<TCurrencyFormat> Find(const QString& code) const override;
    static const std::vector<TCurrencyFormat>& SeedRows();

private:
    std::vector<TCurrencyFormat> m_rows;
};

void SetCurrencyFormats(std::shared_ptr<TCurrencyFormats> formats);
// nullptr: no currency table open; ChangeLocales then changes nothing.
TCurrencyFormats* CurrencyFormats();

// Puts the format of the currency in force (an empty code means "PLN"). An unknown code
// leaves the format in force unchanged.
void ChangeLocales(const QString& code = QString());
// The format of the currency (an empty code means "PLN"), leaving the format in force alone.
// An unknown code, or no currency table, gives `otherwise` (by default the format in force,
// as ChangeLocales would leave it).
TCurrencyFormat CurrencyFormatOf(const QString& code, const TCurrencyFormat& otherwise);
TCurrencyFormat CurrencyFormatOf(const QString& code);
// The format in force (PLN's until another is put in force).
const TCurrencyFormat& CurrentCurrencyFormat();
void SetCurrentCurrencyFormat(const TCurrencyFormat& format);

// Restores the format that was in force when it was created.
class TLocaleGuard {
public:
    TLocaleGuard();
    ~TLocaleGuard();
    TLocaleGuard(const TLocaleGuard&) = delete;
    TLocaleGuard& operator=(const TLocaleGuard&) = delete;

private:
    TCurrencyFormat m_saved;
};

// An amount with a fixed number of decimals (0..4) in the given format, grouped by thousands,
// laid out by the positive or negative pattern; without the symbol the pattern is applied with
// an empty symbol and the result trimmed.
QString FormatCurrency(Money amount, int decimals, bool withSymbol, const TCurrencyFormat& format);
// The same in the format in force.
QString FormatCurrency(Money amount, int decimals, bool withSymbol);

// The choices of a currency's positive (codes 0-3) or negative (codes 0-15) pattern, each the
// amount 1,1 laid out with the symbol and decimal separator; a choice's position is its code.
QStringList CurrencyPatternChoices(const QString& symbol, QChar decimalSep, bool negative);

// The fewest of 4, 3, 2 decimals that show the amount exactly.
int FlexibleDecimals(Money amount);
// Shortest decimal form (no trailing zeros, no separator for whole numbers) in the separator
// in force: 10 -> "10", 2.5 -> "2,5".
QString ShortDecimal(Money amount);
QString ShortDecimal(double value);
