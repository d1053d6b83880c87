/*
 * Backs the warehouse screens with SQL: warehouses, document counters, stock per product, lots,
 * document history and a plain quantity receipt. Each select here lists its columns in a fixed
 * order and the row is then read by position, so a column list and its reader have to change
 * together. Filters are built by appending a condition and its bound value in the same step, which
 * keeps the placeholders and the values aligned. A new document gets its header and number from
 * ReadStorageData, which locks the warehouse before taking the counter; a stored one is rebuilt by
 * LoadStorDok from its row, its warehouse and ReadStorDocItems. SaveWarehouse, ReadStorageData and
 * PostGoodsReceipt open their own transaction, while LockWarehouse and TakeStorCounter work inside
 * the caller's.
 */
#include "warehouse/warehouse.h"

#include <QSqlQuery>
#include <QVariant>

#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/numbering.h"
#include "storage/sqlquery.h"
#include "warehouse/dokmagazynowy.h"
#include "warehouse/storagesql.h"

namespace {

const QString kReadError = QStringLiteral("Nie można odczytać danych magazynu.");
const QString kWriteError = QStringLiteral("Nie udało się zapisać danych magazynu.");

// The order here is the index order readWarehouse uses; a column inserted in the middle shifts
// every value after it.
const char* const kWarehouseColumns =
    "`stor_id`, `symbol`, `name`, `currency`, `description`, `address`, `added`, `added_by`";

TWarehouse readWarehouse(const QSqlQuery& q)
{
    TWarehouse w;
    w.id = q.value(0).toInt();
    w.symbol = q.value(1).toString();
    w.name = q.value(2).toString();
    w.currency = q.value(3).toString().trimmed();
    w.description = q.value(4).toString();
    w.address = q.value(5).toString();
    w.added = SqlDateTime(q.value(6));
    w.addedBy = q.value(7).toInt();
    return w;
}

// Binds an empty text as SQL NULL of string type, so a description or address left blank is stored
// as absent and not as a zero-length string.
QVariant nullIfEmpty(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// NULL gives an invalid QDate. A value that toDate() can't read is tried again as a date with
// time, of which only the date part is kept.
QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    QDate d = v.toDate();
    if (!d.isValid())
        d = SqlDateTime(v).date();
    return d;
}

// Eleven columns, read by readGoods at offsets 0 to 10. They need the alias t for `towar`, and
// ReadStockRow repeats the same list in its GROUP BY, so only plain columns may stand here, not
// aggregates. The backticks matter for `limit`, which is a reserved word.
const char* const kGoodsColumns =
    "t.`towar_id`, t.`symbol`, t.`nazwa`, t.`usluga`, t.`gtu`, t.`pkwiu`, t.`jm`, t.`ilosc`, t.`limit`, t.`data`, t.`ukryty`";

// The argument at is the index of the first goods column in the row. The quantity and the limit
// are assigned only when the column holds a value, so NULL stays distinguishable from a stored 0
// in the limit, which TStockRow::Alert reads with value_or.
TGoods readGoods(const QSqlQuery& q, int at)
{
    TGoods g;
    g.id = q.value(at).toInt();
    g.symbol = q.value(at + 1).toString();
    g.nazwa = q.value(at + 2).toString();
    g.usluga = SqlBool(q.value(at + 3));
    g.gtu = q.value(at + 4).toInt();
    g.pkwiu = q.value(at + 5).toString();
    g.jm = q.value(at + 6).toString();
    if (!q.value(at + 7).isNull())
        g.ilosc = q.value(at + 7).toDouble();
    if (!q.value(at + 8).isNull())
        g.limit = q.value(at + 8).toDouble();
    g.data = dateOf(q.value(at + 9));
    g.ukryty = SqlBool(q.value(at + 10));
    return g;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Warehouses

QList<TWarehouse> LoadWarehouses(QSqlDatabase& db)
{
    QSqlQuery q = ExecBound(
        db, QStringLiteral("SELECT %1 FROM `storage` ORDER BY `stor_id`").arg(QLatin1String(kWarehouseColumns)), {},
        kReadError);
    QList<TWarehouse> out;
    while (q.next())
        out << readWarehouse(q);
    return out;
}

std::optional<TWarehouse> LoadWarehouse(QSqlDatabase& db, int storId)
{
    QSqlQuery q = ExecBound(
        db, QStringLiteral("SELECT %1 FROM `storage` WHERE `stor_id` = ?").arg(QLatin1String(kWarehouseColumns)),
        {storId}, kReadError);
    if (!q.next())
        return std::nullopt;
    return readWarehouse(q);
}

// SaveWarehouse enforces a unique name but not a unique symbol, so several rows can match; the
// ordering makes the lowest `stor_id` win each time.
std::optional<TWarehouse> FindWarehouseBySymbol(QSqlDatabase& db, const QString& symbol)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT %1 FROM `storage` WHERE `symbol` = ? ORDER BY `stor_id`")
                                .arg(QLatin1String(kWarehouseColumns)),
                            {symbol}, kReadError);
    if (!q.next())
        return std::nullopt;
    return readWarehouse(q);
}

