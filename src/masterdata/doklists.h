#pragma once

#include <optional>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "storage/payments.h"

// The small dictionaries the document dialogs offer in their lists (payment forms and bank
// accounts, which issuing reads as well, are declared beside the payments).

struct TRemarkText {
    int Id = -1;
    QString Symbol;
    QString Tekst;
};

// Each throws KvError with a Polish message when the database cannot be read.
QStringList LoadUnits(QSqlDatabase& db);
// Remark texts of one kind: 1 closing remarks, 2 seller remarks, 3 contracts, 4 standing remark.
QList<TRemarkText> LoadRemarkTexts(QSqlDatabase& db, int kind);
// The translation of a unit into a language ("DE", "EN", "FR"); empty when there is none.
QString UnitTranslation(QSqlDatabase& db, const QString& unit, const QString& langCode);
// The stock of a goods item: in one warehouse (storeId > 0, the sum of its lots there) or the
// quantity the goods table keeps; nothing when it is not known (a service, no quantity, no item).
std::optional<double> GoodsStock(QSqlDatabase& db, int towId, int storeId);
