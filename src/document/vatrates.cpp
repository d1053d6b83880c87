/*
 * Looks up VAT rates and turns them into short labels and descriptions. Both text methods find
 * their row through the virtual Rows(), so an installed dictionary only supplies rows; when no row
 * matches, the text is derived from the number itself. One shared dictionary serves the program:
 * it starts as the built-in rows, SetVatRates replaces it and VatRates reads it.
 */
#include "document/vatrates.h"

#include <algorithm>

#include "document/currencyformat.h"

namespace {
std::shared_ptr<TVatRates> g_rates = std::make_shared<TDefaultVatRates>();

Money rate(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}
} // namespace

std::optional<TVatRateRow> TVatRates::Find(Money r) const
{
    // Rows() returns a fresh vector, so the match is handed back as a copy. Enabled is not
    // consulted: 0.22 is found although its default row is disabled.
    for (const auto& row : Rows())
        if (row.Stawka == r)
            return row;
    return std::nullopt;
}

QString TVatRates::GetSkrot(Money r) const
{
    // Tested before the lookup because the default row for -3 has a label of two spaces, which
    // would otherwise be returned.
    if (r == VatCode::NoSettlement)
        return {};
    if (auto row = Find(r))
        return row->Skrot;
    if (r >= Money() && r < Money::fromUnits(1))
        return ShortDecimal(r * Money::fromUnits(100)) + QLatin1Char('%');
    return {};
}

QString TVatRates::GetOpis(int jezyk, Money r, const std::function<QString(const QString&)>& label) const
{
    if (r == VatCode::NoSettlement)
        return {};
    if (auto row = Find(r)) {
        // A real rate needs no explanation: 0.23 gives "23%", while code -1 goes on to give "ZW
        // (zwolniony)" when jezyk is 0.
        if (row->Stawka >= Money())
            return row->Skrot;
        QString name;
        if (jezyk == 0) {
            name = row->Opis;
        } else if (label) {
            if (r == VatCode::Exempt)
                name = label(QStringLiteral("Zwoln"));
            else if (r == VatCode::NotSubject)
                name = label(QStringLiteral("NiePodlega"));
            else if (r == VatCode::ReverseCharge)
                name = label(QStringLiteral("OdwrotneObciaz"));
        }
        return row->Skrot + QStringLiteral(" (") + name + QLatin1Char(')');
    }
    if (r >= Money() && r < Money::fromUnits(1))
        return GetSkrot(r);
    if (r >= Money::fromUnits(1))
        return label ? label(QStringLiteral("Razem")) : QString();
    return {};
}

const std::vector<TVatRateRow>& TDefaultVatRates::SeedRows()
{
    static const std::vector<TVatRateRow> rows = {
        {rate("0.22"), QStringLiteral("22%"), QStringLiteral("22%"), false},
        {rate("0.07"), QStringLiteral("7%"), QStringLiteral("7%"), false},
        {rate("0.03"), QStringLiteral("3%"), QStringLiteral("3%"), false},
        {rate("0"), QStringLiteral("0%"), QStringLiteral("0%"), true},
        {rate("-1"), QStringLiteral("ZW"), QStringLiteral("zwolniony"), true},
        {rate("-2"), QStringLiteral("NP"), QStringLiteral("nie podlega opodatkowaniu"), true},
        {rate("-3"), QStringLiteral("  "), QStringLiteral("bez rozliczania VAT"), true},
        {rate("0.23"), QStringLiteral("23%"), QStringLiteral("23%"), true},
        {rate("0.08"), QStringLiteral("8%"), QStringLiteral("8%"), true},
        {rate("0.05"), QStringLiteral("5%"), QStringLiteral("5%"), true},
        {rate("-4"), QStringLiteral("OO"), QStringLiteral("odwrotne obciążenie"), true},
    };
    return rows;
}

std::vector<TVatRateRow> TDefaultVatRates::Rows() const
{
    // Sorts a copy, so the shared static rows keep their insertion order. The negative codes come
    // first: -4, -3, -2, -1, 0, 0.03.
    auto rows = SeedRows();
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Stawka < b.Stawka; });
    return rows;
}

void SetVatRates(std::shared_ptr<TVatRates> rates)
{
    // Null brings back the defaults, so g_rates always points at a dictionary. The old one may be
    // destroyed here; don't keep a reference from VatRates() across this call.
    g_rates = rates ? std::move(rates) : std::make_shared<TDefaultVatRates>();
}

TVatRates& VatRates()
{
    return *g_rates;
}
