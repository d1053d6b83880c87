/*
 * Rewrites the VAT rate stored in goods prices, one update for each pair of old and new rates.
 */
#include "masterdata/goodsprices.h"

#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

void ReplaceGoodsVatRates(QSqlDatabase& db, const QList<QPair<double, double>>& changes)
{
    // Pairs run in list order, so a price changed by one can be changed again by a later one.
    TDbTransaction tr(db, true);
    // A small tolerance covers the float column of SQLite.
    for (const auto& [from, to] : changes)
        ExecBound(db,
                  QStringLiteral("UPDATE `tow_cena` SET `stawkavat` = :nowa WHERE `stawkavat` > :od AND `stawkavat` < :do"),
                  {to, from - 0.00001, from + 0.00001},
                  QStringLiteral("Nie udało się poprawić stawek VAT w tabeli towarów."));
    tr.Commit();
}
