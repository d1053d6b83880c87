/*
 * Keeps the goods catalogue in the database: it pages and searches goods records and stores them
 * with their prices, translated names and groups. Rows are turned into plain structs and nothing
 * is held between calls, so the database is the only shared state. The list, its count and the
 * search build their condition in one helper, which keeps them in agreement. Saves tidy the struct
 * they are given, then insert when its key is negative and otherwise update. Issuing works on a
 * document line instead, finds or creates its goods record and writes the key back onto the line.
 */
#include "masterdata/goods.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "document/lang.h"
#include "document/towar.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

const QString kReadError = QStringLiteral("Nie można odczytać tabeli towarów.");
const QString kWriteError = QStringLiteral("Nie udało się zapisać zmian w tabeli towarów.");
const QString kGroupError = QStringLiteral("Nie udało się zapisać zmian w grupach towarów.");

// readGoods takes these columns by position, so a column added, dropped or moved here needs the
// same change of indexes there. The `t` alias must be given to `towar` in each query that uses the
// list.
const char* const kColumns =
    "t.`towar_id`, t.`symbol`, t.`nazwa`, t.`usluga`, t.`gtu`, t.`pkwiu`, t.`jm`, t.`ilosc`, t.`limit`, t.`data`, t.`ukryty`";

TGoods readGoods(const QSqlQuery& q)
{
    TGoods g;
    g.id = q.value(0).toInt();
    g.symbol = q.value(1).toString();
    g.nazwa = q.value(2).toString();
    g.usluga = SqlBool(q.value(3));
    g.gtu = q.value(4).toInt();
    g.pkwiu = q.value(5).toString();
    g.jm = q.value(6).toString();
    // Null leaves the optional empty, which keeps "no stock figure" apart from a stock of 0.
    if (!q.value(7).isNull())
        g.ilosc = q.value(7).toDouble();
    if (!q.value(8).isNull())
        g.limit = q.value(8).toDouble();
    // A value that does not convert to a date directly goes through SqlDateTime, and only its date
    // part is kept.
    g.data = q.value(9).toDate();
    if (!g.data.isValid())
        g.data = SqlDateTime(q.value(9)).date();
    g.ukryty = SqlBool(q.value(10));
    return g;
}

