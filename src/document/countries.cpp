/*
 * Keeps one country table, built on first use from the included data, and converts between codes
 * and picker items. For a listed code the conversions reverse each other: "de" gives "DE  Niemcy",
 * which gives "DE".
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
    // The table is not consulted, so text that is no item still yields two letters: "xyz" gives
    // "XY".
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
