#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The countries every country picker offers: the ISO 3166-1 alpha-2 code and the Polish name,
// in the order of the Polish names.
struct TCountry {
    const char* Code;
    const char* Name; // UTF-8
};

const QList<TCountry>& Countries();
// The picker items: the code, two blanks and the name ("DE  Niemcy").
QStringList CountryItems();
// The code a picker item stands for: its first two characters, upper case; empty for an empty
// choice.
QString CountryCodeOfItem(const QString& item);
// The item of a code, empty for an unknown code.
QString CountryItem(const QString& code);
// A two-letter member code of the EU. `countryCode` true for a country (GR counts as EL),
// false for the prefix of a VAT number (GR is not a prefix).
bool IsEuMember(const QString& code, bool countryCode);