// An amount for a NUMERIC(12,4) column, refused when it does not fit (SQLite would keep it).
QVariant price4(Money v)
{
    // Twelve digits with four after the point leave eight before it, and the sign is not one of
    // them. In "-12345678.5000" the point is at index 9, less 1 for the sign gives 8, which
    // passes; "123456789.0000" gives 9 and is refused.
    const QString text = v.toString(4, QLatin1Char('.'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point - (text.startsWith(QLatin1Char('-')) ? 1 : 0) > 8)
        throw KvError(QStringLiteral("Cena %1 jest zbyt duża, aby zapisać ją w bazie danych.").arg(v.toString(2, QLatin1Char(','))));
    return text;
}

QVariant optionalReal(const std::optional<double>& v)
{
    // An empty optional becomes a null of type double, so the column is written as NULL and not as
    // 0.
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

// The WHERE part shared by the list and its count; values are appended to `values`.
QString listWhere(const QSqlDatabase& db, const TGoodsQuery& query, QVariantList& values)
{
    // Hidden goods are excluded before anything else, so the list, the count and the search all
    // leave them out.
    QStringList where{QStringLiteral("t.`ukryty` = 0")};
    if (query.groupId < 0)
        where << QStringLiteral("NOT EXISTS (SELECT 1 FROM `towar_towgrupa` m WHERE m.`towar_id` = t.`towar_id`)");
    else if (query.groupId > 0) {
        where << QStringLiteral("t.`towar_id` IN (SELECT m.`towar_id` FROM `towar_towgrupa` m WHERE m.`towgr_id` = ?)");
        // Values go in the order of their question marks. A condition with a placeholder must
        // append its value at the same point, or later values bind to the wrong marks.
        values << query.groupId;
    }
    // With a limit of 10, a quantity of 10 is a Shortage, 15 is only Low and 25 is neither; Low
    // includes the shortages. Goods with a null quantity or limit match neither filter, because a
    // comparison with NULL is not true.
    if (query.filter == TGoodsFilter::Shortage)
        where << QStringLiteral("t.`ilosc` >= 0 AND t.`limit` > 0 AND t.`ilosc` <= t.`limit`");
    else if (query.filter == TGoodsFilter::Low)
        where << QStringLiteral("t.`ilosc` >= 0 AND t.`limit` > 0 AND t.`ilosc` <= 2 * t.`limit`");
    const QString text = query.search.trimmed();
    // The three column conditions are joined by OR, so they need the brackets: AND binds tighter,
    // and without them a match on the symbol alone would get past the hidden, group and stock
    // conditions.
    if (!text.isEmpty()) {
        where << QLatin1Char('(') +
                     ContainsConditions(db, {"t.`nazwa`", "t.`symbol`", "t.`pkwiu`"}, text, values).join(QStringLiteral(" OR ")) +
                     QLatin1Char(')');
    }
    return where.join(QStringLiteral(" AND "));
}

QString orderBy(TGoodsOrder order)
{
    // The key ends each ordering as a tie-break. Without it rows with equal names or dates could
    // change places between two reads, and a page could repeat or miss some of them.
    switch (order) {
    case TGoodsOrder::Symbol: return QStringLiteral("t.`symbol`, t.`towar_id`");
    case TGoodsOrder::Nazwa: return QStringLiteral("t.`nazwa`, t.`towar_id`");
    case TGoodsOrder::Ilosc: return QStringLiteral("t.`ilosc`, t.`towar_id`");
    case TGoodsOrder::Data: return QStringLiteral("t.`data`, t.`towar_id`");
    case TGoodsOrder::Id: break;
    }
    return QStringLiteral("t.`towar_id`");
}

Money rateOf(const QVariant& v)
{
    return Money::fromReal(v.toDouble());
}

} // namespace

Money TGoodsPrice::Netto() const
{
    if (!jestBrutto)
        return cena;
    // The price includes the tax, so it is divided by one plus the rate: 123.00 at 0.23 gives
    // 123.00 / 1.23 = 100.00. The rate may hold a negative code, so it passes through ClampRate
    // before it is added to 1.
    return RoundToGrosz(cena / (Money::fromUnits(1) + ClampRate(stawkaVat)));
}

Money TGoodsPrice::Brutto() const
{
    // A price already stored in the wanted form is returned as it is, without rounding; only the
    // converted one is rounded to the grosz, as in Netto.
    if (jestBrutto)
        return cena;
    return RoundToGrosz((Money::fromUnits(1) + ClampRate(stawkaVat)) * cena);
}

QList<TGoods> ReadGoods(QSqlDatabase& db, const TGoodsQuery& query, int offset, int limit)
{
    QVariantList values;
    const QString where = listWhere(db, query, values);
    // LIMIT and OFFSET stand last in the statement, so their values follow those listWhere has
    // added, limit first.
    values << limit << offset;
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT %1 FROM `towar` t WHERE %2 ORDER BY %3 LIMIT ? OFFSET ?")
                                .arg(QLatin1String(kColumns), where, orderBy(query.order)),
                            values, kReadError);
    QList<TGoods> rows;
    while (q.next())
        rows << readGoods(q);
    return rows;
}

QList<TGoods> ReadAllGoods(QSqlDatabase& db, int offset, int limit)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT %1 FROM `towar` t ORDER BY t.`towar_id` LIMIT ? OFFSET ?").arg(QLatin1String(kColumns)),
                            {limit, offset}, kReadError);
    QList<TGoods> rows;
    while (q.next())
        rows << readGoods(q);
    return rows;
}

int CountGoods(QSqlDatabase& db, const TGoodsQuery& query)
{
    QVariantList values;
    // The same condition as in ReadGoods, so the count agrees with the rows the pages can show.
    // The order of the query plays no part here.
    const QString where = listWhere(db, query, values);
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT COUNT(*) FROM `towar` t WHERE ") + where, values, kReadError);
    return q.next() ? q.value(0).toInt() : 0;
}

QList<int> FindGoods(QSqlDatabase& db, const QString& text, int limit)
{
    TGoodsQuery query;
    // Group and filter keep their defaults, so the search covers all goods that are not hidden. An
    // empty text sets no condition and gives the first `limit` keys.
    query.search = text;
    // Key order: the scan stops at the limit's last match without sorting the catalogue.
    query.order = TGoodsOrder::Id;
    QVariantList values;
    const QString where = listWhere(db, query, values);
    values << limit;
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT t.`towar_id` FROM `towar` t WHERE %1 ORDER BY %2 LIMIT ?")
                                .arg(where, orderBy(query.order)),
                            values, QStringLiteral("Nie można przeszukać tabeli towarów."));
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