bool AnyWarehouse(QSqlDatabase& db)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT COUNT(*) FROM `storage`"), {}, kReadError);
    return q.next() && q.value(0).toInt() > 0;
}

// Inserts when w.id is negative, otherwise updates that row. The caller's object is normalised
// before the checks, so it keeps the trimmed texts and the upper-case currency even when a check
// throws; " pln " becomes "PLN" and passes the length check of 3.
int SaveWarehouse(QSqlDatabase& db, TWarehouse& w, int userId)
{
    w.symbol = w.symbol.trimmed();
    w.name = w.name.trimmed();
    w.currency = w.currency.trimmed().toUpper();
    if (w.symbol.isEmpty())
        throw KvError(QStringLiteral("Podaj symbol magazynu."));
    if (w.symbol.size() > 8)
        throw KvError(QStringLiteral("Symbol magazynu może mieć najwyżej 8 znaków."));
    if (w.name.isEmpty())
        throw KvError(QStringLiteral("Podaj nazwę magazynu."));
    if (w.currency.size() != 3)
        throw KvError(QStringLiteral("Kod waluty magazynu musi mieć 3 litery."));
    // The duplicate check and the write share one transaction, so the name is tested and saved as
    // one unit; a throw from here on leaves before Commit.
    TDbTransaction tx(db, true);
    // Excluding the row's own id lets an existing warehouse be saved again under its unchanged
    // name. For a new one the id is negative, and the condition is there only to keep one query
    // for both cases.
    QSqlQuery same = ExecBound(db, QStringLiteral("SELECT `stor_id` FROM `storage` WHERE `name` = ? AND `stor_id` <> ?"),
                               {w.name, w.id}, kReadError);
    if (same.next())
        throw KvError(QStringLiteral("Magazyn o nazwie \"%1\" już istnieje.").arg(w.name));
    if (w.id < 0) {
        QSqlQuery ins = ExecBound(db,
                                  QStringLiteral("INSERT INTO `storage` (`symbol`, `name`, `currency`, `description`, "
                                                 "`address`, `added_by`) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {w.symbol, w.name, w.currency, nullIfEmpty(w.description), nullIfEmpty(w.address), userId},
                                  kWriteError + QStringLiteral(" %1"));
        // The new key goes back into the caller's object, so a second save of the same object
        // takes the update branch. The update leaves `added_by` alone, which keeps the user who
        // created the warehouse.
        w.id = InsertedId(db, ins);
        w.addedBy = userId;
    } else {
        ExecBound(db,
                  QStringLiteral("UPDATE `storage` SET `symbol` = ?, `name` = ?, `currency` = ?, `description` = ?, "
                                 "`address` = ? WHERE `stor_id` = ?"),
                  {w.symbol, w.name, w.currency, nullIfEmpty(w.description), nullIfEmpty(w.address), w.id},
                  kWriteError + QStringLiteral(" %1"));
    }
    tx.Commit();
    return w.id;
}

int CountStorDocs(QSqlDatabase& db, int storId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT COUNT(*) FROM `storedoc` WHERE `stor_id` = ?"), {storId}, kReadError);
    return q.next() ? q.value(0).toInt() : 0;
}

// Id 3 with the name Main gives "[3] Main". The name is substituted last, so a percent sign
// followed by a digit inside it is not taken for a placeholder.
QString WarehouseItemText(const TWarehouse& w)
{
    return QStringLiteral("[%1] %2").arg(w.id).arg(w.name);
}

// Gives an empty text for a number below 1, which is how a document without a counter ends up
// without a number. Otherwise the type code and a slash go in front, and the warehouse symbol with
// the %m and %R patterns goes behind; FormatNumer gets the issue date along with them.
QString StorDokNumber(int kind, const QString& warehouseSymbol, int num, const QDate& issued)
{
    if (num < 1)
        return {};
    return FormatNumer(num, 4, StorDokTypCode(kind) + QLatin1Char('/'),
                       QLatin1Char('/') + warehouseSymbol + QStringLiteral("/%m/%R"), issued);
}

// ---------------------------------------------------------------------------------------------
// Counters

TStorCounter TakeStorCounter(QSqlDatabase& db, int storId, int kind, int year)
{
    // The locking clause has to close the statement, hence its place after ORDER BY. It can lock
    // only a row that exists; the creation of a missing counter is covered by the warehouse lock
    // that ReadStorageData takes first.
    const QString lock = TDbDialect(db).ForUpdate();
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT `num_id`, `num` FROM `storedocnum` WHERE `stor_id` = ? AND "
                                           "`stordoc_type` = ? AND `rok_mies` = ? ORDER BY `num_id`") + lock,
                            {storId, kind, year}, kReadError);
    TStorCounter c;
    if (q.next()) {
        c.numId = q.value(0).toInt();
        c.num = q.value(1).toInt();
        return c;
    }
    // The first use in a year lands here: with no row for the new `rok_mies`, numbering starts
    // again from 1 for that warehouse and type.
    QSqlQuery ins = ExecBound(db,
                              QStringLiteral("INSERT INTO `storedocnum` (`stor_id`, `stordoc_type`, `rok_mies`, `num`) "
                                             "VALUES (?, ?, ?, 1)"),
                              {storId, kind, year}, kWriteError + QStringLiteral(" %1"));
    c.numId = InsertedId(db, ins);
    c.num = 1;
    return c;
}

