/*
 * Browses, edits and deletes customers and their groups, and stores the buyer of an issued
 * document. The view builds each of its statements from one shared filter and one shared order, so
 * the count, the pages, a row's position and the id list agree with each other. A search keeps its
 * count and first rows until the text changes; a new order drops only the rows. Saves check the
 * record first, then the user's rights inside a transaction, and commit last, so an exception on
 * the way leaves before the commit. Rows become records by column position through one reader.
 */
#include "masterdata/customertable.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "document/kverror.h"
#include "document/podmiot.h"
#include "masterdata/customers.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

const QString kReadFailure = QStringLiteral("Nie można odczytać tabeli kontrahentów.");
const QString kWriteFailure = QStringLiteral("Nastąpił błąd w trakcie zapisywania danych. Treść błędu:\r\n%1");

// The order is fixed by readRecord, which takes positions 0 to 18. Count() appends its total as
// position 19, so a column added here moves that one too. The prefix `k` must be the alias of
// `kontrahent` in every query that uses the list.
const char* const kColumns =
    "k.`kontr_id`, k.`symbol`, k.`nazwa`, k.`adres`, k.`kod`, k.`miejscowosc`, k.`kraj`, k.`nip`, k.`osoba`, "
    "k.`telefon`, k.`fax`, k.`email`, k.`konto`, k.`stronawww`, k.`uwagi`, k.`rabat`, k.`termin`, k.`data`, "
    "k.`owner_id`";

TCustomerRecord readRecord(const QSqlQuery& q)
{
    TCustomerRecord r;
    r.id = q.value(0).toInt();
    r.symbol = q.value(1).toString();
    r.nazwa = q.value(2).toString();
    r.adres = q.value(3).toString();
    r.kod = q.value(4).toString();
    r.miejscowosc = q.value(5).toString();
    r.kraj = q.value(6).toString();
    r.nip = q.value(7).toString();
    r.osoba = q.value(8).toString();
    r.telefon = q.value(9).toString();
    r.fax = q.value(10).toString();
    r.email = q.value(11).toString();
    r.konto = q.value(12).toString();
    r.stronawww = q.value(13).toString();
    r.uwagi = q.value(14).toString();
    r.rabat = q.value(15).isNull() ? Money() : Money::fromString(q.value(15).toString());
    // A negative stored term means the same as NULL: none is set. Zero is a real term and is kept.
    if (!q.value(16).isNull() && q.value(16).toInt() >= 0)
        r.termin = q.value(16).toInt();
    r.data = SqlDateTime(q.value(17)).date();
    // An owner of 0 stands for a row without one; insertCustomer writes it back as NULL.
    r.ownerId = q.value(18).isNull() ? 0 : q.value(18).toInt();
    return r;
}

// Ties a sort to its column and to the index name that CustomerSortFromName also accepts. The
// index is null for the id, so it has to be tested before it is compared.
struct TSortDef {
    TCustomerSort sort;
    const char* column;
    const char* index;
};
const TSortDef kSorts[] = {
    {TCustomerSort::Id, "kontr_id", nullptr},          {TCustomerSort::Symbol, "symbol", "kontr_symbol"},
    {TCustomerSort::Nazwa, "nazwa", "kontr_nazwa"},    {TCustomerSort::Adres, "adres", "kontr_adres"},
    {TCustomerSort::Nip, "nip", "kontr_nip"},          {TCustomerSort::Rabat, "rabat", "kontr_rabat"},
    {TCustomerSort::Data, "data", "kontr_data"},
};

QString browseWhat()
{
    return QStringLiteral("przeglądanie kontrahentów");
}
QString editWhat()
{
    return QStringLiteral("edycja kontrahenta");
}

// The result is 0 both for a missing customer and for one without an owner; only `exists` tells
// the two apart.
int storedOwner(QSqlDatabase& db, int kontrId, bool* exists)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `owner_id` FROM `kontrahent` WHERE `kontr_id` = ?"), {kontrId},
                            kReadFailure);
    *exists = q.next();
    return *exists && !q.value(0).isNull() ? q.value(0).toInt() : 0;
}