std::optional<TGoods> LoadGoods(QSqlDatabase& db, int towarId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT %1 FROM `towar` t WHERE t.`towar_id` = ?").arg(QLatin1String(kColumns)),
                            {towarId}, kReadError);
    if (!q.next())
        return std::nullopt;
    return readGoods(q);
}

int SaveGoods(QSqlDatabase& db, TGoods& g)
{
    if (g.nazwa.trimmed().isEmpty())
        throw KvError(QStringLiteral("Nazwa towaru nie może być pusta."));
    // A service has no stock. The caller's struct is changed too, so after the call it shows the
    // cleared figures and the date that was filled in.
    if (g.usluga) {
        g.ilosc.reset();
        g.limit.reset();
    }
    if (!g.data.isValid())
        g.data = QDate::currentDate();
    // The order matches the column lists of both statements below. A `gtu` outside 0 to 13 is
    // stored as 0, and `pkwiu` and `jm` are cut to 15 and 30 characters; these adjustments reach
    // the table but not the caller's struct.
    const QVariantList values{g.symbol, g.nazwa, g.usluga, g.gtu >= 0 && g.gtu <= 13 ? g.gtu : 0, g.pkwiu.left(15),
                              g.jm.left(30), optionalReal(g.ilosc), optionalReal(g.limit), g.data, g.ukryty};
    if (g.id < 0) {
        QSqlQuery q = ExecBound(db,
                                QStringLiteral("INSERT INTO `towar` (`symbol`, `nazwa`, `usluga`, `gtu`, `pkwiu`, `jm`, `ilosc`, "
                                               "`limit`, `data`, `ukryty`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                values, QStringLiteral("Nie udało się dodać towaru do tabeli towarów."));
        g.id = InsertedId(db, q);
        if (g.id <= 0)
            throw KvError(QStringLiteral("Nie udało się dodać towaru do tabeli towarów."));
        return g.id;
    }
    // The key is bound last, for the WHERE of the update; the other values are shared with the
    // insert.
    QVariantList v = values;
    v << g.id;
    ExecBound(db,
              QStringLiteral("UPDATE `towar` SET `symbol` = ?, `nazwa` = ?, `usluga` = ?, `gtu` = ?, `pkwiu` = ?, `jm` = ?, "
                             "`ilosc` = ?, `limit` = ?, `data` = ?, `ukryty` = ? WHERE `towar_id` = ?"),
              v, kWriteError);
    return g.id;
}

namespace {
// The price rows of the goods `ids`, each goods' rows in key order.
QList<TGoodsPrice> readPrices(QSqlDatabase& db, const QList<int>& ids)
{
    // Without keys the statement would hold an empty IN (), which is not valid in standard SQL, so
    // the answer is given without a query.
    if (ids.isEmpty())
        return {};
    QStringList marks;
    QVariantList values;
    // One mark and one value are added for each key, so three keys give "?, ?, ?". The keys
    // themselves stay out of the statement text.
    for (int id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT `cena_id`, `towar_id`, `waluta`, `cena`, `jestbrutto`, `stawkavat`, `opis` "
                                           "FROM `tow_cena` WHERE `towar_id` IN (%1) ORDER BY `towar_id`, `cena_id`")
                                .arg(marks.join(QStringLiteral(", "))),
                            values, QStringLiteral("Nie można odczytać cen towaru."));
    QList<TGoodsPrice> rows;
    while (q.next()) {
        TGoodsPrice p;
        p.id = q.value(0).toInt();
        p.towarId = q.value(1).toInt();
        p.waluta = q.value(2).toString().trimmed();
        p.cena = Money::fromString(q.value(3).toString());
        p.jestBrutto = SqlBool(q.value(4));
        p.stawkaVat = rateOf(q.value(5));
        p.opis = q.value(6).toString();
        rows << p;
    }
    return rows;
}
} // namespace

QList<TGoodsPrice> LoadGoodsPrices(QSqlDatabase& db, int towarId)
{
    return readPrices(db, {towarId});
}

QHash<int, QList<TGoodsPrice>> LoadGoodsPrices(QSqlDatabase& db, const QList<int>& towarIds)
{
    // Goods without prices get no entry in the hash, so a caller must allow for a missing key.
    // Within one goods record the rows keep the key order of the read.
    QHash<int, QList<TGoodsPrice>> out;
    for (const TGoodsPrice& p : readPrices(db, towarIds))
        out[p.towarId] << p;
    return out;
}

int SaveGoodsPrice(QSqlDatabase& db, TGoodsPrice& p)
{
    // The code is trimmed, cut to three characters and put in capitals, so " euro " becomes "EUR".
    // The emptiness check comes after this, so a code of spaces only is refused as well.
    const QString waluta = p.waluta.trimmed().left(3).toUpper();
    if (waluta.isEmpty())
        throw KvError(QStringLiteral("Nie wybrano żadnej waluty. Wybierz walutę z listy lub dopisz samemu oznaczenie waluty."));
    p.waluta = waluta;
    // The rate is checked before any write, so a refused price leaves the table as it was. price4
    // below can still refuse the amount, also before the statement runs.
    if (!VatCode::isLineRate(p.stawkaVat))
        throw KvError(QStringLiteral("Nie zapisano ceny towaru: %1.").arg(VatCode::lineRateError(p.stawkaVat)));
    const QVariantList values{p.towarId, price4(p.cena), p.jestBrutto, waluta, p.stawkaVat.toString(4, QLatin1Char('.')),
                              p.opis.left(100)};
    if (p.id < 0) {
        QSqlQuery q = ExecBound(db,
                                QStringLiteral("INSERT INTO `tow_cena` (`towar_id`, `cena`, `jestbrutto`, `waluta`, `stawkavat`, "
                                               "`opis`) VALUES (?, ?, ?, ?, ?, ?)"),
                                values, QStringLiteral("Nie udało się zapisać ceny towaru."));
        p.id = InsertedId(db, q);
        return p.id;
    }
    QVariantList v = values;
    v << p.id;
    ExecBound(db,
              QStringLiteral("UPDATE `tow_cena` SET `towar_id` = ?, `cena` = ?, `jestbrutto` = ?, `waluta` = ?, "
                             "`stawkavat` = ?, `opis` = ? WHERE `cena_id` = ?"),
              v, QStringLiteral("Nie udało się zapisać ceny towaru."));
    return p.id;
}

void DeleteGoodsPrice(QSqlDatabase& db, int cenaId)
{
    ExecBound(db, QStringLiteral("DELETE FROM `tow_cena` WHERE `cena_id` = ?"), {cenaId},
              QStringLiteral("Nie udało się usunąć ceny towaru."));
}

QList<TGoodsName> LoadGoodsNames(QSqlDatabase& db, int towarId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `jezyk`, `nazwa` FROM `tow_nazwa` WHERE `towar_id` = ? ORDER BY `jezyk`"),
                            {towarId}, QStringLiteral("Nie można odczytać tłumaczeń nazwy towaru."));
    QList<TGoodsName> rows;
    while (q.next())
        rows << TGoodsName{q.value(0).toString().trimmed(), q.value(1).toString()};
    return rows;
}

