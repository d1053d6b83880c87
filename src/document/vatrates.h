#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "document/money.h"

struct TVatRateRow {
    Money Stawka;   // fraction, or a negative code
    QString Skrot;  // short label printed in tables, "23%", "ZW"
    QString Opis;   // description, "zwolniony"
    bool Enabled = true;
};

// The VAT-rate dictionary as the document model sees it. The program installs the
// database-backed one at start; until then the rows of a new database serve.
class TVatRates {
public:
    virtual ~TVatRates() = default;
    virtual std::vector<TVatRateRow> Rows() const = 0;

    std::optional<TVatRateRow> Find(Money rate) const;
    // The short label; empty for rate -3. A rate missing from the dictionary in [0, 1) gives
    // its percentage in the shortest decimal form followed by "%"; any other rate, empty.
    QString GetSkrot(Money rate) const;
    // Description of a VAT-summary row in a language. `label` answers a label name of the
    // language table of that language (Zwoln, NiePodlega, OdwrotneObciaz, Razem).
    QString GetOpis(int jezyk, Money rate, const std::function<QString(const QString&)>& label) const;
};

class TDefaultVatRates : public TVatRates {
public:
    std::vector<TVatRateRow> Rows() const override;
    // The rows of a new database, in insertion order, with the reverse-charge row last.
    static const std::vector<TVatRateRow>& SeedRows();
};

void SetVatRates(std::shared_ptr<TVatRates> rates);
TVatRates& VatRates();