// Throws unless the customer exists and the user may edit it, either as any customer or as an own
// one. Callers run it inside their transaction, before the first write, so that the owner is read
// together with the change it permits.
void requireEdit(QSqlDatabase& db, const TRights& rights, int kontrId)
{
    bool exists = false;
    const int owner = storedOwner(db, kontrId, &exists);
    if (!exists)
        throw KvError(QStringLiteral("Kontrahent o numerze %1 nie istnieje.").arg(kontrId));
    if (!rights.MayRow(Perm::EditAnyCustomer, Perm::EditOwnCustomer, owner))
        throw KvError(TRights::RefusedMessage(editWhat()),
                      QStringLiteral("user %1, customer %2 of %3").arg(rights.UserId()).arg(kontrId).arg(owner));
}

QVariant textOrNull(const QString& s)
{
    // The null keeps its string type, so the bound parameter is a typed NULL and not an empty
    // text.
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

void checkLength(const QString& value, int max, const QString& caption)
{
    // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    if (value.size() > max)
        throw KvError(QStringLiteral("Tekst w polu \"%1\" jest za długi (najwyżej %2 znaków).").arg(caption).arg(max));
}

// Adds the row and writes the day, the owner and the new id back into `rec`, replacing what the
// caller had there. It opens no transaction; SaveCustomer and AddCustomers each hold one around
// it. The values must stay in the order of the column list, since they are bound by position.
int insertCustomer(QSqlDatabase& db, const TRights& rights, TCustomerRecord& rec)
{
    rights.Require(Perm::CreateCustomers, QStringLiteral("dodawanie kontrahentów"));
    rec.data = QDate::currentDate();
    rec.ownerId = rights.UserId() > 0 ? rights.UserId() : 0;
    QSqlQuery q = ExecBound(
        db,
        QStringLiteral("INSERT INTO `kontrahent` (`symbol`, `nazwa`, `adres`, `kod`, `miejscowosc`, `kraj`, `nip`, "
                       "`osoba`, `telefon`, `fax`, `email`, `konto`, `stronawww`, `uwagi`, `rabat`, `termin`, `data`, "
                       "`owner_id`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {rec.symbol.trimmed(), rec.nazwa.trimmed(), rec.adres.trimmed(), textOrNull(rec.kod), textOrNull(rec.miejscowosc),
         textOrNull(rec.kraj), rec.nip, rec.osoba, rec.telefon, rec.fax, rec.email, rec.konto, rec.stronawww, rec.uwagi,
         rec.rabat.toString(4, QLatin1Char('.')), rec.termin ? QVariant(*rec.termin) : QVariant(QMetaType(QMetaType::Int)),
         rec.data, rec.ownerId > 0 ? QVariant(rec.ownerId) : QVariant(QMetaType(QMetaType::Int))},
        kWriteFailure);
    rec.id = InsertedId(db, q);
    return rec.id;
}

} // namespace

QString CustomerSortColumn(TCustomerSort sort)
{
    // The result is put into SQL as text, not bound, so it may come only from this fixed table. A
    // sort that is not in the table falls back to the id.
    for (const TSortDef& d : kSorts)
        if (d.sort == sort)
            return QString::fromLatin1(d.column);
    return QStringLiteral("kontr_id");
}

std::optional<TCustomerSort> CustomerSortFromName(const QString& name)
{
    const QString n = name.trimmed();
    for (const TSortDef& d : kSorts) {
        // Either name will do, in any letter case: "NAZWA" and "kontr_nazwa" both give the sort by
        // name.
        if (n.compare(QLatin1String(d.column), Qt::CaseInsensitive) == 0 ||
            (d.index && n.compare(QLatin1String(d.index), Qt::CaseInsensitive) == 0))
            return d.sort;
    }
    return std::nullopt;
}

// --- the view ---

TCustomerQuery::TCustomerQuery(QSqlDatabase db, TRights rights, TCustomerSort sort)
    : m_db(std::move(db)), m_rights(std::move(rights)), m_sort(sort)
{
}

void TCustomerQuery::SetSort(TCustomerSort sort)
{
    m_sort = sort;
    // The kept rows are in the old order and must go. The count does not depend on the order and
    // stays valid, so Rows() then reads its pages from the database.
    m_first.reset();
}

void TCustomerQuery::SetText(const QString& text)
{
    // The same text again keeps the count and the rows already read. Any other text changes the
    // filter, so both are dropped.
    if (text == m_text)
        return;
    m_text = text;
    m_count.reset();
    m_first.reset();
}