namespace {
// The goods' name in one language, read by its key; nothing when it has none.
std::optional<QString> storedName(QSqlDatabase& db, int towarId, const QString& lang)
{
    // Only the column side is put in capitals, so `lang` must arrive trimmed and in capitals, as
    // both callers pass it.
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `nazwa` FROM `tow_nazwa` WHERE `towar_id` = ? AND UPPER(`jezyk`) = ?"),
                            {towarId, lang}, QStringLiteral("Nie można odczytać tłumaczeń nazwy towaru."));
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}
} // namespace

QString GoodsNameIn(QSqlDatabase& db, int towarId, const QString& jezyk)
{
    // A name stored as an empty text and a missing one both come back empty; code that must tell
    // them apart uses storedName.
    return storedName(db, towarId, jezyk.trimmed().toUpper()).value_or(QString());
}

void AddTowarTransl(QSqlDatabase& db, int towarId, const QString& jezyk, const QString& tekst)
{
    if (tekst.isEmpty())
        return;
    const QString lang = jezyk.trimmed().toUpper();
    // The line dialog saves the name on every OK; a name as it stands is not written again.
    const std::optional<QString> stored = storedName(db, towarId, lang);
    // An empty optional never equals a text, so a missing name goes on to the insert, while an
    // equal one returns before a transaction is opened.
    if (stored == tekst)
        return;
    TDbTransaction tr(db, true);
    // The goods record must exist, or the insert could leave a name that belongs to no goods.
    if (!ExecBound(db, QStringLiteral("SELECT 1 FROM `towar` WHERE `towar_id` = ?"), {towarId}).next())
        throw KvError(QStringLiteral("Nie można dopisać tłumaczenia nazwy towaru. Towar nie istnieje"));
    const QString failure = QStringLiteral("Nie udało się zapisać tłumaczenia nazwy towaru.");
    // The update finds the row whatever the letter case of its language code and changes only the
    // name, so a row stored under "de" is replaced and gets no second row under "DE".
    if (stored)
        ExecBound(db, QStringLiteral("UPDATE `tow_nazwa` SET `nazwa` = ? WHERE `towar_id` = ? AND UPPER(`jezyk`) = ?"),
                  {tekst, towarId, lang}, failure);
    else
        ExecBound(db, QStringLiteral("INSERT INTO `tow_nazwa` (`towar_id`, `jezyk`, `nazwa`) VALUES (?, ?, ?)"),
                  {towarId, lang, tekst}, failure);
    tr.Commit();
}

