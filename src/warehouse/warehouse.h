#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"
#include "masterdata/goods.h"

class TDokMagazynowy;

// Warehouses, their counters, stock contents, lots, the history of warehouse documents and the
// simple goods receipt. Every function throws KvError with a Polish message; changes of several
// rows run in one transaction.

struct TWarehouse {
    int id = -1;
    QString symbol;
    QString name;
    QString currency = QStringLiteral("PLN");
    QString description;
    QString address;
    QDateTime added;
    int addedBy = 0;
};

// Every warehouse in table order.
QList<TWarehouse> LoadWarehouses(QSqlDatabase& db);
std::optional<TWarehouse> LoadWarehouse(QSqlDatabase& db, int storId);
std::optional<TWarehouse> FindWarehouseBySymbol(QSqlDatabase& db, const QString& symbol);
bool AnyWarehouse(QSqlDatabase& db);
// Inserts (id < 0, stamped with `userId`) or updates a warehouse; returns its key. An empty
// symbol or name, or a name another warehouse has, is refused.
int SaveWarehouse(QSqlDatabase& db, TWarehouse& w, int userId);
// The warehouse documents of every kind stored for the warehouse.
int CountStorDocs(QSqlDatabase& db, int storId);
// The item text of a warehouse box: "[" + key + "] " + name.
QString WarehouseItemText(const TWarehouse& w);

// The number text of a warehouse document: "PZ/0007/MAG1/03/2024"; empty below 1.
QString StorDokNumber(int kind, const QString& warehouseSymbol, int num, const QDate& issued);

// The warehouse data of the document's warehouse (symbol, name, currency) and its counter for
// the kind and year of the issue date, read or created in a transaction of its own; the
// document's Num_num, NumerId and Numer follow. A failure of the counter leaves the number
// formatted from the current Num_num. False when the warehouse does not exist.
bool ReadStorageData(QSqlDatabase& db, TDokMagazynowy& dok);

// The opening balance filled from the goods table: one line per goods record (not a service)
// with a positive quantity, by symbol, price 0 net, VAT code "without settlement".
int LoadOpeningBalanceLines(QSqlDatabase& db, TDokMagazynowy& dok);

// --- contents ------------------------------------------------------------------------------

enum class TStockOrder { Id, Symbol, Nazwa, Items };

struct TStockQuery {
    int storId = 0;
    int groupId = 0; // 0 all, above 0 members of the group, below 0 goods in no group
    // "Normalne stany", "Niskie stany", "Braki (zerowe stany)", "Usunięte/ukryte"; none ticked
    // lists every product with a lot.
    bool normal = true;
    bool low = true;
    bool shortage = false;
    bool hidden = false;
    TStockOrder order = TStockOrder::Id;
};

struct TStockRow {
    TGoods goods;
    double quantity = 0; // the sum over its lots in the warehouse
    int items = 0;       // its lots there
    // Drawn in red: no stock, or not above the limit (an empty limit counts as 0).
    bool Alert() const;
};

// A page of the contents: products with at least one lot in the warehouse.
QList<TStockRow> ReadStock(QSqlDatabase& db, const TStockQuery& query, int offset, int limit);
// One product's row, or none when it has no lot in the warehouse.
std::optional<TStockRow> ReadStockRow(QSqlDatabase& db, int storId, int towarId);

struct TLot {
    int id = -1;
    int storId = 0;
    int prodId = 0;
    QString symbol; // of the goods record
    QString jm;
    QDateTime added;
    int addedBy = 0;
    QDate made;
    QDate expiry;
    Money quantity;
    QString place;
    QString package;
    QString serialnum;
    QString comments;
};

// The lots of a product in a warehouse, the newest first.
QList<TLot> ReadLots(QSqlDatabase& db, int storId, int prodId);

// --- history -------------------------------------------------------------------------------

enum class TStorHistShowMode { shAll, shTowar, shStorProd, shKontr };

struct THistoryQuery {
    int storId = 0;
    QList<int> kinds; // empty: every kind
    TStorHistShowMode mode = TStorHistShowMode::shAll;
    int slaveId = 0; // the product, lot or customer of the mode
};

struct TStorDocRow {
    int id = 0;
    int storId = 0;
    int kontrId = 0; // 0: none
    int kontrAdrId = 0;
    QString relatedDoc;
    QString numer;
    int numNum = 0;
    int kind = 0;
    QDate datawyst;
    QDate datawyk;
    QString currency;
    QDateTime added;
    int addedBy = 0;
    QString comments;
    QString kontrSymbol;
    QString nazwa, adres, kod, miejscowosc, kraj, nip;
    QString firstname, lastname;
    // "Dodany przez": the trimmed first and last name, or empty.
    QString AddedByName() const;
};

// The documents of a warehouse, the latest issue date first, then the higher key first.
QList<TStorDocRow> ReadStorDocs(QSqlDatabase& db, const THistoryQuery& query);

struct TStorDocItem {
    int prodId = 0;
    int lotId = 0;
    QString symbol, name;
    Money quantity; // negative for issues
    QString unit, currency;
    Money price;
    bool isBrutto = false;
    Money vatrate;
    QString place, package, serialnum;
    QDate made, expiry;
    // "Cena netto": a gross price brought to net with the rate kept within 0..0.99.
    Money CenaNetto() const;
};

// The lines of a document; in the product and lot modes only the lines of that product or lot.
QList<TStorDocItem> ReadStorDocItems(QSqlDatabase& db, int stordocId, TStorHistShowMode mode = TStorHistShowMode::shAll,
                                     int slaveId = 0);

// Rebuilds a stored document for its printout ("Otwórz"). False when there is no such document.
bool LoadStorDok(QSqlDatabase& db, int stordocId, TDokMagazynowy& dok);

// --- simple goods receipt ------------------------------------------------------------------

struct TReceiptRow {
    int towarId = 0;
    QString name;
    QString unit;
    double quantity = 0;
};

// Adds each row's quantity to its goods record's `ilosc` in one transaction; rows whose
// record is gone are skipped. Returns the records changed.
int PostGoodsReceipt(QSqlDatabase& db, const QList<TReceiptRow>& rows);
// Adds a row to the receipt list, or replaces name, unit and quantity of the row of that goods.
void AddReceiptRow(QList<TReceiptRow>& rows, const TReceiptRow& row);