// Fills the warehouse data, currency and number of a document. Its warehouse id, type and issue
// date must be set beforehand, because they select the warehouse and the counter. Returns false,
// with the document untouched, when the warehouse doesn't exist; a counter that can't be read does
// not count as failure.
bool ReadStorageData(QSqlDatabase& db, TDokMagazynowy& dok)
{
    const std::optional<TWarehouse> w = LoadWarehouse(db, dok.Magazyn().ID());
    if (!w)
        return false;
    dok.Magazyn().SetSymbol(w->symbol);
    dok.Magazyn().SetName(w->name);
    dok.Magazyn().SetAddress(w->address);
    // A warehouse saved without a currency makes the document a PLN one, so the document never
    // gets an empty code from here.
    dok.SetWaluta(w->currency.isEmpty() ? QStringLiteral("PLN") : w->currency);
    try {
        TDbTransaction tx(db, true);
        // Serialises the counter's creation with the documents of the warehouse being stored.
        LockWarehouse(db, w->id);
        const TStorCounter c = TakeStorCounter(db, w->id, dok.MagDokTyp(), dok.DataWyst().year());
        tx.Commit();
        // Assigned only after the commit, so a counter whose creation was refused never reaches
        // the document.
        dok.Num_num = c.num;
        dok.NumerId = c.numId;
    } catch (const KvError&) {
        // The number stays formatted from the counter the document had.
    }
    // These parts repeat what StorDokNumber passes to FormatNumer: size 4, the type code prefix
    // and the suffix with the symbol. Change both places together, or the parts kept in the
    // document will no longer agree with its formatted number.
    dok.Num_size = 4;
    dok.Num_prefix = StorDokTypCode(dok.MagDokTyp()) + QLatin1Char('/');
    dok.Num_sufix = QLatin1Char('/') + w->symbol + QStringLiteral("/%m/%R");
    dok.SetNumer(StorDokNumber(dok.MagDokTyp(), w->symbol, dok.Num_num, dok.DataWyst()));
    return true;
}