void DeleteGoodsName(QSqlDatabase& db, int towarId, const QString& jezyk)
{
    ExecBound(db, QStringLiteral("DELETE FROM `tow_nazwa` WHERE `towar_id` = ? AND `jezyk` = ?"), {towarId, jezyk},
              QStringLiteral("Nie udało się usunąć tłumaczenia nazwy towaru."));
}

bool LinkTowarToGroup(QSqlDatabase& db, int towarId, int groupId)
{
    try {
        TDbTransaction tr(db, true);
        QSqlQuery q = ExecBound(db, QStringLiteral("SELECT COUNT(*) FROM `towar_towgrupa` WHERE `towgr_id` = ? AND `towar_id` = ?"),
                                {groupId, towarId});
        // The insert runs only when the pair is not there yet. Goods already in the group
        // therefore give true without a second row.
        if (q.next() && q.value(0).toInt() == 0)
            ExecBound(db, QStringLiteral("INSERT INTO `towar_towgrupa` (`towgr_id`, `towar_id`) VALUES (?, ?)"),
                      {groupId, towarId});
        tr.Commit();
        return true;
    } catch (const KvError&) {
        // A link that cannot be made leaves the goods where they were.
        return false;
    }
}

void UnlinkFromGroup(QSqlDatabase& db, int groupId, const QList<int>& towarIds)
{
    // All the links go in one transaction. A key that is not in the group deletes nothing and is
    // no error.
    TDbTransaction tr(db, true);
    for (int id : towarIds)
        ExecBound(db, QStringLiteral("DELETE FROM `towar_towgrupa` WHERE `towgr_id` = ? AND `towar_id` = ?"), {groupId, id},
                  kGroupError);
    tr.Commit();
}

QList<TGoodsGroup> LoadGoodsGroups(QSqlDatabase& db)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `towgr_id`, `rootgr_id`, `nazwa` FROM `towgrupa` ORDER BY `towgr_id`"), {},
                            QStringLiteral("Nie można odczytać grup towarów."));
    QList<TGoodsGroup> rows;
    while (q.next())
        rows << TGoodsGroup{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()};
    return rows;
}

int AddGoodsGroup(QSqlDatabase& db, int parentId, const QString& nazwa)
{
    // A negative parent is stored as 0, the top level, and the name is cut to 100 characters. The
    // new key is read before the commit.
    TDbTransaction tr(db, true);
    QSqlQuery q = ExecBound(db, QStringLiteral("INSERT INTO `towgrupa` (`rootgr_id`, `nazwa`) VALUES (?, ?)"),
                            {std::max(parentId, 0), nazwa.left(100)}, kGroupError);
    const int id = InsertedId(db, q);
    tr.Commit();
    return id;
}

void RenameGoodsGroup(QSqlDatabase& db, int groupId, const QString& nazwa)
{
    ExecBound(db, QStringLiteral("UPDATE `towgrupa` SET `nazwa` = ? WHERE `towgr_id` = ?"), {nazwa.left(100), groupId},
              QStringLiteral("Nie udało się zapisać zmiany nazwy grupy."));
}