QString TCustomerQuery::orderBy() const
{
    QString order = QStringLiteral(" ORDER BY k.`%1`").arg(CustomerSortColumn(m_sort));
    // Equal keys need a second, fixed order, or a row could appear on two pages or on none.
    // PositionOf counts by the same tie rule, so the two must change together.
    if (m_sort != TCustomerSort::Id)
        order += QStringLiteral(", k.`kontr_id`");
    return order;
}

// Builds the FROM and WHERE parts and appends their values to `values` in the order of the
// placeholders. The condition `extra` comes last, so the caller must add its own values after this
// call. A user with neither browse right gets an error, not an empty list.
QString TCustomerQuery::fromWhere(QVariantList& values, const QString& extra) const
{
    if (!m_rights.Has(Perm::BrowseAnyCustomer) && !m_rights.Has(Perm::BrowseOwnCustomer))
        throw KvError(TRights::RefusedMessage(browseWhat()),
                      QStringLiteral("user %1 may browse no customers").arg(m_rights.UserId()));
    QString sql = QStringLiteral(" FROM `kontrahent` k");
    QStringList where;
    if (m_rights.OwnOnly(Perm::BrowseAnyCustomer, Perm::BrowseOwnCustomer)) {
        where << QStringLiteral("k.`owner_id` = ?");
        values << m_rights.UserId();
    }
    const QString text = m_text.trimmed();
    if (!text.isEmpty()) {
        QStringList any = ContainsConditions(m_db, {"k.`symbol`", "k.`nazwa`", "k.`adres`", "k.`nip`", "k.`osoba`",
                                                    "k.`telefon`", "k.`fax`", "k.`email`"},
                                             text, values);
        bool isNumber = false;
        const int id = text.toInt(&isNumber);
        // Text that is a whole number also finds the customer with that id: "12" matches id 12 as
        // well as any NIP or phone containing 12.
        if (isNumber) {
            any << QStringLiteral("k.`kontr_id` = ?");
            values << id;
        }
        where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (!extra.isEmpty())
        where << extra;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

int TCustomerQuery::Count()
{
    // Text of spaces only counts as no search, just as in fromWhere. This way leaves the first
    // rows unread.
    if (!m_count && m_text.trimmed().isEmpty()) {
        // Without a search the count comes from an index alone.
        QVariantList values;
        QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT COUNT(*)") + fromWhere(values), values, kReadFailure);
        m_count = q.next() ? q.value(0).toInt() : 0;
    }
    if (!m_count) {
        // With a search, the count and the first screen in one pass: a search per keystroke
        // reads the table once, not twice.
        QVariantList values;
        // The window count is worked out before LIMIT cuts the rows, so each row carries the total
        // of all matches. With 500 matches, the page holds at most kFirstPage rows, but position
        // 19 says 500 in each.
        const QString sql = QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(", COUNT(*) OVER ()") +
                            fromWhere(values) + orderBy() + QStringLiteral(" LIMIT ?");
        values << kFirstPage;
        QSqlQuery q = ExecBound(m_db, sql, values, kReadFailure);
        QList<TCustomerRecord> rows;
        int count = 0;
        while (q.next()) {
            rows << readRecord(q);
            count = q.value(19).toInt();
        }
        // With no match there is no row to carry the total, so it stays 0. The empty list is still
        // kept, and Rows() then answers from it without a query.
        m_count = count;
        m_first = rows;
    }
    return *m_count;
}

// Returns up to `limit` rows from `offset`, and an empty list for a limit of zero or less or a
// negative offset. It works without a call to Count(), but then has no kept rows and asks the
// database.
QList<TCustomerRecord> TCustomerQuery::Rows(int offset, int limit)
{
    QList<TCustomerRecord> rows;
    if (limit <= 0 || offset < 0)
        return rows;
    // The rows read with the count serve while they reach, and always when they are all there are.
    if (m_first && (offset + limit <= m_first->size() || m_first->size() == m_count.value_or(-1)))
        return m_first->mid(offset, limit);
    QVariantList values;
    const QString sql = QStringLiteral("SELECT ") + QLatin1String(kColumns) + fromWhere(values) + orderBy() +
                        QStringLiteral(" LIMIT ? OFFSET ?");
    // LIMIT and OFFSET stand after the filter in the statement, so their values follow the
    // filter's.
    values << limit << offset;
    QSqlQuery q = ExecBound(m_db, sql, values, kReadFailure);
    while (q.next())
        rows << readRecord(q);
    return rows;
}

// Gives the zero-based place of a customer in the current order, or -1 when the filter or the
// rights leave it out. The first query reads the row's own sort key under the view's filter; the
// second counts the rows ordered before it.
int TCustomerQuery::PositionOf(int kontrId)
{
    // The rows before it in this order: a count along the order's index.
    QVariantList values;
    const QString column = CustomerSortColumn(m_sort);
    const QString sql = QStringLiteral("SELECT k.`%1`").arg(column) + fromWhere(values, QStringLiteral("k.`kontr_id` = ?"));
    values << kontrId;
    QSqlQuery q = ExecBound(m_db, sql, values, kReadFailure);
    if (!q.next())
        return -1;
    const QVariant key = q.value(0);
    QString earlier;
    QVariantList earlierValues;
    if (m_sort == TCustomerSort::Id) {
        earlier = QStringLiteral("k.`kontr_id` < ?");
        earlierValues << kontrId;
    } else if (key.isNull()) {
        // The count takes NULL keys as sorted first. Before a row with a NULL key there are only
        // other NULL rows with a smaller id.
        earlier = QStringLiteral("(k.`%1` IS NULL AND k.`kontr_id` < ?)").arg(column);
        earlierValues << kontrId;
    } else {
        // Before a row with a key come the NULL keys, the smaller keys, and equal keys with a
        // smaller id. With the keys NULL, A, B, B and ids 4, 9, 2, 7, the row with id 7 has three
        // rows before it and gets position 3.
        earlier = QStringLiteral("(k.`%1` IS NULL OR k.`%1` < ? OR (k.`%1` = ? AND k.`kontr_id` < ?))").arg(column);
        earlierValues << key << key << kontrId;
    }
    QVariantList before;
    const QString countSql = QStringLiteral("SELECT COUNT(*)") + fromWhere(before, earlier);
    // The filter's values go first because `earlier` is the last condition in the WHERE.
    QSqlQuery c = ExecBound(m_db, countSql, before + earlierValues, kReadFailure);
    return c.next() ? c.value(0).toInt() : -1;
}

// Asks the database how it would run the view's filter and order, and gives each row of the answer
// as one line with its cells joined by spaces. The number of columns is taken from the result, as
// it differs between databases.
QStringList TCustomerQuery::Plan()
{
    QVariantList values;
    const QString sql = TDbDialect(m_db).ExplainPrefix() +
                        QStringLiteral("SELECT k.`kontr_id`") + fromWhere(values) + orderBy() + QStringLiteral(" LIMIT 40");
    QSqlQuery q = ExecBound(m_db, sql, values, kReadFailure);
    QStringList lines;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        lines << cells.join(QLatin1Char(' '));
    }
    return lines;
}

// All matching ids in the view's order, without a limit; the kept first rows are neither used nor
// changed.
QList<int> TCustomerQuery::Ids()
{
    QVariantList values;
    QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT k.`kontr_id`") + fromWhere(values) + orderBy(), values,
                            kReadFailure);
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

QList<int> FindCustomerIds(QSqlDatabase& db, const TRights& rights, const QString& text)
{
    // The sort by name decides the order of the ids. Blank text gives every customer the user may
    // browse.
    TCustomerQuery q(db, rights, TCustomerSort::Nazwa);
    q.SetText(text);
    return q.Ids();
}

// --- single customers ---

QString CustomerFieldMessage(const QString& caption)
{
    return QStringLiteral("Należy wpisać dowolną treść w polu \"%1\".").arg(caption);
}

std::optional<TCustomerRecord> LoadCustomerRecord(QSqlDatabase& db, const TRights& rights, int kontrId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT ") + QLatin1String(kColumns) +
                                    QStringLiteral(" FROM `kontrahent` k WHERE k.`kontr_id` = ?"),
                            {kontrId}, kReadFailure);
    if (!q.next())
        return std::nullopt;
    TCustomerRecord r = readRecord(q);
    // The owner is known only once the row is read, so the right is checked after it. A missing
    // customer gives nothing, while one the user may not see throws.
    if (!rights.MayRow(Perm::BrowseAnyCustomer, Perm::BrowseOwnCustomer, r.ownerId))
        throw KvError(TRights::RefusedMessage(browseWhat()),
                      QStringLiteral("user %1, customer %2 of %3").arg(rights.UserId()).arg(kontrId).arg(r.ownerId));
    return r;
}