// Holds the warehouse row until the surrounding transaction ends, so it must be called with one
// open; under autocommit the lock would be gone as soon as the statement finished. SQLite has no
// SELECT ... FOR UPDATE, so nothing is run there.
void LockWarehouse(QSqlDatabase& db, int storId)
{
    if (!TDbDialect(db).IsSqlite())
        ExecBound(db, QStringLiteral("SELECT `stor_id` FROM `storage` WHERE `stor_id` = ? FOR UPDATE"), {storId},
                  QStringLiteral("Nie można zablokować magazynu. Spróbuj ponownie. %1"));
}

// Appends one line for each product that isn't a service and has a positive quantity in `towar`,
// and returns how many were added. NULL quantities fail the > 0 test and are left out. Lines
// already in the document stay, so calling it twice doubles them.
int LoadOpeningBalanceLines(QSqlDatabase& db, TDokMagazynowy& dok)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT `towar_id`, `symbol`, `nazwa`, `jm`, `ilosc` FROM `towar` "
                                           "WHERE (`ilosc` > 0) AND (`usluga` = 0) ORDER BY `symbol`, `towar_id`"),
                            {}, kReadError);
    int n = 0;
    while (q.next()) {
        TTowarMag* t = dok.AddLine();
        t->SetSymbol(q.value(1).toString());
        t->SetNazwa(1, q.value(2).toString());
        t->SetJM(1, q.value(3).toString());
        t->SetTowID(q.value(0).toInt());
        t->SetIsService(false);
        t->SetIlosc(q.value(4).toDouble());
        // `towar` is read here without a price, so the line starts at zero, marked as net.
        t->SetCena(Money());
        t->SetIsCenaBrutto(false);
        t->SetStawkaVat(Money::fromUnits(-3));
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Contents

bool TStockRow::Alert() const
{
    const double limit = goods.limit.value_or(0);
    return quantity <= 0 || quantity <= limit;
}

namespace {

// Builds the stock list as an inner select, which computes the sums per product, and an outer one,
// which filters and sorts by them; WHERE can't refer to an alias of its own select level. Values
// are appended in the order of their placeholders, so whatever the tail needs must be added after
// this returns, as ReadStock does.
QString stockSql(const TStockQuery& query, QVariantList& values, const QString& tail)
{
    // The sums run through the (stor_id, prod_id) index per product, so a page costs the same
    // however many lots the warehouse holds.
    QString inner = QStringLiteral("SELECT %1, "
                                   "(SELECT SUM(sp.`quantity`) FROM `storeprod` sp WHERE sp.`stor_id` = ? AND "
                                   "sp.`prod_id` = t.`towar_id`) AS `_quantity`, "
                                   "(SELECT COUNT(*) FROM `storeprod` sp WHERE sp.`stor_id` = ? AND "
                                   "sp.`prod_id` = t.`towar_id`) AS `_items` FROM `towar` t")
                        .arg(QLatin1String(kGoodsColumns));
    // The warehouse id is bound twice, once for the sum and once for the count, and both come
    // before the group id because the subqueries stand ahead of WHERE.
    values << query.storId << query.storId;
    // A positive id keeps the products of that group, a negative one those that belong to no
    // group, and 0 applies no group filter.
    if (query.groupId > 0) {
        inner += QStringLiteral(" WHERE t.`towar_id` IN (SELECT m.`towar_id` FROM `towar_towgrupa` m WHERE m.`towgr_id` = ?)");
        values << query.groupId;
    } else if (query.groupId < 0) {
        inner += QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM `towar_towgrupa` m WHERE m.`towar_id` = t.`towar_id`)");
    }
    // The ticked states widen the list, since they are joined with OR: low and shortage together
    // show both. With a limit of 10, a quantity of 12 is normal, 10 is low and 0 is a shortage.
    // With no state ticked the terms are dropped altogether and nothing is filtered by quantity.
    QStringList terms;
    if (query.normal)
        terms << QStringLiteral("(s.`_quantity` > s.`limit`)");
    if (query.low)
        terms << QStringLiteral("((s.`_quantity` <= s.`limit`) AND (s.`_quantity` > 0))");
    if (query.shortage)
        terms << QStringLiteral("(s.`_quantity` <= 0)");
    if (query.hidden)
        terms << QStringLiteral("(s.`ukryty` <> 0)");
    // Only products with at least one lot row in this warehouse are listed. A product whose lots
    // are all used up still has its rows, so it stays visible with quantity 0.
    QString where = QStringLiteral("s.`_items` > 0");
    if (!terms.isEmpty())
        where += QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // Each ordering ends with the unique `towar_id`; without it, products with equal names or
    // counts could move between pages and be shown twice or not at all.
    QString order;
    switch (query.order) {
    case TStockOrder::Symbol: order = QStringLiteral("s.`symbol`, s.`towar_id`"); break;
    case TStockOrder::Nazwa: order = QStringLiteral("s.`nazwa`, s.`towar_id`"); break;
    case TStockOrder::Items: order = QStringLiteral("s.`_items`, s.`towar_id`"); break;
    case TStockOrder::Id: order = QStringLiteral("s.`towar_id`"); break;
    }
    // The three-argument arg() substitutes in one pass, so text inside the inner select is not
    // searched for placeholders again.
    return QStringLiteral("SELECT s.* FROM (%1) s WHERE %2 ORDER BY %3").arg(inner, where, order) + tail;
}

// The goods take columns 0 to 10, so the sum is at 11 and the lot count at 12. Both ReadStock and
// ReadStockRow must select in that order.
TStockRow readStockRow(const QSqlQuery& q)
{
    TStockRow r;
    r.goods = readGoods(q, 0);
    r.quantity = q.value(11).isNull() ? 0 : q.value(11).toDouble();
    r.items = q.value(12).toInt();
    return r;
}

} // namespace

