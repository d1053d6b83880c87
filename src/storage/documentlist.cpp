/*
 * Pages, counts and sums the `dokument` table for a filtered and sorted document list, and
 * deletes, reads and stores single documents with their blob. A TDokListQuery turns one filter
 * into a FROM/WHERE text plus the values for its marks; counting, paging, locating, sums and plans
 * all build on that text, so they agree on which rows belong. The row count is remembered until
 * the filter changes, and paging relies on it. One table of sort orders serves the ORDER BY, the
 * sort names and the indexes. Deleting and storing run in a transaction that first checks the
 * row's KSeF state or its GUID.
 */
#include "storage/documentlist.h"

#include <algorithm>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/sqlquery.h"

namespace {

const QString kReadFailure = QStringLiteral("Nie można odczytać tabeli dokumentów.");

// `terms` goes into ORDER BY and, with the leading d. removed, into CREATE INDEX, so an entry that
// has an index may name only columns of `dokument`.
struct SortDef {
    TDokSort sort;
    const char* name;
    const char* index; // the index read along; nullptr for the key
    QStringList terms;
};

// Each list of terms ends with `dok_id`, so rows equal in the other terms still have one fixed
// order; without it a row could appear on two pages or on none. The list is static, which lets
// sortDef return references into it.
const QList<SortDef>& sortDefs()
{
    static const QList<SortDef> defs{
        {TDokSort::Numer, "numer", "dok_numer_typ",
         {"d.`num_rok_mies`", "d.`num_num`", "d.`numer`", "d.`dok_typ`", "d.`dok_id`"}},
        {TDokSort::TypNumer, "typ", "dok_rok_typ_numer",
         {"d.`num_rok_mies`", "d.`dok_typ`", "d.`num_num`", "d.`numer`", "d.`dok_id`"}},
        {TDokSort::DataWyst, "datawyst", "dok_datawyst",
         {"d.`datawyst`", "d.`dok_typ`", "d.`num_num`", "d.`numer`", "d.`dok_id`"}},
        {TDokSort::Termin, "termin", "dok_termin", {"d.`termin`", "d.`datawyst`", "d.`dok_id`"}},
        {TDokSort::Pozostalo, "pozdozapl", "dok_pozdozapl", {"d.`pozdozapl`", "d.`dok_id`"}},
        {TDokSort::Nabywca, "kontr_id", "dok_nabywca", {"d.`kontr_id`", "d.`datawyst`", "d.`dok_id`"}},
        {TDokSort::Id, "id", nullptr, {"d.`dok_id`"}},
        {TDokSort::NazwaNabywcy, "nazwa", nullptr, {"k.`nazwa`", "d.`dok_id`"}},
    };
    return defs;
}

// A sort without an entry falls back to the first one, by number, so a new TDokSort value needs
// its entry above to take effect.
const SortDef& sortDef(TDokSort s)
{
    for (const SortDef& d : sortDefs())
        if (d.sort == s)
            return d;
    return sortDefs().first();
}

// Goes through text, so Money parses the amount whatever type the driver returns. Null and blank
// give nullopt, which keeps a missing amount apart from 0.00.
std::optional<Money> money(const QVariant& v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    return Money::fromString(v.toString());
}

QDate date(const QVariant& v)
{
    if (v.isNull())
        return {};
    // A value that does not convert by itself is read from its first ten characters as an ISO
    // date, which cuts off a time part. Null and unreadable text give an invalid QDate.
    const QDate d = v.toDate();
    return d.isValid() ? d : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// readRow reads these columns by position, so both change together: a column put in the middle
// shifts every number after it. The query around them has to define the aliases d, k and s.
const QString kColumns = QStringLiteral(
    "d.`dok_id`, d.`dok_typ`, d.`jezyk`, d.`numer`, d.`waluta`, d.`datawyst`, d.`datasprz`, d.`dozaplaty`, "
    "d.`pozdozapl`, d.`waluta_b`, d.`dozaplaty_b`, d.`pozdozapl_b`, d.`data_dost_dok`, d.`termin`, d.`kontr_id`, "
    "k.`nazwa`, k.`symbol`, k.`nip`, d.`guid`, d.`user_id`, s.`stan`, s.`nr_ksef`");

// Takes the current record of a query that selects kColumns. Null integers stay apart from 0: a
// document without a `ksef_dokument` row gets no ksefStan and an empty nrKsef.
TDokRow readRow(const QSqlQuery& q)
{
    auto text = [&](int c) { return q.value(c).isNull() ? QString() : q.value(c).toString().trimmed(); };
    auto optInt = [&](int c) { return q.value(c).isNull() ? std::nullopt : std::optional<int>(q.value(c).toInt()); };
    TDokRow r;
    r.id = q.value(0).toInt();
    r.type = q.value(1).toInt();
    r.jezyk = optInt(2);
    r.numer = text(3);
    r.waluta = text(4);
    r.datawyst = date(q.value(5));
    r.datasprz = date(q.value(6));
    r.dozaplaty = money(q.value(7));
    r.pozdozapl = money(q.value(8));
    r.walutaB = text(9);
    r.dozaplatyB = money(q.value(10));
    r.pozdozaplB = money(q.value(11));
    r.dataDost = date(q.value(12));
    r.termin = date(q.value(13));
    r.kontrId = optInt(14);
    r.kontrNazwa = text(15);
    r.kontrSymbol = text(16);
    r.kontrNip = text(17);
    r.guid = text(18);
    r.userId = optInt(19);
    r.ksefStan = optInt(20);
    r.nrKsef = text(21);
    return r;
}

// Type codes whose name contains the text (letter case ignored).
QList<int> typesNamed(const QString& text)
{
    QList<int> found;
    // DokTypName is asked only about codes that IsDokTypKnown accepts. Codes from 300 up are not
    // found by name, so the bound has to grow with them.
    for (int typ = 0; typ < 300; ++typ)
        if (IsDokTypKnown(typ) && DokTypName(typ).contains(text, Qt::CaseInsensitive))
            found << typ;
    return found;
}

} // namespace

// Letter case is ignored: "DataWyst" and "datawyst" both give TDokSort::DataWyst. An unknown name
// gives nullopt and leaves the choice of a default to the caller.
std::optional<TDokSort> DokSortFromName(const QString& name)
{
    for (const SortDef& d : sortDefs())
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return d.sort;
    return std::nullopt;
}

QStringList DokSortNames()
{
    QStringList names;
    for (const SortDef& d : sortDefs())
        names << QLatin1String(d.name);
    return names;
}

TDokListQuery::TDokListQuery(QSqlDatabase db, TDokFilter filter, TDokSort sort, bool descending)
    : m_db(std::move(db)), m_filter(std::move(filter)), m_sort(sort), m_desc(descending)
{
}

void TDokListQuery::SetFilter(const TDokFilter& filter)
{
    m_filter = filter;
    // The remembered count belongs to the old filter; if it were kept, Rows would cut pages off or
    // work out wrong offsets from the far end.
    m_count.reset();
}

// The order does not change which rows match, so the remembered count stays valid.
void TDokListQuery::SetSort(TDokSort sort, bool descending)
{
    m_sort = sort;
    m_desc = descending;
}

// The customer table is joined only when the search text or the order by customer name uses the
// alias k. A new condition on a k column has to be added here, or the SQL names an alias that is
// not there.
bool TDokListQuery::needsCustomers() const
{
    return !m_filter.text.trimmed().isEmpty() || m_sort == TDokSort::NazwaNabywcy;
}

// The marks are positional, so each condition and its value are added together and in the same
// order. Callers that put further marks behind this text, such as LIMIT and OFFSET, append their
// values after the call.
QString TDokListQuery::fromWhere(QVariantList& values) const
{
    QString sql = QStringLiteral(" FROM `dokument` d");
    if (needsCustomers())
        sql += QStringLiteral(" LEFT JOIN `kontrahent` k ON k.`kontr_id` = d.`kontr_id`");
    QStringList where;
    const TDokFilter& f = m_filter;
    const QString dateColumn = f.bySaleDate ? QStringLiteral("d.`datasprz`") : QStringLiteral("d.`datawyst`");
    // Both ends of the period are included, and an invalid date leaves its side open.
    if (f.from.isValid()) {
        where << dateColumn + QStringLiteral(" >= ?");
        values << f.from;
    }
    if (f.to.isValid()) {
        where << dateColumn + QStringLiteral(" <= ?");
        values << f.to;
    }
    // Lists of codes: one bound mark per code.
    const auto inList = [&](const char* column, const QList<int>& codes, bool negate) {
        // An empty list means no restriction; an IN without marks is also no valid standard SQL.
        // The codes 1 and 5 for `dok_typ` give d.`dok_typ` IN (?,?) with both numbers bound.
        if (codes.isEmpty())
            return;
        QStringList marks;
        for (int c : codes) {
            marks << QStringLiteral("?");
            values << c;
        }
        where << QStringLiteral("d.`%1` %2 (%3)")
                     .arg(QLatin1String(column), negate ? QStringLiteral("NOT IN") : QStringLiteral("IN"),
                          marks.join(QLatin1Char(',')));
    };
    inList("dok_typ", f.types, false);
    inList("dok_typ", f.notTypes, true);
    inList("jezyk", f.languages, false);
    if (f.type) {
        where << QStringLiteral("d.`dok_typ` = ?");
        values << *f.type;
    }
    if (f.customerId) {
        where << QStringLiteral("d.`kontr_id` = ?");
        values << *f.customerId;
    }
    // None hides orders altogether; the remaining choice keeps every other document and those
    // orders whose `user_id` equals ordersOwner.
    if (f.orders != TDokFilter::Orders::All) {
        const int order = static_cast<int>(DokTyp::Zamowienie);
        if (f.orders == TDokFilter::Orders::None) {
            where << QStringLiteral("d.`dok_typ` <> ?");
            values << order;
        } else {
            where << QStringLiteral("(d.`dok_typ` <> ? OR d.`user_id` = ?)");
            values << order << f.ordersOwner;
        }
    }
    // A document with no `ksef_dokument` row counts as state 0, so asking for 0 finds it too.
    if (f.ksefStan) {
        where << QStringLiteral("COALESCE((SELECT s.`stan` FROM `ksef_dokument` s WHERE s.`dok_id` = d.`dok_id`), 0) = ?");
        values << *f.ksefStan;
    }
    switch (f.state) {
    case TPayState::Any:
        break;
    // Any amount other than zero counts, so a document with -5.00 left is Unpaid but not Overdue,
    // which needs more than 0.
    case TPayState::Unpaid:
        where << QStringLiteral("d.`pozdozapl` <> 0");
        break;
    case TPayState::Paid:
        where << QStringLiteral("d.`pozdozapl` = 0");
        break;
    case TPayState::Overdue:
        // Most unpaid documents are overdue: the unary plus keeps the planner off the amount and
        // date indexes, which would read each such row from the table, so the sums come from
        // the covering sums index and the first rows from the due-date order.
        where << QStringLiteral("+d.`pozdozapl` > 0 AND (+d.`termin` IS NULL OR +d.`termin` < ?)");
        // A document without a due date is overdue as soon as something is left to pay; one due
        // today is not overdue yet.
        values << (f.today.isValid() ? f.today : QDate::currentDate());
        break;
    }
    // The text is tried in several ways joined with OR: as part of a text column, as a document
    // id, as an amount and as part of a type name. "12" also matches id 12, and "1 234,50" also
    // matches the amount 1234.50. The group stands in parentheses, or its ORs would break out of
    // the AND with the other filters.
    const QString text = f.text.trimmed();
    if (!text.isEmpty()) {
        QStringList any =
            ContainsConditions(m_db, {"d.`numer`", "d.`guid`", "d.`waluta`", "k.`nazwa`", "k.`symbol`", "k.`nip`"}, text, values);
        bool isNumber = false;
        const int id = text.toInt(&isNumber);
        if (isNumber) {
            any << QStringLiteral("d.`dok_id` = ?");
            values << id;
        }
        QString amountText = text;
        amountText.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
        bool isAmount = false;
        const Money amount = Money::fromString(amountText, &isAmount);
        // A decimal separator is required, so a plain whole number is tried as an id and not as an
        // amount; "12,00" looks for the amount 12.
        if (isAmount && amountText.contains(QLatin1Char('.'))) {
            any << QStringLiteral("d.`dozaplaty` = ?");
            values << amount.toString(2, QLatin1Char('.'));
        }
        const QList<int> types = typesNamed(text);
        for (int typ : types) {
            any << QStringLiteral("d.`dok_typ` = ?");
            values << typ;
        }
        where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

QString TDokListQuery::orderBy(bool reversed) const
{
    // Flipping every term gives the exact mirror of the order, because the last term is the key. A
    // descending list read from its end is therefore ascending.
    const bool desc = m_desc != reversed;
    QStringList terms;
    for (const QString& t : sortDef(m_sort).terms)
        terms << (desc ? t + QStringLiteral(" DESC") : t);
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// Queries once and then answers from m_count, even if the table changes meanwhile; SetFilter makes
// it count again.
int TDokListQuery::Count()
{
    if (m_count)
        return *m_count;
    QVariantList values;
    const QString sql = QStringLiteral("SELECT COUNT(*)") + fromWhere(values);
    QSqlQuery q = ExecBound(m_db, sql, values, kReadFailure);
    m_count = q.next() ? q.value(0).toInt() : 0;
    return *m_count;
}

QList<TDokRow> TDokListQuery::Rows(int offset, int limit)
{
    QList<TDokRow> rows;
    if (limit <= 0 || offset < 0)
        return rows;
    const int count = Count();
    if (offset >= count)
        return rows;
    // Capped at the rows that remain, since skip could otherwise go negative: with 100 rows,
    // offset 95 and limit 10, the limit becomes 5 and skip 0 instead of -5.
    limit = std::min(limit, count - offset);
    // From the far end when the page lies past the middle: the database then skips fewer rows.
    const bool reversed = offset > count / 2;
    // With 100 rows, offset 80 and limit 10, skip is 10: the reversed query gives positions 89
    // down to 80, which the end of the method turns round. Read forwards, it would skip 80 rows.
    const int skip = reversed ? count - offset - limit : offset;
    // The page's keys first: skipping rows along an index that ends with the key needs no
    // table reads; then the rows of those keys.
    QVariantList values;
    const QString idSql = QStringLiteral("SELECT d.`dok_id`") + fromWhere(values) + orderBy(reversed) +
                          QStringLiteral(" LIMIT ? OFFSET ?");
    values << limit << skip;
    QSqlQuery ids = ExecBound(m_db, idSql, values, kReadFailure);
    QList<int> order;
    order.reserve(limit);
    while (ids.next())
        order << ids.value(0).toInt();
    if (order.isEmpty())
        return rows;
    QStringList marks;
    QVariantList keys;
    for (int id : order) {
        marks << QStringLiteral("?");
        keys << id;
    }
    QSqlQuery q = ExecBound(m_db,
                            QStringLiteral("SELECT ") + kColumns +
                                QStringLiteral(" FROM `dokument` d LEFT JOIN `kontrahent` k ON k.`kontr_id` = d.`kontr_id` "
                                               "LEFT JOIN `ksef_dokument` s ON s.`dok_id` = d.`dok_id` "
                                               "WHERE d.`dok_id` IN (") +
                                marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                            keys, kReadFailure);
    // IN promises no order, so the rows are collected by key and handed out in the order of the
    // first query. A document deleted between the two queries is left out and the page gets
    // shorter.
    QHash<int, TDokRow> byId;
    while (q.next()) {
        TDokRow r = readRow(q);
        byId.insert(r.id, std::move(r));
    }
    rows.reserve(order.size());
    for (int id : order)
        if (auto it = byId.find(id); it != byId.end())
            rows << *it;
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// Walks the keys in the list's own order and counts from 0, so the result fits as an offset for
// Rows. A document that does not pass the filter gives -1 after the whole list has been read.
int TDokListQuery::PositionOf(int dokId)
{
    QVariantList values;
    const QString sql = QStringLiteral("SELECT d.`dok_id`") + fromWhere(values) + orderBy(false);
    QSqlQuery q = ExecBound(m_db, sql, values, kReadFailure);
    int pos = 0;
    while (q.next()) {
        if (q.value(0).toInt() == dokId)
            return pos;
        ++pos;
    }
    return -1;
}

// ROUND removes the noise that summing floating-point amounts can leave. A column added here has
// to go into the `dok_sumy` index as well, or the sums read the table rows again.
QString TDokListQuery::totalsSql(QVariantList& values) const
{
    return QStringLiteral("SELECT d.`waluta`, ROUND(SUM(d.`dozaplaty`), 2), ROUND(SUM(d.`pozdozapl`), 2)") +
           fromWhere(values) + QStringLiteral(" GROUP BY d.`waluta`");
}

TDokTotals TDokListQuery::Totals()
{
    QVariantList values;
    const QString sql = totalsSql(values);
    QSqlQuery q = ExecBound(m_db, sql, values, kReadFailure);
    TDokTotals t;
    while (q.next()) {
        // Codes are trimmed only after grouping, so "PLN" with 100.00 and a padded "PLN" with
        // 50.00 arrive as two groups and += joins them to 150.00. Documents without a currency are
        // in no sum.
        const QString cur = q.value(0).toString().trimmed();
        if (cur.isEmpty())
            continue;
        t.dozaplaty[cur] += money(q.value(1)).value_or(Money());
        t.pozdozapl[cur] += money(q.value(2)).value_or(Money());
    }
    return t;
}

// Explains the key query of Rows for a first page of 50. The two texts have to stay alike, or the
// plan describes a query the list does not run.
QStringList TDokListQuery::Plan()
{
    QVariantList values;
    const QString sql = QStringLiteral("SELECT d.`dok_id`") + fromWhere(values) + orderBy(false) +
                        QStringLiteral(" LIMIT ? OFFSET ?");
    values << 50 << 0;
    return explain(sql, values);
}

QStringList TDokListQuery::TotalsPlan()
{
    QVariantList values;
    const QString sql = totalsSql(values);
    return explain(sql, values);
}

QStringList TDokListQuery::explain(const QString& sql, const QVariantList& values)
{
    QStringList lines;
    const TDbDialect dialect(m_db);
    QSqlQuery q = ExecBound(m_db, dialect.ExplainPrefix() + sql, values, kReadFailure);
    // SQLite gives the readable step in the fourth column of its query plan; the other branch
    // reads its columns by name. There all four texts go into one arg call, so a percent sign
    // inside a value is not taken for a place mark.
    if (dialect.IsSqlite()) {
        while (q.next())
            lines << q.value(3).toString();
    } else {
        while (q.next()) {
            const QSqlRecord r = q.record();
            lines << QStringLiteral("%1 %2 key=%3 %4")
                         .arg(r.value(QStringLiteral("table")).toString(), r.value(QStringLiteral("type")).toString(),
                              r.value(QStringLiteral("key")).toString(), r.value(QStringLiteral("Extra")).toString());
        }
    }
    return lines;
}

// The unpaid and overdue figures share one base filter, so the choice of orders holds for both.
// Overdue documents are part of the unpaid sums as well, so the two must not be added together.
TStartFigures LoadStartFigures(QSqlDatabase db, const QDate& today, TDokFilter::Orders orders, int ordersOwner,
                               int mostOverdue)
{
    TStartFigures f;
    TDokFilter base;
    base.orders = orders;
    base.ordersOwner = ordersOwner;
    base.today = today;
    TDokFilter unpaid = base;
    unpaid.state = TPayState::Unpaid;
    f.unpaid = TDokListQuery(db, unpaid).Totals();
    TDokFilter overdue = base;
    overdue.state = TPayState::Overdue;
    TDokListQuery late(db, overdue, TDokSort::Termin);
    f.overdue = late.Totals();
    // Gives fewer rows when fewer documents are overdue, and none when mostOverdue is 0.
    f.mostOverdue = late.Rows(0, mostOverdue);
    TDokFilter month = base;
    // Runs from the first of the month up to and including today: on the 17th it covers days 1 to
    // 17.
    month.from = QDate(today.year(), today.month(), 1);
    month.to = today;
    // Orders and estimates are no sales: the month counts what was sold.
    month.orders = TDokFilter::Orders::None;
    TDokListQuery issued(db, month);
    f.thisMonth = issued.Totals();
    f.thisMonthCount = issued.Count();
    return f;
}

// Can be called repeatedly, since indexes already there are passed over. One failed CREATE INDEX
// makes the result false but does not stop the others; no query names an index, so the list then
// only reads more slowly.
bool EnsureDocumentListIndexes(QSqlDatabase& db)
{
    struct IndexDef {
        QString name;
        QStringList columns;
    };
    QList<IndexDef> wanted;
    for (const SortDef& d : sortDefs()) {
        if (!d.index)
            continue;
        QStringList columns;
        // The index gets the ORDER BY columns in the same order, d.`num_num` becoming `num_num`,
        // which lets the database read the rows already sorted.
        for (const QString& t : d.terms)
            columns << QString(t).remove(QStringLiteral("d."));
        wanted.append({QLatin1String(d.index), columns});
    }
    // The footer's sums per currency read this index alone, never the rows with their document
    // files; the date comes first, so a period is a range of it, and the other filter columns
    // are in it too.
    wanted.append({QStringLiteral("dok_sumy"),
                   {QStringLiteral("`datawyst`"), QStringLiteral("`dok_typ`"), QStringLiteral("`kontr_id`"),
                    QStringLiteral("`waluta`"), QStringLiteral("`dozaplaty`"), QStringLiteral("`pozdozapl`"),
                    QStringLiteral("`termin`"), QStringLiteral("`user_id`")}});
    const TDbDialect dialect(db);
    bool ok = true;
    for (const IndexDef& d : wanted) {
        const QString& name = d.name;
        // The test goes by name alone. Changed terms under an old name would leave existing
        // databases with the old columns, so a changed index needs a new name.
        QSqlQuery q = ExecBound(db, dialect.IndexExistsSql(QStringLiteral("dokument")), {name});
        if (q.next())
            continue;
        // The names come from the fixed lists above, never from outside.
        QSqlQuery create(db);
        if (!create.exec(QStringLiteral("CREATE INDEX `%1` ON `dokument` (%2)").arg(name, d.columns.join(QStringLiteral(", ")))))
            ok = false;
    }
    return ok;
}

// `what` is a Polish infinitive set into the message, such as "usunąć". A document with no row
// here, or in a state other than 1, 2 and 4, passes without a word.
void RefuseIfSentToKsef(QSqlDatabase& db, int dokId, const QString& what)
{
    // The state numbers of `ksef_dokument`: 1 pending, 2 accepted, 4 offline.
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `stan` FROM `ksef_dokument` WHERE `dok_id` = ?"), {dokId},
                            QStringLiteral("Nie można odczytać stanu KSeF dokumentu."));
    if (!q.next())
        return;
    const int stan = q.value(0).toInt();
    const QString state = stan == 2   ? QStringLiteral("została przyjęta przez KSeF")
                          : stan == 1 ? QStringLiteral("została wysłana do KSeF i czeka na odpowiedź")
                          : stan == 4 ? QStringLiteral("została wystawiona w trybie offline i przekazana nabywcy")
                                      : QString();
    if (!state.isEmpty())
        throw KvError(QStringLiteral("Nie można %1 dokumentu: faktura %2. Można ją tylko skorygować.").arg(what, state));
}

// The checks come before the first DELETE, and payments go before their document, so none is left
// pointing at a missing one. Any failure throws before Commit is reached.
void DeleteDocument(QSqlDatabase& db, int dokId)
{
    const QString failure = QStringLiteral("Nie udało się usunąć dokumentu z bazy danych.");
    TDbTransaction tx(db, true);
    RefuseIfSentToKsef(db, dokId, QStringLiteral("usunąć"));
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `dok_id` FROM `dokument` WHERE `dok_id` = ?"), {dokId}, failure);
    if (!q.next())
        throw KvError(QStringLiteral("Nie ma takiego dokumentu w bazie danych (ID %1).").arg(dokId));
    ExecBound(db, QStringLiteral("DELETE FROM `payment` WHERE `doc_id` = ?"), {dokId}, failure);
    ExecBound(db, QStringLiteral("DELETE FROM `dokument` WHERE `dok_id` = ?"), {dokId}, failure);
    tx.Commit();
}

// A missing row throws, while a row without a stored blob gives an empty array; callers have to
// tell that from a document, as LoadDocumentXml does.
QByteArray LoadDocumentValue(QSqlDatabase& db, int dokId)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `fileblob` FROM `dokument` WHERE `dok_id` = ?"), {dokId},
                            QStringLiteral("Nie można odczytać dokumentu z bazy danych."));
    if (!q.next())
        throw KvError(QStringLiteral("Nie ma takiego dokumentu w bazie danych (ID %1).").arg(dokId));
    return q.value(0).toByteArray();
}

// Writes only `fileblob`; the other columns of the row stay as they are. The GUID must equal the
// trimmed one in the row exactly, so that the bytes of one document cannot land in the row of
// another.
void StoreDocumentValue(QSqlDatabase& db, int dokId, const QString& guid, const QByteArray& value)
{
    const QString failure = QStringLiteral("Nie udało się zapisać dokumentu do bazy danych.");
    if (value.isEmpty())
        throw KvError(QStringLiteral("Nie udało się zapisać dokumentu do bazy danych. Utworzono pusty łańcuch."));
    TDbTransaction tx(db, true);
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `guid` FROM `dokument` WHERE `dok_id` = ?"), {dokId}, failure);
    if (!q.next())
        throw KvError(QStringLiteral("Nie ma takiego dokumentu w bazie danych (ID %1).").arg(dokId));
    if (q.value(0).toString().trimmed() != guid)
        throw KvError(QStringLiteral("Nie można zapisać dokumentu: niezgodny GUID."));
    ExecBound(db, QStringLiteral("UPDATE `dokument` SET `fileblob` = ? WHERE `dok_id` = ?"), {value, dokId}, failure);
    tx.Commit();
}

QString LoadDocumentXml(QSqlDatabase& db, int dokId)
{
    // An empty value is reported by itself before the loader sees it, because it means the
    // document was not saved rather than that it is damaged.
    const QByteArray value = LoadDocumentValue(db, dokId);
    if (value.isEmpty())
        throw KvError(QStringLiteral("Brak pliku dokumentu w bazie - plik nie jest zapisany. Prawdopodobnie dokument "
                                     "nie został prawidłowo wystawiony."));
    try {
        return TDokLoader().OpenXmlFromStream(value);
    } catch (const KvError& e) {
        // Callers get one headline whatever failed in the loader; its own message and detail move
        // together into the detail text.
        throw KvError(QStringLiteral("Nie można załadować dokumentu. Nie można otworzyć strumienia danych."),
                      e.message() + QLatin1Char('\n') + e.detail());
    }
}

// The text must first open as a document and match the row's GUID and type; until then nothing is
// written.
void StoreDocumentXml(QSqlDatabase& db, std::shared_ptr<TDokServices> services, int dokId, const QString& xml)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `guid`, `dok_typ` FROM `dokument` WHERE `dok_id` = ?"), {dokId},
                            QStringLiteral("Nie można odczytać dokumentu z bazy danych."));
    if (!q.next())
        throw KvError(QStringLiteral("Nie ma takiego dokumentu w bazie danych (ID %1).").arg(dokId));
    const QString guid = q.value(0).toString().trimmed();
    const int typ = q.value(1).toInt();
    TDokLoader loader(std::move(services));
    const QByteArray bytes = xml.toUtf8();
    try {
        loader.OpenXml(bytes);
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Tekst nie jest poprawnym dokumentem i nie został zapisany.\n") + e.message(),
                      e.detail());
    }
    // `d` refers to the document held by `loader`, so it is usable only while the loader lives.
    const TDokSprzedazy& d = *loader.Dok();
    if (d.GUID().compare(guid, Qt::CaseInsensitive) != 0)
        throw KvError(QStringLiteral("Tekst nie został zapisany: dokument ma inny GUID (%1) niż wiersz tabeli (%2).")
                          .arg(d.GUID(), guid));
    if (d.DokTyp() != typ)
        throw KvError(QStringLiteral("Tekst nie został zapisany: dokument ma inny typ (%1) niż wiersz tabeli (%2).")
                          .arg(d.DokTyp())
                          .arg(typ));
    // Passes the row's GUID and not the text's: the comparison above ignores letter case, while
    // StoreDocumentValue compares exactly.
    StoreDocumentValue(db, dokId, guid, loader.SaveToStream(false, xml));
}