bool GroupHasSubgroups(QSqlDatabase& db, int groupId)
{
    // Only direct children are counted, which is enough to tell whether the group has anything
    // below it.
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT COUNT(*) FROM `towgrupa` WHERE `rootgr_id` = ?"), {groupId});
    return q.next() && q.value(0).toInt() > 0;
}

namespace {

int parentOf(QSqlDatabase& db, int groupId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `rootgr_id` FROM `towgrupa` WHERE `towgr_id` = ?"), {groupId});
    // The result is 0 both for a top-level group and for one that does not exist, so the upward
    // walk in MoveGoodsGroup ends in either case.
    return q.next() ? q.value(0).toInt() : 0;
}

void deleteOne(QSqlDatabase& db, int groupId)
{
    // Memberships go before the group, so none is left pointing at a deleted group. The goods
    // records are not touched.
    ExecBound(db, QStringLiteral("DELETE FROM `towar_towgrupa` WHERE `towgr_id` = ?"), {groupId}, kGroupError);
    ExecBound(db, QStringLiteral("DELETE FROM `towgrupa` WHERE `towgr_id` = ?"), {groupId}, kGroupError);
}

void deleteTree(QSqlDatabase& db, int groupId, int depth)
{
    // A parent loop left by hand in the table must not recurse for ever.
    if (depth > 1000)
        throw KvError(kGroupError, QStringLiteral("group tree too deep"));
    // The children are collected before any of them is deleted, so the query is read to its end
    // before the table changes.
    QList<int> children;
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `towgr_id` FROM `towgrupa` WHERE `rootgr_id` = ?"), {groupId});
    while (q.next())
        children << q.value(0).toInt();
    // A group listed as its own parent is skipped here; a longer loop ends at the depth check.
    // Deletion runs from the bottom up: with 3 under 2 and 2 under 1, deleting 1 removes 3, then
    // 2, then 1.
    for (int c : children)
        if (c != groupId)
            deleteTree(db, c, depth + 1);
    deleteOne(db, groupId);
}

} // namespace

int DeleteGoodsGroup(QSqlDatabase& db, int groupId, bool withSubgroups)
{
    TDbTransaction tr(db, true);
    // The parent must be read first: once the group's row is gone it can no longer be found, and
    // both the move of the subgroups and the result need it.
    const int parent = parentOf(db, groupId);
    if (withSubgroups)
        deleteTree(db, groupId, 0);
    else {
        // Direct subgroups move up one level before their group goes. With 7 under 5 and 5 under
        // 2, deleting 5 leaves 7 under 2; what lies below 7 stays where it is.
        ExecBound(db, QStringLiteral("UPDATE `towgrupa` SET `rootgr_id` = ? WHERE `rootgr_id` = ?"), {parent, groupId}, kGroupError);
        deleteOne(db, groupId);
    }
    tr.Commit();
    return parent;
}

void MoveGoodsGroup(QSqlDatabase& db, int groupId, int newParentId)
{
    // A bad key, or a group moved under itself, is ignored without an error, so the caller gets no
    // sign that nothing changed.
    if (groupId <= 0 || newParentId < 0 || groupId == newParentId)
        return;
    // The check walks up from the new parent towards the top. With 3 under 2 and 2 under 1, moving
    // 1 under 3 visits 3, 2 and then 1, which is the moved group, and is refused. The limit of
    // 1000 steps ends the walk if the table already holds a loop.
    TDbTransaction tr(db, true);
    // Under one of its own descendants the group would leave the tree.
    for (int p = newParentId, steps = 0; p > 0 && steps < 1000; p = parentOf(db, p), ++steps)
        if (p == groupId)
            throw KvError(QStringLiteral("Nie można przenieść grupy do jej własnej podgrupy."));
    ExecBound(db, QStringLiteral("UPDATE `towgrupa` SET `rootgr_id` = ? WHERE `towgr_id` = ?"), {newParentId, groupId}, kGroupError);
    tr.Commit();
}

bool GoodsHasStock(QSqlDatabase& db, int towarId)
{
    // Rows are counted, not quantities, so a lot with a quantity of 0 also counts as stock and
    // keeps the goods from being deleted.
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT COUNT(*) FROM `storeprod` WHERE `prod_id` = ?"), {towarId}, kReadError);
    return q.next() && q.value(0).toInt() > 0;
}