QList<TStockRow> ReadStock(QSqlDatabase& db, const TStockQuery& query, int offset, int limit)
{
    QVariantList values;
    const QString sql = stockSql(query, values, QStringLiteral(" LIMIT ? OFFSET ?"));
    // Limit before offset, matching the order of the placeholders in the tail passed above.
    values << limit << offset;
    QSqlQuery q = ExecBound(db, sql, values, kReadError);
    QList<TStockRow> out;
    while (q.next())
        out << readStockRow(q);
    return out;
}

// Yields nullopt for a product without lots in the warehouse. That rests on GROUP BY: with no
// matching rows there is no group, whereas the bare aggregates would return one row with a NULL
// sum.
std::optional<TStockRow> ReadStockRow(QSqlDatabase& db, int storId, int towarId)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT %1, SUM(sp.`quantity`), COUNT(*) FROM `storeprod` sp JOIN `towar` t "
                                           "ON t.`towar_id` = sp.`prod_id` WHERE sp.`stor_id` = ? AND sp.`prod_id` = ? "
                                           "GROUP BY %1")
                                .arg(QLatin1String(kGoodsColumns)),
                            {storId, towarId}, kReadError);
    if (!q.next())
        return std::nullopt;
    return readStockRow(q);
}

// Newest lot first, the reverse of the order in which an issue consumes them. Used-up lots are
// included, as there is no condition on quantity, and the left join keeps a lot whose product
// record is gone, with empty symbol and unit.
QList<TLot> ReadLots(QSqlDatabase& db, int storId, int prodId)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT sp.`storeprod_id`, sp.`stor_id`, sp.`prod_id`, t.`symbol`, t.`jm`, "
                                           "sp.`added`, sp.`added_by`, sp.`made`, sp.`expiry`, sp.`quantity`, sp.`place`, "
                                           "sp.`package`, sp.`serialnum`, sp.`comments` FROM `storeprod` sp "
                                           "LEFT JOIN `towar` t ON sp.`prod_id` = t.`towar_id` "
                                           "WHERE sp.`stor_id` = ? AND sp.`prod_id` = ? ORDER BY sp.`storeprod_id` DESC"),
                            {storId, prodId}, kReadError);
    QList<TLot> out;
    while (q.next()) {
        TLot l;
        l.id = q.value(0).toInt();
        l.storId = q.value(1).toInt();
        l.prodId = q.value(2).toInt();
        l.symbol = q.value(3).toString();
        l.jm = q.value(4).toString();
        l.added = SqlDateTime(q.value(5));
        l.addedBy = q.value(6).toInt();
        l.made = dateOf(q.value(7));
        l.expiry = dateOf(q.value(8));
        l.quantity = SqlAmount(q.value(9));
        l.place = q.value(10).toString();
        l.package = q.value(11).toString();
        l.serialnum = q.value(12).toString();
        l.comments = q.value(13).toString();
        out << l;
    }
    return out;
}

