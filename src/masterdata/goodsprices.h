#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>

// Replaces VAT rates (fractions, from → to) in every goods price, all in one transaction.
// Throws KvError.
void ReplaceGoodsVatRates(QSqlDatabase& db, const QList<QPair<double, double>>& changes);