int DeleteGoods(QSqlDatabase& db, const QList<int>& towarIds, const std::function<bool(const TGoods&)>& askHide)
{
    // The whole list shares one transaction, which stays open while `askHide` is asked, so a slow
    // answer holds it open longer.
    TDbTransaction tr(db, true);
    int deleted = 0;
    const QString failure = QStringLiteral("Nie udało się usunąć towaru.");
    for (int id : towarIds) {
        std::optional<TGoods> g = LoadGoods(db, id);
        // A key without a record is passed over and not counted.
        if (!g)
            continue;
        if (GoodsHasStock(db, id)) {
            // Without a callback the answer counts as no, and the goods stay visible and
            // undeleted. Hidden goods are not part of the result: of two keys, one with stock and
            // one without, it returns 1 whatever the answer.
            if (askHide && askHide(*g))
                ExecBound(db, QStringLiteral("UPDATE `towar` SET `ukryty` = 1 WHERE `towar_id` = ?"), {id}, failure);
            continue;
        }
        // The rows that refer to the goods go first and the goods record last, so none of them is
        // left without its record.
        for (const char* table : {"tow_nazwa", "tow_cena", "towar_towgrupa", "towar"})
            ExecBound(db, QStringLiteral("DELETE FROM `%1` WHERE `towar_id` = ?").arg(QLatin1String(table)), {id}, failure);
        ++deleted;
    }
    tr.Commit();
    return deleted;
}

void AddIssuedGoods(QSqlDatabase& db, TTowar& t, const QString& waluta, int jezyk)
{
    // A line typed again (the same file issued twice, a copy of a document) names goods the table
    // already holds: that record is used rather than a second one. The column compares without
    // case and symbols, so the match is made exact here.
    {
        TCachedQuery q(db, QStringLiteral("SELECT `towar_id`, `symbol`, `nazwa` FROM `towar` WHERE `nazwa` = ?"),
                       {t.Nazwa1()});
        while (q->next()) {
            // The first exact match wins and the function ends there, so a record already in the
            // table gets no new price or translation from this line.
            if (q->value(1).toString() == t.Symbol() && q->value(2).toString() == t.Nazwa1()) {
                t.SetTowID(q->value(0).toInt());
                return;
            }
        }
    }
    int towId = -1;
    {
        TCachedQuery insert(db,
                            QStringLiteral("INSERT INTO `towar` (`symbol`, `nazwa`, `usluga`, `pkwiu`, `jm`, `data`, `gtu`) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {t.Symbol(), t.Nazwa1(), t.IsService(), t.PKWIU(), t.JM1(), QDate::currentDate(), t.GTU()});
        // A driver that reports no key gives an invalid value, which becomes -1 and is refused
        // below, before a name or price could be stored under it.
        const QVariant id = insert->lastInsertId();
        towId = id.isValid() ? id.toInt() : -1;
    }
    if (towId < 0)
        throw KvError(QStringLiteral("Nie udało się dodać towaru do tabeli towarów."));
    // The translation is stored only when a second language is set and the line has a second name.
    // The query object is created just to run its insert.
    if (jezyk != 0 && !t.Nazwa2().isEmpty())
        TCachedQuery name(db, QStringLiteral("INSERT INTO `tow_nazwa` (`towar_id`, `jezyk`, `nazwa`) VALUES (?, ?, ?)"),
                          {towId, LangCode(jezyk), t.Nazwa2()});
    TCachedQuery price(db,
                       QStringLiteral("INSERT INTO `tow_cena` (`towar_id`, `cena`, `jestbrutto`, `waluta`, `stawkavat`) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {towId, NumericValue(t.Cena(), 12, 4), t.IsCenaBrutto(), waluta, NumericValue(t.StawkaVat(), 6, 4)});
    // The line gets its key only after the record, name and price are in, so a failed insert that
    // throws leaves the line without it. No transaction is opened here; grouping these inserts is
    // up to the caller.
    t.SetTowID(towId);
}

void ReduceGoodsStock(QSqlDatabase& db, int towarId, double qty)
{
    // The database does the subtraction itself, so no figure read earlier is written back. There
    // is no stop at zero: 3 less 5 gives -2.
    TCachedQuery stock(db, QStringLiteral("UPDATE `towar` SET `ilosc` = `ilosc` - ? WHERE `towar_id` = ? AND `ilosc` IS NOT NULL"),
                       {qty, towarId});
}