// Reads the amount from its text first, so a decimal isn't bent by a detour through double; the
// real value is used only when Money refuses the text. NULL becomes zero.
Money SqlAmount(const QVariant& v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    const Money m = Money::fromString(v.toString(), &ok);
    return ok ? m : Money::fromReal(v.toDouble());
}

// ---------------------------------------------------------------------------------------------
// History

QString TStorDocRow::AddedByName() const
{
    const QString n = (firstname.trimmed() + QLatin1Char(' ') + lastname.trimmed()).trimmed();
    return n;
}

// Lists a warehouse's documents, latest issue date first and, within a day, the latest stored
// first. An empty list of kinds means no restriction by kind.
QList<TStorDocRow> ReadStorDocs(QSqlDatabase& db, const THistoryQuery& query)
{
    QString where = QStringLiteral("(d.`stor_id` = ?)");
    QVariantList values{query.storId};
    if (!query.kinds.isEmpty()) {
        QStringList marks;
        for (int k : query.kinds) {
            marks << QStringLiteral("?");
            values << k;
        }
        where += QStringLiteral(" AND (d.`stordoc_type` IN (%1))").arg(marks.join(QLatin1Char(',')));
    }
    // The mode decides what slaveId refers to: a product, a lot or a counterparty; shAll ignores
    // it. Products and lots are matched through a subquery and not a join, so a document with
    // several matching lines still appears once.
    switch (query.mode) {
    case TStorHistShowMode::shTowar:
        where += QStringLiteral(" AND (d.`stordoc_id` IN (SELECT i.`stordoc_id` FROM `stordoc_item` i LEFT JOIN `storeprod` sp "
                                "ON i.`storprod_id` = sp.`storeprod_id` WHERE sp.`prod_id` = ?))");
        values << query.slaveId;
        break;
    case TStorHistShowMode::shStorProd:
        where += QStringLiteral(" AND (d.`stordoc_id` IN (SELECT i.`stordoc_id` FROM `stordoc_item` i WHERE i.`storprod_id` = ?))");
        values << query.slaveId;
        break;
    case TStorHistShowMode::shKontr:
        where += QStringLiteral(" AND (d.`kontr_id` = ?)");
        values << query.slaveId;
        break;
    case TStorHistShowMode::shAll:
        break;
    }
    // The left joins keep documents that have no counterparty, address or known user; an inner
    // join would drop them from the history. A NULL counterparty or address id is then reported as
    // 0.
    QSqlQuery q = ExecBound(
        db,
        QStringLiteral("SELECT d.`stordoc_id`, d.`stor_id`, d.`kontr_id`, d.`kontradr_id`, d.`related_doc`, d.`numer`, "
                       "d.`num_num`, d.`stordoc_type`, d.`datawyst`, d.`datawyk`, d.`currency`, d.`added`, d.`added_by`, "
                       "d.`comments`, k.`symbol`, a.`nazwa`, a.`adres`, a.`kod`, a.`miejscowosc`, a.`kraj`, a.`nip`, "
                       "u.`firstname`, u.`lastname` FROM `storedoc` d "
                       "LEFT JOIN `user` u ON d.`added_by` = u.`user_id` "
                       "LEFT JOIN `kontrahent` k ON d.`kontr_id` = k.`kontr_id` "
                       "LEFT JOIN `kontr_adr` a ON d.`kontradr_id` = a.`kontradr_id` "
                       "WHERE %1 ORDER BY d.`datawyst` DESC, d.`stordoc_id` DESC")
            .arg(where),
        values, kReadError);
    QList<TStorDocRow> out;
    while (q.next()) {
        TStorDocRow r;
        r.id = q.value(0).toInt();
        r.storId = q.value(1).toInt();
        r.kontrId = q.value(2).isNull() ? 0 : q.value(2).toInt();
        r.kontrAdrId = q.value(3).isNull() ? 0 : q.value(3).toInt();
        r.relatedDoc = q.value(4).toString();
        r.numer = q.value(5).toString();
        r.numNum = q.value(6).toInt();
        r.kind = q.value(7).toInt();
        r.datawyst = dateOf(q.value(8));
        r.datawyk = dateOf(q.value(9));
        r.currency = q.value(10).toString().trimmed();
        r.added = SqlDateTime(q.value(11));
        r.addedBy = q.value(12).toInt();
        r.comments = q.value(13).toString();
        r.kontrSymbol = q.value(14).toString();
        r.nazwa = q.value(15).toString();
        r.adres = q.value(16).toString();
        r.kod = q.value(17).toString();
        r.miejscowosc = q.value(18).toString();
        r.kraj = q.value(19).toString();
        r.nip = q.value(20).toString();
        r.firstname = q.value(21).toString();
        r.lastname = q.value(22).toString();
        out << r;
    }
    return out;
}

