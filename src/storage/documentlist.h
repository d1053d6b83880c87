#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"

// One stored document as a list shows it; dates and amounts the row leaves empty stay unset.
struct TDocumentListRow {
    int id = 0;
    int type = 0;
    QString number;
    QDate issued;
    QDate sold;
    QDate due;
    std::optional<int> customerId;
    QString currency;
    std::optional<Money> amount;
    std::optional<Money> left;
    QString guid;
};

// Every stored document in the order of its id. Throws KvError.
QList<TDocumentListRow> ListDocuments(QSqlDatabase& db);