// Throws at the first rule broken, required fields before lengths, and changes nothing in the
// record. The name, symbol and address are measured trimmed because they are stored trimmed; the
// other texts are measured as they stand.
void CheckCustomerRecord(const TCustomerRecord& rec)
{
    if (rec.symbol.trimmed().isEmpty())
        throw KvError(CustomerFieldMessage(QStringLiteral("Symbol")));
    if (rec.nazwa.trimmed().isEmpty())
        throw KvError(CustomerFieldMessage(QStringLiteral("Nazwa")));
    if (rec.adres.trimmed().isEmpty())
        throw KvError(CustomerFieldMessage(QStringLiteral("Adres")));
    checkLength(rec.symbol.trimmed(), 30, QStringLiteral("Symbol"));
    checkLength(rec.nazwa.trimmed(), 200, QStringLiteral("Nazwa"));
    checkLength(rec.adres.trimmed(), 200, QStringLiteral("Adres"));
    checkLength(rec.nip, 20, QStringLiteral("NIP"));
    checkLength(rec.osoba, 50, QStringLiteral("Osoba kontaktowa"));
    checkLength(rec.telefon, 50, QStringLiteral("Telefon"));
    checkLength(rec.fax, 50, QStringLiteral("Fax"));
    checkLength(rec.email, 70, QStringLiteral("E-mail"));
    checkLength(rec.konto, 50, QStringLiteral("Konto bankowe"));
    checkLength(rec.stronawww, 70, QStringLiteral("Strona WWW"));
    if (!rec.kraj.isEmpty() && rec.kraj.size() != 2)
        throw KvError(QStringLiteral("Kod kraju musi mieć dwie litery."));
    // Both ends are allowed, so 0 and 100 pass and 100.01 does not.
    if (rec.rabat < Money() || rec.rabat > Money::parse(QStringLiteral("100")))
        throw KvError(QStringLiteral("Rabat musi mieścić się między 0 a 100%."));
    if (rec.termin && *rec.termin < 0)
        throw KvError(QStringLiteral("Termin płatności nie może być ujemny."));
}

