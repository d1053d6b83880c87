/*
 * Small rules on a document's type, currency and country code, each a function without state; the
 * type is found by dynamic_cast, so derived classes match too.
 */
#include "output/export/exportrules.h"

#include <QDateTime>

#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/doksprzedazy.h"

namespace ExportRules {

QString EuPrefix(QString code)
{
    code = code.toUpper();
    return code == QLatin1String("GR") ? QStringLiteral("EL") : code;
}

bool CashAccounting(const TDokSprzedazy& d)
{
    if (auto f = dynamic_cast<const TDokFakturaVAT*>(&d))
        return f->IsMP();
    if (auto k = dynamic_cast<const TDokFakturaKor*>(&d))
        return k->IsMP();
    return false;
}

int MarginProcedure(const TDokSprzedazy& d)
{
    if (auto f = dynamic_cast<const TDokFakturaMarza*>(&d))
        return f->ProceduraMarzy();
    if (auto k = dynamic_cast<const TDokFakturaMarzaKor*>(&d))
        return k->ProceduraMarzy();
    return -1;
}

Money Pln(const TDokSprzedazy& d, Money v)
{
    // A PLN document returns the value untouched, so ToPLN() is called for other currencies only.
    return d.Waluta() == QLatin1String("PLN") ? v : d.ToPLN(v);
}

QString NowText()
{
    // Local time, written without an offset.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
}

} // namespace ExportRules
