#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "document/currencyformat.h"

// The small tables that documents look values up in, as their maintenance windows see them:
// one description per table drives the grid, the item editor and the rules below.
enum class TDictKind { Vat, Waluta, Jm, FormaPlatn, Bank, Uwaga };

struct TDictColumn {
    QString name;    // column of the table
    QString caption; // grid title
    int maxLength = 0;
    bool inGrid = true; // edited only, not a grid column
};

struct TDictDesc {
    TDictKind kind;
    QString table;
    QString title;          // window title
    QString keyColumn;      // identifies a row
    bool autoKey = false;   // the key is given by the database
    QList<TDictColumn> columns;
    QString orderBy;
    bool canAddEdit = true; // units and payment forms only list and delete
    QString translations;   // the table of the rows' names in other languages, deleted with a row
    QString deleteQuestion;
    QString helpTopic;
};

const TDictDesc& DictDesc(TDictKind kind);

// One row: the key and the values of the description's columns in their order.
struct TDictRow {
    QVariant key;
    QVariantList values;
};

// Rows in the table's order; remarks only of kind `uwagaTyp` unless it is 0.
QList<TDictRow> LoadDictRows(QSqlDatabase& db, TDictKind kind, int uwagaTyp = 0);

// Whether a row may be changed or deleted: special VAT rates (below 0) may not.
bool DictRowChangeable(TDictKind kind, const TDictRow& row);

// Checks a row before it is stored; raises KvError with the message the item editor shows.
void CheckDictRow(TDictKind kind, const QVariantList& values);

// Stores a new row (`oldKey` null) or changes the row `oldKey`; returns the row's key. Remarks
// get the kind `uwagaTyp` when added.
QVariant SaveDictRow(QSqlDatabase& db, TDictKind kind, const QVariant& oldKey, const QVariantList& values,
                     int uwagaTyp = 0);

// Deletes a row together with its translations, in one transaction.
void DeleteDictRow(QSqlDatabase& db, TDictKind kind, const QVariant& key);

// The document model's VAT-rate and currency dictionaries read from the database and put in
// force; called when the database opens and after a dictionary window changed a table.
void InstallDictionaryServices(QSqlDatabase& db);

// The currency list of the document dialogs: "EUR (Euro)" for every currency, in code order.
QStringList GetAllWal(QSqlDatabase& db);

// The format a new currency starts with: the currency format of the user's regional settings
// (PLN's where the settings name none).
TCurrencyFormat SystemCurrencyFormat();

// A currency typed in a dialog that the table does not hold yet, added when `autoAdd` (the
// user's AutoAddOther) is on: code, symbol and name are the code, the formats the system's.
// Only a three-letter capital code is added. Never raises: a failure leaves the table as it was.
// True when a row was added (the caller then installs the dictionaries again).
bool AddWal(QSqlDatabase& db, const QString& code, bool autoAdd);

// A unit typed in a line that the table does not hold yet (compared without case), added when
// `autoAdd` is on; for a document language above 0 its translation is set or added too.
// Database errors pass to the caller.
void AddJM(QSqlDatabase& db, const QString& unit, const QString& translated, int language, bool autoAdd);
// Issuing: a unit the table lacks (letter case aside) joins it, inside the issuing transaction.
void AddIssuedUnit(QSqlDatabase& db, const QString& unit);
