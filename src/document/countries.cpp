/*
 * Serves one built-in country table as list items of the form code, two spaces, name, turns such
 * items back into codes, and tells whether a code counts as an EU member.
 */
#include "document/countries.h"

const QList<TCountry>& Countries()
{
    static const QList<TCountry> list = {
#include "document/countries_data.inc"
    };
    return list;
}

QStringList CountryItems()
{
    QStringList items;
    items.reserve(Countries().size());
    for (const TCountry& c : Countries())
        items << QLatin1String(c.Code) + QStringLiteral("  ") + QString::fromUtf8(c.Name);
    return items;
}

QString CountryCodeOfItem(const QString& item)
{
    // Takes the first two characters, so "PL  Polska" gives "PL". The code is not looked up, and
    // empty text stays empty.
    return item.trimmed().left(2).toUpper();
}

QString CountryItem(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    if (c.size() != 2)
        return {};
    for (const TCountry& country : Countries())
        if (c == QLatin1String(country.Code))
            return c + QStringLiteral("  ") + QString::fromUtf8(country.Name);
    return {};
}

bool IsEuMember(const QString& code, bool countryCode)
{
    static const QStringList members = {
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("HR"), QStringLiteral("CY"),
        QStringLiteral("CZ"), QStringLiteral("DK"), QStringLiteral("EE"), QStringLiteral("FI"), QStringLiteral("FR"),
        QStringLiteral("DE"), QStringLiteral("EL"), QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"),
        QStringLiteral("LV"), QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("MT"), QStringLiteral("NL"),
        QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"), QStringLiteral("SK"), QStringLiteral("SI"),
        QStringLiteral("ES"), QStringLiteral("SE"), QStringLiteral("GB")};
    QString c = code.trimmed().toUpper();
    // The member list holds Greece as EL, the prefix of its VAT numbers. GR therefore counts only
    // when the caller says it passes a country code; EL counts either way.
    if (countryCode && c == QLatin1String("GR"))
        c = QStringLiteral("EL");
    return members.contains(c);
}