namespace {

// Replaces the customer's check by deleting the old row and adding the new one, so one customer
// keeps one check. It must run inside the caller's transaction, or a failed insert would lose the
// old check.
void storeWlCheck(QSqlDatabase& db, int kontrId, const TCustomerWlCheck& c)
{
    const QString failure = QStringLiteral("Nie udało się zapisać sprawdzenia w wykazie podatników VAT: %1");
    ExecBound(db, QStringLiteral("DELETE FROM `kontrahent_wl` WHERE `kontr_id` = ?"), {kontrId}, failure);
    ExecBound(db,
              QStringLiteral("INSERT INTO `kontrahent_wl` (`kontr_id`, `data`, `nip`, `status`, `request_id`, `request_time`, "
                             "`konto`, `konto_przypisane`, `konto_request_id`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {kontrId, c.Date, c.Nip, c.Status, c.RequestId, c.RequestDateTime, c.Account,
               c.AccountAssigned ? QVariant(*c.AccountAssigned ? 1 : 0) : QVariant(QMetaType(QMetaType::Int)),
               c.AccountRequestId},
              failure);
}

} // namespace

std::optional<TCustomerWlCheck> LoadCustomerWlCheck(QSqlDatabase& db, int kontrId)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT `data`, `nip`, `status`, `request_id`, `request_time`, `konto`, "
                                           "`konto_przypisane`, `konto_request_id` FROM `kontrahent_wl` WHERE `kontr_id` = ?"),
                            {kontrId}, QStringLiteral("Nie udało się odczytać sprawdzenia w wykazie podatników VAT: %1"));
    if (!q.next())
        return std::nullopt;
    TCustomerWlCheck c;
    c.Date = q.value(0).toDate();
    c.Nip = q.value(1).toString();
    c.Status = q.value(2).toString();
    c.RequestId = q.value(3).toString();
    c.RequestDateTime = q.value(4).toString();
    c.Account = q.value(5).toString();
    // NULL leaves the answer unset, which is not the same as "not assigned".
    if (!q.value(6).isNull())
        c.AccountAssigned = q.value(6).toInt() != 0;
    c.AccountRequestId = q.value(7).toString();
    return c;
}