// Net price of one unit. A gross price is divided by 1 plus the rate, so 123.00 at 0.23 gives
// 100.00; a price already net is returned as it is, without rounding.
Money TStorDocItem::CenaNetto() const
{
    if (!isBrutto)
        return price;
    // Negative rates, like the -3 that LoadOpeningBalanceLines sets, are markers and count as zero
    // tax here. Without this clamp a rate of -1 would divide by zero and -3 would turn the sign of
    // the price.
    Money r = vatrate;
    if (r < Money())
        r = Money();
    if (r > Money::fromRaw(9900))
        r = Money::fromRaw(9900);
    return RoundToGrosz(price / (Money::fromUnits(1) + r));
}

// Returns the lines in the order they were stored. With shTowar or shStorProd only the lines of
// that product or lot are returned, so the result can be part of the document; the other modes
// give it whole and ignore slaveId.
QList<TStorDocItem> ReadStorDocItems(QSqlDatabase& db, int stordocId, TStorHistShowMode mode, int slaveId)
{
    QString where = QStringLiteral("(i.`stordoc_id` = ?)");
    QVariantList values{stordocId};
    if (mode == TStorHistShowMode::shTowar) {
        where += QStringLiteral(" AND (sp.`prod_id` = ?)");
        values << slaveId;
    } else if (mode == TStorHistShowMode::shStorProd) {
        where += QStringLiteral(" AND (sp.`storeprod_id` = ?)");
        values << slaveId;
    }
    // Symbol, name, unit and price come from the document line itself, so later edits of the
    // product don't alter them; place, package, serial number and dates come from the lot. A line
    // whose lot is missing is kept, with those fields empty and prodId 0.
    QSqlQuery q = ExecBound(
        db,
        QStringLiteral("SELECT sp.`prod_id`, i.`storprod_id`, i.`symbol`, i.`name`, i.`quantity`, i.`unit`, i.`currency`, "
                       "i.`price`, i.`isbrutto`, i.`vatrate`, sp.`place`, sp.`package`, sp.`serialnum`, sp.`made`, "
                       "sp.`expiry` FROM `stordoc_item` i LEFT JOIN `storeprod` sp ON i.`storprod_id` = sp.`storeprod_id` "
                       "WHERE %1 ORDER BY i.`stordocitem_id`")
            .arg(where),
        values, kReadError);
    QList<TStorDocItem> out;
    while (q.next()) {
        TStorDocItem it;
        it.prodId = q.value(0).toInt();
        it.lotId = q.value(1).toInt();
        it.symbol = q.value(2).toString();
        it.name = q.value(3).toString();
        it.quantity = SqlAmount(q.value(4));
        it.unit = q.value(5).toString();
        it.currency = q.value(6).toString().trimmed();
        it.price = SqlAmount(q.value(7));
        it.isBrutto = SqlBool(q.value(8));
        it.vatrate = SqlAmount(q.value(9));
        it.place = q.value(10).toString();
        it.package = q.value(11).toString();
        it.serialnum = q.value(12).toString();
        it.made = dateOf(q.value(13));
        it.expiry = dateOf(q.value(14));
        out << it;
    }
    return out;
}

