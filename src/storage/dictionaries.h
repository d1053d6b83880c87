#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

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