void StoreCustomerWlCheck(QSqlDatabase& db, int kontrId, const TCustomerWlCheck& check)
{
    TDbTransaction tx(db);
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `nip` FROM `kontrahent` WHERE `kontr_id` = ?"), {kontrId},
                            QStringLiteral("Nie udało się odczytać kontrahenta: %1"));
    if (!q.next())
        return;
    // Only a check of the customer's own NIP is its proof.
    QString digits;
    // The stored NIP is reduced to its digits, so "123-456-78-90" is compared as "1234567890". The
    // check's own NIP is compared as it is and must hold digits only.
    for (const QChar c : q.value(0).toString())
        if (c.isDigit())
            digits += c;
    // A check of another number is dropped without an error, like one for a missing customer. Both
    // returns leave before anything is written.
    if (digits != check.Nip)
        return;
    // Ends the read before the same connection writes.
    q.finish();
    storeWlCheck(db, kontrId, check);
    tx.Commit();
}

// Adds the record when its id is negative and otherwise changes the stored one, then returns the
// id. The check of the fields comes before the transaction, so a record that fails it never
// reaches the database.
int SaveCustomer(QSqlDatabase& db, const TRights& rights, TCustomerRecord& rec)
{
    CheckCustomerRecord(rec);
    TDbTransaction tx(db, true);
    if (rec.id < 0) {
        insertCustomer(db, rights, rec);
    } else {
        requireEdit(db, rights, rec.id);
        // The day of creation and the owner are not in this UPDATE, so an edit leaves them as
        // stored whatever `rec` holds.
        ExecBound(db,
                  QStringLiteral("UPDATE `kontrahent` SET `symbol` = ?, `nazwa` = ?, `adres` = ?, `kraj` = ?, `nip` = ?, "
                                 "`osoba` = ?, `telefon` = ?, `fax` = ?, `email` = ?, `konto` = ?, `stronawww` = ?, "
                                 "`uwagi` = ?, `rabat` = ?, `termin` = ? WHERE `kontr_id` = ?"),
                  {rec.symbol.trimmed(), rec.nazwa.trimmed(), rec.adres.trimmed(), textOrNull(rec.kraj), rec.nip,
                   rec.osoba, rec.telefon, rec.fax, rec.email, rec.konto, rec.stronawww, rec.uwagi,
                   rec.rabat.toString(4, QLatin1Char('.')),
                   rec.termin ? QVariant(*rec.termin) : QVariant(QMetaType(QMetaType::Int)), rec.id},
                  kWriteFailure);
    }
    // This must follow the insert, which gives a new record its id. Without a check in the record,
    // the one already stored stays.
    if (rec.wlCheck)
        storeWlCheck(db, rec.id, *rec.wlCheck);
    tx.Commit();
    return rec.id;
}

// Adds all the records or none: the first failure is thrown on before the commit. The right is
// required at the start, so it is checked even for an empty list.
void AddCustomers(QSqlDatabase& db, const TRights& rights, QList<TCustomerRecord>& recs,
                  const std::function<QString(int index)>& label)
{
    rights.Require(Perm::CreateCustomers, QStringLiteral("dodawanie kontrahentów"));
    TDbTransaction tx(db, true);
    for (int i = 0; i < recs.size(); ++i) {
        try {
            CheckCustomerRecord(recs[i]);
            // A copied or loaded record may carry an old id; each one is added as new and gets its
            // own.
            recs[i].id = -1;
            insertCustomer(db, rights, recs[i]);
        } catch (const KvError& e) {
            // Puts the caller's label for the record, asked by its zero-based index, before the
            // message, so the user can tell which one failed. The detail is passed on unchanged.
            throw KvError(label(i) + QStringLiteral(": ") + e.message(), e.detail());
        }
    }
    tx.Commit();
}

void DeleteCustomer(QSqlDatabase& db, const TRights& rights, int kontrId)
{
    TDbTransaction tx(db, true);
    requireEdit(db, rights, kontrId);
    const QString failure = QStringLiteral("Nie można usunąć kontrahenta. Treść błędu:\r\n%1");
    // The rows that refer to the customer go first and the customer last, so no step leaves a
    // membership or a check without its customer. One commit covers the three.
    ExecBound(db, QStringLiteral("DELETE FROM `kontr_gr` WHERE `kontr_id` = ?"), {kontrId}, failure);
    ExecBound(db, QStringLiteral("DELETE FROM `kontrahent_wl` WHERE `kontr_id` = ?"), {kontrId}, failure);
    ExecBound(db, QStringLiteral("DELETE FROM `kontrahent` WHERE `kontr_id` = ?"), {kontrId}, failure);
    tx.Commit();
}

