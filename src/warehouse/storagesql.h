#pragma once

#include <QSqlDatabase>
#include <QVariant>

#include "document/money.h"

// Helpers the warehouse's storage code shares; not for windows.

// Inside a transaction on a server: locks the warehouse row, so the documents of one
// warehouse are stored one after another (SQLite's write transaction already does that).
void LockWarehouse(QSqlDatabase& db, int storId);

struct TStorCounter {
    int numId = -1;
    int num = 0;
};
// The counter row of (warehouse, kind, year), created with 1 when missing; locked on a server.
// Runs inside the caller's transaction.
TStorCounter TakeStorCounter(QSqlDatabase& db, int storId, int kind, int year);

// A DECIMAL column read exactly (text of the number), null as 0.
Money SqlAmount(const QVariant& v);
