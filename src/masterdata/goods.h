#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"

class TTowar;

// The goods catalogue: goods records, their price rows, translated names and groups. Every
// function throws KvError with a Polish message; changes of several tables run in one transaction.

struct TGoods {
    int id = -1;
    QString symbol;
    QString nazwa;
    bool usluga = false;
    int gtu = 0;
    QString pkwiu;
    QString jm;
    std::optional<double> ilosc; // none for services and records without a stock figure
    std::optional<double> limit;
    QDate data;
    bool ukryty = false;
};

struct TGoodsPrice {
    int id = -1;
    int towarId = -1;
    QString waluta;
    Money cena;
    bool jestBrutto = true;
    Money stawkaVat; // a fraction, or one of the negative codes of the VAT rates
    QString opis;

    Money Netto() const;
    Money Brutto() const;
};

struct TGoodsName {
    QString jezyk; // "DE", "EN", "FR"
    QString nazwa;
};

struct TGoodsGroup {
    int id = 0;
    int rootId = 0; // 0: top level
    QString nazwa;
};

// Which goods a list shows and how.
enum class TGoodsOrder { Id, Symbol, Nazwa, Ilosc, Data };
enum class TGoodsFilter { None, Shortage, Low }; // "Braki magazynowe", "Niskie stany"

struct TGoodsQuery {
    int groupId = 0; // 0 all goods, -1 goods in no group, above 0 the direct members of that group
    TGoodsOrder order = TGoodsOrder::Id;
    TGoodsFilter filter = TGoodsFilter::None;
    QString search; // name, symbol or PKWiU contains it, regardless of letter case; empty: all
};

// A page of the list (hidden records never appear); `limit` rows from `offset`.
QList<TGoods> ReadGoods(QSqlDatabase& db, const TGoodsQuery& query, int offset, int limit);
int CountGoods(QSqlDatabase& db, const TGoodsQuery& query);
// Every record of the table, hidden ones too, in key order; `limit` rows from `offset`.
QList<TGoods> ReadAllGoods(QSqlDatabase& db, int offset, int limit);
// Keys of the goods whose name, symbol or PKWiU contain `text`, in key order; at most `limit`.
QList<int> FindGoods(QSqlDatabase& db, const QString& text, int limit = 100);

std::optional<TGoods> LoadGoods(QSqlDatabase& db, int towarId);
// Inserts a record (id < 0; `data` today when unset) or updates it; returns the key.
int SaveGoods(QSqlDatabase& db, TGoods& goods);

QList<TGoodsPrice> LoadGoodsPrices(QSqlDatabase& db, int towarId);
// The prices of many goods in one read (a page of an export), by goods key.
QHash<int, QList<TGoodsPrice>> LoadGoodsPrices(QSqlDatabase& db, const QList<int>& towarIds);
// Inserts (id < 0) or updates a price row; returns its key.
int SaveGoodsPrice(QSqlDatabase& db, TGoodsPrice& price);
void DeleteGoodsPrice(QSqlDatabase& db, int cenaId);

QList<TGoodsName> LoadGoodsNames(QSqlDatabase& db, int towarId);
// The name in a language code; empty when there is none.
QString GoodsNameIn(QSqlDatabase& db, int towarId, const QString& jezyk);
// Sets the name of a goods record in a language, replacing one already there; an empty text
// does nothing.
void AddTowarTransl(QSqlDatabase& db, int towarId, const QString& jezyk, const QString& tekst);
void DeleteGoodsName(QSqlDatabase& db, int towarId, const QString& jezyk);

// Group membership. Linking twice adds nothing; false when the link could not be made.
bool LinkTowarToGroup(QSqlDatabase& db, int towarId, int groupId);
void UnlinkFromGroup(QSqlDatabase& db, int groupId, const QList<int>& towarIds);

QList<TGoodsGroup> LoadGoodsGroups(QSqlDatabase& db);
int AddGoodsGroup(QSqlDatabase& db, int parentId, const QString& nazwa);
void RenameGoodsGroup(QSqlDatabase& db, int groupId, const QString& nazwa);
bool GroupHasSubgroups(QSqlDatabase& db, int groupId);
// Deletes a group (its goods stay in the catalogue). Its subgroups move to its parent, or are
// deleted with it when `withSubgroups`. Returns the parent's key.
int DeleteGoodsGroup(QSqlDatabase& db, int groupId, bool withSubgroups);
// Moves a group under another (0: the top level); refuses a move into its own subtree.
void MoveGoodsGroup(QSqlDatabase& db, int groupId, int newParentId);

// Whether the warehouse holds stock rows of the goods.
bool GoodsHasStock(QSqlDatabase& db, int towarId);
// Deletes goods with their prices, names and memberships. A record with warehouse stock is not
// deleted: `askHide` decides whether it is hidden instead. Returns how many were deleted.
int DeleteGoods(QSqlDatabase& db, const QList<int>& towarIds, const std::function<bool(const TGoods&)>& askHide);

// Issuing. Goods typed by hand on a document line: the record holding exactly its symbol and
// name, else a new one with the line's price in `waluta` and its second name in language
// `jezyk` (0: none); the key goes onto the line.
void AddIssuedGoods(QSqlDatabase& db, TTowar& line, const QString& waluta, int jezyk);
// Takes `qty` off the stock figure of a record (records without one keep none).
void ReduceGoodsStock(QSqlDatabase& db, int towarId, double qty);