// --- groups ---

namespace {
// Takes the columns in the order that both ListGroups and LoadGroup select them.
TGroupRecord readGroup(const QSqlQuery& q)
{
    TGroupRecord g;
    g.id = q.value(0).toInt();
    g.nazwa = q.value(1).toString();
    g.uwagi = q.value(2).toString();
    g.data = SqlDateTime(q.value(3)).date();
    return g;
}
const QString kGroupRead = QStringLiteral("Nie można odczytać grup kontrahentów.");
} // namespace

QList<TGroupRecord> ListGroups(QSqlDatabase& db)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT `grupa_id`, `nazwa`, `uwagi`, `data` FROM `grupa` "
                                           "ORDER BY `nazwa`, `grupa_id`"),
                            {}, kGroupRead);
    QList<TGroupRecord> out;
    while (q.next())
        out << readGroup(q);
    return out;
}

std::optional<TGroupRecord> LoadGroup(QSqlDatabase& db, int grupaId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `grupa_id`, `nazwa`, `uwagi`, `data` FROM `grupa` WHERE `grupa_id` = ?"),
                            {grupaId}, kGroupRead);
    if (!q.next())
        return std::nullopt;
    return readGroup(q);
}

// Adds a group with a negative id or changes the stored one. The trimmed name is what gets stored,
// while `group.nazwa` keeps the caller's text. A missing date is filled with today in `group`
// itself.
int SaveGroup(QSqlDatabase& db, TGroupRecord& group)
{
    const QString name = group.nazwa.trimmed();
    if (name.isEmpty())
        throw KvError(CustomerFieldMessage(QStringLiteral("Nazwa")));
    checkLength(name, 100, QStringLiteral("Nazwa"));
    if (!group.data.isValid())
        group.data = QDate::currentDate();
    TDbTransaction tx(db, true);
    if (group.id < 0) {
        QSqlQuery q = ExecBound(db, QStringLiteral("INSERT INTO `grupa` (`nazwa`, `uwagi`, `data`) VALUES (?, ?, ?)"),
                                {name, group.uwagi, group.data}, kWriteFailure);
        group.id = InsertedId(db, q);
    } else {
        ExecBound(db, QStringLiteral("UPDATE `grupa` SET `nazwa` = ?, `uwagi` = ?, `data` = ? WHERE `grupa_id` = ?"),
                  {name, group.uwagi, group.data, group.id}, kWriteFailure);
    }
    tx.Commit();
    return group.id;
}

void DeleteGroup(QSqlDatabase& db, int grupaId)
{
    const QString failure = QStringLiteral("Nie można usunąć grupy kontrahentów. Treść błędu:\r\n%1");
    TDbTransaction tx(db, true);
    // Only the memberships and the group are removed; the customers stay. The key is `grup_id` in
    // `kontr_gr` but `grupa_id` in `grupa`.
    ExecBound(db, QStringLiteral("DELETE FROM `kontr_gr` WHERE `grup_id` = ?"), {grupaId}, failure);
    ExecBound(db, QStringLiteral("DELETE FROM `grupa` WHERE `grupa_id` = ?"), {grupaId}, failure);
    tx.Commit();
}

QString DuplicateMemberMessage()
{
    return QStringLiteral("Ten kontrahent już został dodany do bieżącej grupy.");
}

void AddGroupMember(QSqlDatabase& db, int grupaId, int kontrId)
{
    TDbTransaction tx(db, true);
    // The look-up gives the user a clear message for a customer already in the group, instead of a
    // database error or a second row. It shares the transaction with the insert.
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT 1 FROM `kontr_gr` WHERE `grup_id` = ? AND `kontr_id` = ?"),
                            {grupaId, kontrId}, kGroupRead);
    if (q.next())
        throw KvError(DuplicateMemberMessage());
    ExecBound(db, QStringLiteral("INSERT INTO `kontr_gr` (`grup_id`, `kontr_id`) VALUES (?, ?)"), {grupaId, kontrId},
              kWriteFailure);
    tx.Commit();
}

void RemoveGroupMember(QSqlDatabase& db, int grupaId, int kontrId)
{
    // A pair that is not stored matches nothing and is no error.
    ExecBound(db, QStringLiteral("DELETE FROM `kontr_gr` WHERE `grup_id` = ? AND `kontr_id` = ?"), {grupaId, kontrId},
              kWriteFailure);
}