QString DokLanguageCaption(std::optional<int> jezyk)
{
    static const char* const names[] = {"Polski", "Polski - Niemiecki", "Niemiecki", "Polski - Angielski",
                                        "Angielski", "Polski - Francuski", "Francuski"};
    // The code is the index into `names`: 3 gives "Polski - Angielski". Null and codes outside
    // 0..6 give an empty caption, so a new language has to raise this bound too.
    if (!jezyk || *jezyk < 0 || *jezyk > 6)
        return {};
    return QString::fromUtf8(names[*jezyk]);
}

// Reads the list under the default filter in key order as a single page. Count runs first and Rows
// reuses its result; with no documents the limit is 0 and the list comes back empty.
QList<TDocumentListRow> ListDocuments(QSqlDatabase& db)
{
    TDokListQuery query(db, {}, TDokSort::Id);
    QList<TDocumentListRow> rows;
    for (const TDokRow& d : query.Rows(0, query.Count())) {
        TDocumentListRow r;
        r.id = d.id;
        r.type = d.type;
        r.number = d.numer;
        r.issued = d.datawyst;
        r.sold = d.datasprz;
        r.due = d.termin;
        r.customerId = d.kontrId;
        r.currency = d.waluta;
        r.amount = d.dozaplaty;
        r.left = d.pozdozapl;
        r.guid = d.guid;
        rows << r;
    }
    return rows;
}