// Replaces the content of dok with the stored document. The row is looked up before Clear, so an
// unknown id returns false and leaves dok as it was.
bool LoadStorDok(QSqlDatabase& db, int stordocId, TDokMagazynowy& dok)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT d.`stor_id`, d.`stordoc_type`, d.`numer`, d.`num_num`, d.`related_doc`, "
                                           "d.`datawyst`, d.`datawyk`, d.`currency`, d.`kontr_id`, d.`kontradr_id`, "
                                           "a.`nazwa`, a.`adres`, a.`kraj`, a.`nip`, d.`comments` FROM `storedoc` d "
                                           "LEFT JOIN `kontr_adr` a ON d.`kontradr_id` = a.`kontradr_id` "
                                           "WHERE d.`stordoc_id` = ?"),
                            {stordocId}, kReadError);
    if (!q.next())
        return false;
    dok.Clear();
    dok.SetIDHard(stordocId);
    dok.Magazyn().SetID(q.value(0).toInt());
    dok.SetMagDokTyp(q.value(1).toInt());
    dok.SetNumer(q.value(2).toString());
    dok.Num_num = q.value(3).toInt();
    dok.SetDokumentPotw(q.value(4).toString());
    dok.SetDataWyst(dateOf(q.value(5)));
    dok.SetDataCzynnosci(dateOf(q.value(6)));
    dok.SetWaluta(q.value(7).toString().trimmed());
    dok.SetUwagi(q.value(14).toString());
    // The name, address and tax number come from the address record the document points to, not
    // from the counterparty's own row. Without a counterparty id the whole block is skipped and
    // the cleared state remains.
    if (!q.value(8).isNull()) {
        TKontrahent& k = dok.Kontrahent();
        k.ID = q.value(8).toInt();
        k.AdrId = q.value(9).toInt();
        k.SetName(q.value(10).toString());
        k.SetAddress(q.value(11).toString());
        k.SetCountryCode(q.value(12).toString());
        k.SetNIP(q.value(13).toString());
    }
    // Relies on the warehouse id set above. If that warehouse is gone, the document still loads,
    // with the id alone.
    if (const std::optional<TWarehouse> w = LoadWarehouse(db, dok.Magazyn().ID())) {
        dok.Magazyn().SetSymbol(w->symbol);
        dok.Magazyn().SetName(w->name);
        dok.Magazyn().SetAddress(w->address);
    }
    for (const TStorDocItem& it : ReadStorDocItems(db, stordocId)) {
        TTowarMag* t = dok.AddLine();
        t->SetSymbol(it.symbol);
        t->SetNazwa(1, it.name);
        t->SetJM(1, it.unit);
        t->SetTowID(it.prodId);
        t->SetIsService(false);
        t->SetCena(it.price);
        t->SetIsCenaBrutto(it.isBrutto);
        t->SetStawkaVat(it.vatrate);
        t->SetIlosc(it.quantity.toDouble());
        t->StoreProdID = it.lotId;
        t->Place = it.place;
        t->Package = it.package;
        t->SerialNum = it.serialnum;
        t->ProdDate = it.made;
        t->TermDate = it.expiry;
    }
    // Puts the cursor back on the first line after the lines were added. The modified flag is
    // cleared last, so that filling the document doesn't count as an edit.
    dok.Towary().First();
    dok.SetModified(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Simple goods receipt

void AddReceiptRow(QList<TReceiptRow>& rows, const TReceiptRow& row)
{
    for (TReceiptRow& r : rows) {
        if (r.towarId == row.towarId) {
            r.name = row.name;
            r.unit = row.unit;
            r.quantity = row.quantity;
            return;
        }
    }
    rows << row;
}

// Adds the quantities to `towar` in one transaction, so either all rows are posted or none. It
// touches only the product's own total and creates no lots, so ReadStock's sums don't change.
// Returns the number of rows that hit a product; an unknown id is passed over without an error.
int PostGoodsReceipt(QSqlDatabase& db, const QList<TReceiptRow>& rows)
{
    TDbTransaction tx(db, true);
    int changed = 0;
    for (const TReceiptRow& r : rows) {
        // The addition happens inside the database, so no earlier read can go stale and repeated
        // ids in rows add up. COALESCE is needed because NULL plus a number is NULL: receiving 5
        // on an unset quantity gives 5.
        QSqlQuery q = ExecBound(db,
                                QStringLiteral("UPDATE `towar` SET `ilosc` = COALESCE(`ilosc`, 0) + ? WHERE `towar_id` = ?"),
                                {r.quantity, r.towarId},
                                QStringLiteral("Nie udało się uaktualnić tabeli towarów. %1"));
        if (q.numRowsAffected() > 0)
            ++changed;
    }
    tx.Commit();
    return changed;
}