// The members as full records, by id. The customer table keeps the alias `k` in the join, as
// kColumns needs.
QList<TCustomerRecord> GroupMemberRecords(QSqlDatabase& db, int grupaId)
{
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT ") + QLatin1String(kColumns) +
                                QStringLiteral(" FROM `kontr_gr` g JOIN `kontrahent` k ON k.`kontr_id` = g.`kontr_id` "
                                               "WHERE g.`grup_id` = ? ORDER BY k.`kontr_id`"),
                            {grupaId}, kGroupRead);
    QList<TCustomerRecord> out;
    while (q.next())
        out << readRecord(q);
    return out;
}

// Fills `party` from the stored customer. A missing customer, a refused right and a failed read
// all end as false, and `party` is then left untouched.
bool LoadKontrahentParty(QSqlDatabase db, const TRights& rights, int kontrId, TKontrahent& party)
{
    std::optional<TCustomerRecord> c;
    try {
        c = LoadCustomerRecord(db, rights, kontrId);
    } catch (const KvError&) {
    }
    if (!c)
        return false;
    party.ID = c->id;
    party.SetName(c->nazwa);
    party.SetAddress(c->adres);
    party.SetCountryCode(c->kraj);
    party.SetNIP(c->nip);
    party.SetRabat(c->rabat);
    // The party has no optional term; -1 says that none is set, so that 0 stays a real term.
    party.Termin = c->termin.value_or(-1);
    return true;
}

// Finds or makes the customer row for a document's buyer and returns its id. A known id is
// updated, a missing one is treated as new, and a new buyer is matched against stored ones before
// it is added. The function opens no transaction. `rabat` and `ownerId` matter only for a new row.
int StoreIssuedParty(QSqlDatabase& db, const TPodmiot& party, int id, Money rabat, int ownerId)
{
    if (id > 0) {
        bool exists = false;
        {
            TCachedQuery q(db, QStringLiteral("SELECT `kontr_id` FROM `kontrahent` WHERE `kontr_id` = ?"), {id});
            exists = q->next();
        }
        if (exists) {
            // Only the name, address and country follow the document; the stored NIP, discount and
            // owner stay.
            TCachedQuery update(db, QStringLiteral("UPDATE `kontrahent` SET `nazwa` = ?, `adres` = ?, `kraj` = ? WHERE `kontr_id` = ?"),
                                {party.Name(), party.Address(), party.CountryCode(), id});
            return id;
        }
        // The id no longer has a row, so the buyer goes on as a new one. An id of 0 skips both
        // branches and is returned as it came.
        id = -1;
    }
    // A buyer without a name or an address is not stored, and the result is then -1.
    if (id < 0 && !party.Name().isEmpty() && !party.Address().isEmpty()) {
        // The same buyer typed again is the customer already stored, not a second one.
        {
            TCachedQuery q(
                db, QStringLiteral("SELECT `kontr_id`, `nazwa`, `adres`, `kraj`, `nip` FROM `kontrahent` WHERE `nazwa` = ?"),
                {party.Name().left(200)});
            while (q->next()) {
                // The database may compare names loosely, for instance ignoring case, so the texts
                // are compared again exactly. Name and address are cut to 200 as in the insert
                // below; otherwise a name of 250 characters would never match its own stored row.
                if (q->value(1).toString() == party.Name().left(200) &&
                    q->value(2).toString() == party.Address().left(200) && q->value(3).toString() == party.CountryCode() &&
                    q->value(4).toString() == party.NIP())
                    return q->value(0).toInt();
            }
        }
        // The first 30 characters of the name serve as the symbol, which a document's buyer does
        // not bring along.
        TCachedQuery insert(db,
                            QStringLiteral("INSERT INTO `kontrahent` (`symbol`, `nazwa`, `adres`, `kraj`, `nip`, `rabat`, `data`, "
                                           "`owner_id`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                            {party.Name().left(30), party.Name().left(200), party.Address().left(200), party.CountryCode(),
                             party.NIP(), rabat.toString(4, QLatin1Char('.')), QDate::currentDate(),
                             ownerId > 0 ? QVariant(ownerId) : QVariant(QMetaType(QMetaType::Int))});
        const QVariant key = insert->lastInsertId();
        // Without a key from the driver the result is -1, the same as for a buyer that was not
        // stored.
        id = key.isValid() ? key.toInt() : -1;
    }
    return id;
}
