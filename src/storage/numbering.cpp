/*
 * Turns numbering schemes stored in the database into document numbers, and keeps the counters
 * behind them moving. While a document is edited, the schemes are read into a cached list and a
 * provisional number is computed without touching any counter. At issue the scheme row is read
 * again inside the caller's transaction under a lock, the counter is derived from the document's
 * month relative to the scheme's period, and the advanced row is written before the document takes
 * the number. Hand-typed numbers bypass the schemes. Warehouse documents use a simpler counter per
 * warehouse, type and year, with the same split between preparing and locking.
 */
#include "storage/numbering.h"

#include <algorithm>

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "document/doktypes.h"
#include "document/dokument.h"
#include "document/kverror.h"
#include "document/xmlvalues.h"
#include "storage/dbdialect.h"
#include "storage/dbtransaction.h"
#include "storage/dbupgrade.h"
#include "storage/sqlquery.h"

namespace {

const QString kNoScheme =
    QStringLiteral("Nie można wygenerować numeru dokumentu! Brak pasującej numeracji dla tego dokumentu.");
const QString kBadNumber = QStringLiteral("Nie podano poprawnego numeru. Dokument nie może być wystawiony.");
// readRow picks these columns by position, so a change of order or count here must be made there
// too.
const QString kColumns = QStringLiteral(
    "`num_id`, `symbol`, `opis`, `dok_typ`, `prefix`, `numer`, `size`, `sufix`, `reset_month`, `reset_year`, "
    "`last_month`, `last_year`, `last_month_num`");

// GetTempNumer and IssueNumberIfScheme resolve the date once and pass the result down, so around
// midnight the counter and the printed date cannot come from two different days.
QDate effective(const QDate& d)
{
    return IsZeroDate(d) ? QDate::currentDate() : d;
}

// Only a null string becomes SQL NULL; an empty but non-null string is stored as an empty text.
QVariant nullableText(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

QVariant nullableInt(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

// Keeps NULL apart from 0. A plain toInt would turn NULL into 0, which LastMonthExists accepts as
// a known period.
std::optional<int> optionalInt(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

TNumerRow readRow(const QSqlQuery& q)
{
    TNumerRow r;
    r.num_id = q.value(0).toInt();
    r.symbol = q.value(1).isNull() ? QString() : q.value(1).toString();
    r.opis = q.value(2).isNull() ? QString() : q.value(2).toString();
    r.dok_typ = q.value(3).toInt();
    r.prefix = q.value(4).toString();
    r.numer = q.value(5).toInt();
    r.size = q.value(6).toInt();
    r.sufix = q.value(7).toString();
    r.reset_month = SqlBool(q.value(8));
    r.reset_year = SqlBool(q.value(9));
    r.last_month = optionalInt(q.value(10));
    r.last_year = optionalInt(q.value(11));
    r.last_month_num = optionalInt(q.value(12));
    return r;
}

// SQLite has one write lock for the whole file. A write statement takes it (waiting for the
// busy timeout while another connection holds it); taken first in a transaction it makes every
// later read of that transaction current. The statement changes nothing.
void takeSqliteWriteLock(QSqlDatabase& db)
{
    ExecBound(db, QStringLiteral("UPDATE `numer` SET `numer` = `numer` WHERE `num_id` = :p1"), {-1});
}

// The scheme lock lasts only as long as its transaction. Without one, another workstation could
// read the same counter between this read and the update.
void requireTransaction(const QSqlDatabase& db)
{
    if (!TDbTransaction::Active(db.connectionName()))
        throw KvError(QStringLiteral("Numer dokumentu można nadać tylko w transakcji zapisu dokumentu."),
                      QStringLiteral("IssueNumber outside a transaction"));
}

// A server-wide named lock held while a scheme is created for a type, so that two workstations
// never create two schemes for one type (each would start its own count from 1).
class TServerNamedLock {
public:
    TServerNamedLock(QSqlDatabase& db, const QString& name) : m_db(db), m_name(name)
    {
        // Waits up to 30 seconds. GET_LOCK gives 1 on success, 0 on timeout and NULL on error;
        // NULL converts to 0, so both failures end in the exception.
        QSqlQuery q = ExecBound(m_db, QStringLiteral("SELECT GET_LOCK(:p1, 30)"), {m_name});
        if (!q.next() || q.value(0).toInt() != 1)
            throw KvError(QStringLiteral("Nie można zablokować numeracji dokumentów. Spróbuj ponownie."),
                          QStringLiteral("GET_LOCK ") + m_name);
    }
    ~TServerNamedLock()
    {
        // Run directly and with the result ignored, so that a failed release raises nothing from
        // the destructor.
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT RELEASE_LOCK(:p1)"));
        q.bindValue(0, m_name);
        q.exec();
    }

private:
    // A reference, so the connection object must outlive the lock; the server ties the lock to the
    // session that took it, and the release must go through the same one.
    QSqlDatabase& m_db;
    QString m_name;
};

} // namespace

// --- text ---

QString FormatNumerText(const QString& s, const QDate& date)
{
    const QDate d = effective(date);
    QString out = s;
    // Each pass removes one placeholder and puts its text in the same place, then searches again
    // from the start. "%%d" loses the pair "%%" and leaves a plain "d".
    for (qsizetype i = out.indexOf(QLatin1Char('%')); i >= 0; i = out.indexOf(QLatin1Char('%'))) {
        const bool last = i + 1 >= out.size();
        const QChar c = last ? QChar() : out.at(i + 1);
        out.remove(i, last ? 1 : 2);
        QString insert;
        switch (c.unicode()) {
        case 'd':
            insert = QString::number(d.day());
            break;
        case 'D':
            insert = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
            break;
        case 'm':
            insert = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
            break;
        case 'M':
            // The month name follows the application's default locale, so the same scheme can
            // print differently under another locale.
            insert = QLocale().monthName(d.month(), QLocale::ShortFormat).toUpper();
            break;
        case 'r':
            insert = QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
            break;
        case 'R':
            insert = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            break;
        case 's':
            insert = QStringLiteral(" ");
            break;
        default:
            break;
        }
        // A locale's month name never holds "%", so the loop ends.
        insert.remove(QLatin1Char('%'));
        out.insert(i, insert);
    }
    return out;
}

// Counter 7, size 4, prefix "F" and suffix "/%m/%r" on 5 February 2024 give "F0007/02/24". Counter
// 12345 with the same size prints all five digits.
QString FormatNumer(int Numer, int Size, const QString& Prefix, const QString& Sufix, const QDate& d)
{
    const int size = std::clamp(Size, 1, 10);
    const QString counter =
        Numer < 0 ? QStringLiteral("???") : QStringLiteral("%1").arg(Numer, size, 10, QLatin1Char('0'));
    return FormatNumerText(Prefix, d) + counter + FormatNumerText(Sufix, d);
}

QString DefaultNumerPrefix(int dokTyp)
{
    return DokTypCode(dokTyp);
}

QString AutoNumerSymbol(int dokTyp)
{
    QString name = DokTypName(dokTyp);
    if (TraitsOf(dokTyp).symbolSaysNoVat)
        name += QStringLiteral(" (bez VAT)");
    return name;
}

// February 2024 gives 202402.
int NumRokMies(const QDate& d)
{
    const QDate e = effective(d);
    return e.year() * 100 + e.month();
}

// --- scheme row ---

bool TNumerRow::LastMonthExists() const
{
    // Both parts must be present. Values down to -1 pass as a period, anything lower counts as
    // none.
    return last_month && last_year && *last_month >= -1 && *last_year >= -1;
}

int TNumerRow::LastMonthDifference(const QDate& date) const
{
    if (!LastMonthExists())
        throw KvError(
            QStringLiteral("Nie wystawiano jeszcze dokumentu w tej numeracji i nie można ustalić róznicy "
                           "w miesiącach."));
    const QDate d = effective(date);
    // Counting months from year 0 makes the difference hold across a year's end: December 2023 is
    // 24288 and January 2024 is 24289, so the result is 1.
    return (d.year() * 12 + d.month()) - (*last_year * 12 + *last_month);
}

// Applies only to monthly schemes and only to the month directly before the counter's period;
// last_month_num holds the next free counter of that month.
bool TNumerRow::UsePrevMonthNumber(const QDate& d) const
{
    return reset_month && LastMonthExists() && LastMonthDifference(d) == -1 && last_month_num &&
           *last_month_num > 0;
}

// Example for a monthly scheme with period March 2024 and numer 8: a March date gets 8, an April
// date gets 1, and a January date gets -1. A February date gets last_month_num when that is above
// 0, otherwise 8. Nothing is changed here; AdvanceForIssue does that.
int TNumerRow::CalcNumer(const QDate& date) const
{
    const QDate d = effective(date);
    const bool hasLast = LastMonthExists();
    const int diff = hasLast ? LastMonthDifference(d) : 0;
    if (UsePrevMonthNumber(d))
        return *last_month_num;
    if (reset_month && diff < -1)
        return -1;
    if (diff > 0 && hasLast && reset_month)
        return 1;
    // With only the yearly reset, a period of December 2023 and a January 2024 date give 1, while
    // February to March of one year goes on counting. The condition diff > 0 keeps a document
    // dated in an earlier year from restarting the count.
    if (diff > 0 && hasLast && reset_year &&
        QString::number(*last_year) != d.toString(QStringLiteral("yyyy")))
        return 1;
    // Also reached by back-dated documents of schemes without a monthly reset, and by a
    // previous-month date when no counter of that month is remembered.
    return numer;
}

QString TNumerRow::FormatNumer(const QDate& d) const
{
    // The leading scope marks are needed: inside the struct the plain name finds this member,
    // which hides the free function.
    return ::FormatNumer(CalcNumer(d), size, prefix, sufix, effective(d));
}

QString TNumerRow::Preview(const QDate& today) const
{
    const QDate t = effective(today);
    const QDate p(t.year(), t.month(), 15);
    QString preview = FormatNumer(p);
    // Thirty days before the 15th always lands in the previous month, between the 13th and the
    // 16th, whatever that month's length.
    const QDate before = p.addDays(-30);
    if (UsePrevMonthNumber(before) && CalcNumer(before) >= 0) {
        const QString q = FormatNumer(before);
        if (q != preview)
            preview += QStringLiteral(" lub ") + q;
    }
    return preview;
}

// With period March 2024 and numer 8, a first April document with counter 1 leaves last_month_num
// 8, period April and numer 2. A March document issued right after it gets 8 and moves only
// last_month_num, to 9, so the April count is untouched.
void TNumerRow::AdvanceForIssue(const QDate& date, int counter)
{
    const QDate d = effective(date);
    if (!UsePrevMonthNumber(d)) {
        const int c = LastMonthExists() ? LastMonthDifference(d) : 0;
        // A document dated before the period never moves the period back.
        if (c >= 0) {
            // Must run before numer is overwritten below, because numer still holds the next
            // counter of the month being left. A jump of two or more months leaves nothing to
            // remember.
            last_month_num = c == 1 ? std::optional<int>(numer) : std::nullopt;
            last_month = d.month();
            last_year = d.year();
        }
        if (counter >= 0)
            numer = counter + 1;
    } else if (counter >= 0) {
        last_month_num = counter + 1;
    }
}

// --- schemes of a connection ---

TNumbering::TNumbering(const QSqlDatabase& db) : m_db(db) {}

void TNumbering::Refresh()
{
    QSqlQuery q = ExecBound(
        m_db, QStringLiteral("SELECT %1 FROM `numer` ORDER BY `dok_typ`, `num_id`").arg(kColumns), {});
    // Filled aside and moved in at the end, so a failing query leaves the former list in place.
    // Replacing the list invalidates the pointers handed out by Find, FirstOfType and SchemeFor.
    std::vector<TNumerRow> rows;
    while (q.next())
        rows.push_back(readRow(q));
    m_rows = std::move(rows);
}

const TNumerRow* TNumbering::Find(int numId) const
{
    for (const TNumerRow& r : m_rows)
        if (r.num_id == numId)
            return &r;
    return nullptr;
}

// Refresh sorts by type and key, so this is the scheme with the lowest key, the same one selectRow
// picks when the number is issued.
const TNumerRow* TNumbering::FirstOfType(int dokTyp) const
{
    for (const TNumerRow& r : m_rows)
        if (r.dok_typ == dokTyp)
            return &r;
    return nullptr;
}

const TNumerRow* TNumbering::SchemeFor(int numId, int dokTyp) const
{
    if (const TNumerRow* r = Find(numId); r && (r->dok_typ == 0 || r->dok_typ == dokTyp))
        return r;
    return FirstOfType(dokTyp);
}

// The condition text goes into the statement as it stands and must use :p1 for its single value,
// which is bound.
std::optional<TNumerRow> TNumbering::selectRow(const QString& where, const QVariant& value, bool forUpdate)
{
    QString sql =
        QStringLiteral("SELECT %1 FROM `numer` WHERE %2 ORDER BY `num_id` LIMIT 1").arg(kColumns, where);
    if (forUpdate)
        sql += TDbDialect(m_db).ForUpdate();
    TCachedQuery q(m_db, sql, {value});
    if (!q->next())
        return std::nullopt;
    return readRow(*q);
}

TNumerRow TNumbering::createForType(int dokTyp)
{
    const TDbDialect dialect(m_db);
    // Declared before the transaction and therefore destroyed after it: the lock is let go only
    // once the new scheme is committed or rolled back. Released earlier, a second workstation
    // could look before the row is visible and create another.
    std::optional<TServerNamedLock> serverLock;
    // Named locks are shared by the whole server, so the database name keeps separate databases
    // from waiting for each other. The cut respects MySQL's limit of 64 characters.
    if (!dialect.IsSqlite())
        serverLock.emplace(m_db, (QStringLiteral("kv2.numer.") + m_db.databaseName()).left(64));
    TDbTransaction tr(m_db);
    // Taken before the check below, so that the check sees any scheme another connection has just
    // committed.
    if (dialect.IsSqlite())
        takeSqliteWriteLock(m_db);
    // Another workstation may have made it meanwhile.
    if (std::optional<TNumerRow> existing = selectRow(QStringLiteral("`dok_typ` = :p1"), dokTyp, false)) {
        tr.Commit();
        Refresh();
        return *existing;
    }
    TNumerRow row;
    row.dok_typ = dokTyp;
    row.prefix = DefaultNumerPrefix(dokTyp);
    row.numer = 1;
    row.size = 4;
    row.sufix = QStringLiteral("/%m/%r");
    row.reset_month = true;
    row.reset_year = true;
    // Year 1 puts the period far back, so the first document starts the count at 1.
    row.last_month = 1;
    row.last_year = 1;
    row.last_month_num = 1;
    row.symbol = AutoNumerSymbol(dokTyp);
    row.opis = QStringLiteral("Automatycznie utworzona numeracja");
    Insert(row);
    AutoUpdateEmptySymbolInTableRowNumer(m_db, row);
    tr.Commit();
    Refresh();
    return row;
}

QString TNumbering::GetTempNumer(int DokTyp, const QDate& d, int& NumerId, int& Num, int& Size,
                                 QString& Prefix, QString& Sufix, bool createScheme)
{
    if (!Connected())
        return QString();
    Refresh();
    std::optional<TNumerRow> row;
    // Copied out of the cached list, so the row does not depend on that list staying unchanged.
    if (const TNumerRow* r = SchemeFor(NumerId, DokTyp))
        row = *r;
    else if (createScheme && DokTyp != 0 && !DokTypName(DokTyp).isEmpty())
        row = createForType(DokTyp);
    else
        return QString();
    const QDate day = effective(d);
    NumerId = row->num_id;
    Num = row->CalcNumer(day);
    Size = row->size;
    Prefix = row->prefix;
    Sufix = row->sufix;
    return row->FormatNumer(day);
}

void TNumbering::ProvisionalNumber(TDokument& dok, int numerId, const QDate& d, bool createScheme)
{
    // Works on copies, so that a document without a usable scheme keeps its number fields as they
    // were.
    int id = numerId;
    int num = dok.Num_num;
    int size = dok.Num_size;
    QString prefix = dok.Num_prefix;
    QString sufix = dok.Num_sufix;
    const QString text = GetTempNumer(dok.DokTyp(), d, id, num, size, prefix, sufix, createScheme);
    if (text.isEmpty())
        return;
    dok.NumerId = id;
    dok.Num_num = num;
    dok.Num_size = size;
    dok.Num_prefix = prefix;
    dok.Num_sufix = sufix;
    dok.ManualNum = false;
    dok.SetNumer(text);
}

void TNumbering::GetNumeracje(QList<TNumerChoice>& items, int DokTyp, const QDate& d)
{
    if (!Connected())
        return;
    items.clear();
    Refresh();
    for (const TNumerRow& r : m_rows)
        if (r.dok_typ == 0 || r.dok_typ == DokTyp)
            items.append({r.symbol + QStringLiteral(" [") + r.FormatNumer(d) + QLatin1Char(']'), r.num_id});
    // NumberBox relies on the hand-typed item being the last one.
    items.append({QStringLiteral("Użytkownika (odręcznie)"), 0});
}

TNumerBox TNumbering::NumberBox(const TDokument& dok)
{
    TNumerBox box;
    if (dok.Wystawiony()) {
        if (dok.ManualNum)
            box.items.append({QStringLiteral("Użytkownika [") + dok.Numer() + QLatin1Char(']'), 0});
        else
            box.items.append({QStringLiteral("Zapamiętany [") + dok.Numer() + QLatin1Char(']'), dok.NumerId});
        return box;
    }
    GetNumeracje(box.items, dok.DokTyp(), dok.IssueDate());
    if (box.items.isEmpty())
        return box;
    // A negative scheme key marks a hand-typed number: the generic last item is replaced by one
    // showing the document's own text, and is selected.
    if (dok.NumerId < 0) {
        box.items.last() = {QStringLiteral("Użytkownika [") + dok.Numer() + QLatin1Char(']'), 0};
        box.selected = int(box.items.size()) - 1;
        return box;
    }
    // If the document's scheme is not offered, selected stays 0 and the first item is shown.
    for (int i = 0; i < box.items.size(); ++i)
        if (box.items.at(i).numId == dok.NumerId) {
            box.selected = i;
            break;
        }
    return box;
}

TIssuedNumber TNumbering::IssueNumber(TDokument& dok)
{
    std::optional<TIssuedNumber> result = IssueNumberIfScheme(dok);
    if (!result)
        throw KvError(kNoScheme);
    return *result;
}

// The order matters: an issued document returns before the transaction check and can be asked
// about anywhere, while a hand-typed number needs the transaction but takes no scheme lock and
// moves no counter.
std::optional<TIssuedNumber> TNumbering::IssueNumberIfScheme(TDokument& dok)
{
    TIssuedNumber result;
    const QDate d = effective(dok.IssueDate());
    result.num_rok_mies = d.year() * 100 + d.month();
    if (dok.Wystawiony()) {
        result.numer = dok.Numer();
        result.num_num = dok.Num_num;
        result.numerId = dok.NumerId;
        return result;
    }
    requireTransaction(m_db);
    if (dok.ManualNum) {
        dok.SetNumer(dok.Numer().trimmed());
        result.numer = dok.Numer();
        result.num_num = dok.Num_num;
        return result;
    }
    // Skipped when the transaction already holds the write lock. Otherwise it must come before the
    // scheme is read, or the counter could be stale.
    if (TDbDialect(m_db).IsSqlite() && !TDbTransaction::HoldsWriteLock(m_db.connectionName()))
        takeSqliteWriteLock(m_db);
    std::optional<TNumerRow> row;
    // Read from the database under a lock and not from the cached rows, which may be older than
    // another workstation's last issue.
    if (dok.NumerId >= 0)
        row = selectRow(QStringLiteral("`num_id` = :p1"), dok.NumerId, true);
    // A scheme of another type (a document file carries the id of the database it came from)
    // does not number this one; a type-0 scheme serves when chosen but is never the fallback.
    if (row && row->dok_typ != 0 && row->dok_typ != dok.DokTyp())
        row.reset();
    if (!row)
        row = selectRow(QStringLiteral("`dok_typ` = :p1"), dok.DokTyp(), true);
    // Neither the document nor the table has been changed at this point, so the caller may go on
    // without a number.
    if (!row)
        return std::nullopt;
    // Text and counter are both taken before AdvanceForIssue; afterwards the same calls would give
    // the next document's number.
    const QString numer = row->FormatNumer(d);
    const int counter = row->CalcNumer(d);
    // A monthly scheme cannot number a document dated two or more months before its period.
    if (counter < 0)
        throw KvError(kBadNumber);
    row->AdvanceForIssue(d, counter);
    // Issuing moves only the counter and its month; the row is locked since it was read.
    TCachedQuery advance(m_db,
                         QStringLiteral("UPDATE `numer` SET `numer` = :p1, `last_month` = :p2, `last_year` = :p3, "
                                        "`last_month_num` = :p4 WHERE `num_id` = :p5"),
                         {row->numer, nullableInt(row->last_month), nullableInt(row->last_year),
                          nullableInt(row->last_month_num), row->num_id});

    // Set only after the update, so an exception from it leaves the document's fields alone. A
    // later rollback restores the scheme row but not these fields in memory.
    dok.NumerId = row->num_id;
    dok.Num_num = counter;
    dok.Num_size = row->size;
    dok.Num_prefix = row->prefix;
    dok.Num_sufix = row->sufix;
    dok.SetNumer(numer);
    result.numer = numer;
    result.num_num = counter;
    result.numerId = row->num_id;
    return result;
}

// numerId stays -1 in the result, since no scheme stands behind a hand-typed number.
std::optional<TIssuedNumber> TNumbering::ResavedNumber(const TDokument& dok)
{
    if (!dok.ManualNum)
        return std::nullopt;
    TIssuedNumber n;
    n.numer = dok.Numer();
    n.num_num = dok.Num_num;
    n.num_rok_mies = NumRokMies(dok.IssueDate());
    return n;
}

// Like Update and Remove, this leaves the cached rows alone; they show the change after the next
// Refresh.
void TNumbering::Insert(TNumerRow& row)
{
    QSqlQuery q = ExecBound(
        m_db,
        QStringLiteral(
            "INSERT INTO `numer` (`symbol`, `opis`, `dok_typ`, `prefix`, `numer`, `size`, `sufix`, "
            "`reset_month`, `reset_year`, `last_month`, `last_year`, `last_month_num`) VALUES "
            "(:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, :p12)"),
        {nullableText(row.symbol), nullableText(row.opis), row.dok_typ, nullableText(row.prefix), row.numer,
         row.size, nullableText(row.sufix), row.reset_month ? 1 : 0, row.reset_year ? 1 : 0,
         nullableInt(row.last_month), nullableInt(row.last_year), nullableInt(row.last_month_num)});
    const QVariant id = q.lastInsertId();
    if (!id.isValid())
        throw KvError(QStringLiteral("Błąd bazy danych: nie odczytano numeru nowej numeracji."));
    row.num_id = id.toInt();
}

// Writes every column but the key, including the counter and its period, so the values in the row
// replace whatever issuing has stored since it was read. Issuing itself updates only the four
// counter columns.
void TNumbering::Update(const TNumerRow& row)
{
    TCachedQuery update(m_db,
             QStringLiteral(
                 "UPDATE `numer` SET `symbol` = :p1, `opis` = :p2, `dok_typ` = :p3, `prefix` = :p4, "
                 "`numer` = :p5, `size` = :p6, `sufix` = :p7, `reset_month` = :p8, `reset_year` = :p9, "
                 "`last_month` = :p10, `last_year` = :p11, `last_month_num` = :p12 WHERE `num_id` = :p13"),
             {nullableText(row.symbol), nullableText(row.opis), row.dok_typ, nullableText(row.prefix),
              row.numer, row.size, nullableText(row.sufix), row.reset_month ? 1 : 0, row.reset_year ? 1 : 0,
              nullableInt(row.last_month), nullableInt(row.last_year), nullableInt(row.last_month_num),
              row.num_id});
}

void TNumbering::Remove(int numId)
{
    ExecBound(m_db, QStringLiteral("DELETE FROM `numer` WHERE `num_id` = :p1"), {numId});
}

// The row must already have its key: the update is addressed by it, and a type-0 name contains it,
// as in "Użytkownika [12]". For other types the description is replaced along with the name; for
// type 0 it is written back unchanged.
void TNumbering::AutoUpdateEmptySymbolInTableRowNumer(QSqlDatabase& db, TNumerRow& row)
{
    if (!row.symbol.isEmpty())
        return;
    if (row.dok_typ != 0) {
        row.symbol = AutoNumerSymbol(row.dok_typ);
        row.opis = QStringLiteral("Automatycznie utworzona numeracja");
    } else {
        row.symbol = QStringLiteral("Użytkownika [%1]").arg(row.num_id);
    }
    ExecBound(db, QStringLiteral("UPDATE `numer` SET `symbol` = :p1, `opis` = :p2 WHERE `num_id` = :p3"),
             {row.symbol, nullableText(row.opis), row.num_id});
}

void TNumbering::AutoUpdateEmptySymbolsInTableNumer(QSqlDatabase& db)
{
    // All rows are read and the query is closed before the transaction opens, so no cursor is
    // still reading the table while it is updated.
    std::vector<TNumerRow> rows;
    {
        QSqlQuery q = ExecBound(
            db, QStringLiteral("SELECT %1 FROM `numer` ORDER BY `dok_typ`, `num_id`").arg(kColumns), {});
        while (q.next())
            rows.push_back(readRow(q));
    }
    TDbTransaction tr(db, true);
    for (TNumerRow& r : rows)
        AutoUpdateEmptySymbolInTableRowNumer(db, r);
    tr.Commit();
}

void TNumbering::InstallUpgradeHook()
{
    TAppDataUpdater::SetEmptyNumerSymbolFiller(
        [](QSqlDatabase& db) { TNumbering::AutoUpdateEmptySymbolsInTableNumer(db); });
}

// Compares the whole text, so typed and generated numbers are found alike. The answer reserves
// nothing.
bool TNumbering::NumberExists(QSqlDatabase& db, const QString& numer, int dokTyp)
{
    QSqlQuery q = ExecBound(
        db, QStringLiteral("SELECT `dok_id` FROM `dokument` WHERE `numer` = :p1 AND `dok_typ` = :p2 LIMIT 1"),
        {numer, dokTyp});
    return q.next();
}

// --- hand-typed numbers ---

bool ManualNumberAsText(const TDokument& dok)
{
    // SetManualNumberText zeroes both parts, which brings a document here as text, while
    // SetManualNumberParts keeps both at 1 or more. A provisional counter of -1 also counts as
    // text.
    return dok.Num_num < 1 || dok.Num_size < 1;
}

void SetManualNumberText(TDokument& dok, const QString& text)
{
    dok.ManualNum = true;
    dok.Num_size = 0;
    dok.Num_num = 0;
    // The -1 detaches the document from its scheme and makes NumberBox select the hand-typed item.
    dok.NumerId = -1;
    dok.SetNumer(text);
    dok.SetNeedRefresh(true);
}

QString ManualNumberPreview(const TDokument& dok, int counter, int size, const QString& prefix,
                            const QString& sufix)
{
    // Out-of-range input is pulled to the nearest limit and not refused: counter 0 with width 12
    // is shown as 0000000001.
    return FormatNumer(std::clamp(counter, 1, 1000000000), std::clamp(size, 1, 10), prefix, sufix,
                       effective(dok.IssueDate()));
}

void SetManualNumberParts(TDokument& dok, int counter, int size, const QString& prefix, const QString& sufix)
{
    const QString text = ManualNumberPreview(dok, counter, size, prefix, sufix);
    // The limits must match those in ManualNumberPreview, or the stored parts would no longer
    // produce the stored text.
    dok.Num_num = std::clamp(counter, 1, 1000000000);
    dok.Num_size = std::clamp(size, 1, 10);
    dok.Num_prefix = prefix;
    dok.Num_sufix = sufix;
    dok.ManualNum = true;
    dok.NumerId = -1;
    dok.SetNumer(text);
    dok.SetNeedRefresh(true);
}

// --- warehouse counters ---

QString StoreDocTypeCode(int stordocType)
{
    // Types are numbered from 1, so type 1 is codes[0]. A new code needs the upper bound below
    // raised as well.
    static const char* const codes[] = {"PZ", "WZ", "PW", "RW", "ZW", "BO", "BZ", "MMp", "MMr"};
    if (stordocType < 1 || stordocType > 9)
        return QString();
    return QString::fromLatin1(codes[stordocType - 1]);
}

QString StoreDocNumberText(int num, int stordocType, const QString& storSymbol, const QDate& d)
{
    if (num < 1)
        return QString();
    // The month is only printed: the counter row is kept per year, so numbering runs on from
    // January to December.
    return FormatNumer(num, 4, StoreDocTypeCode(stordocType) + QLatin1Char('/'),
                       QLatin1Char('/') + storSymbol + QStringLiteral("/%m/%R"), d);
}

namespace {

// The rok_mies column holds the year alone here, 2024 and not 202402. Without the lock the
// returned counter is only a forecast, as another workstation may use it first.
TStoreDocNum readOrCreateStoreDocNum(QSqlDatabase& db, int storId, int stordocType, const QDate& date,
                                     bool lock)
{
    const int year = effective(date).year();
    const TDbDialect dialect(db);
    // Changes nothing, but as a write it takes SQLite's write lock before the counter is read.
    if (lock && dialect.IsSqlite())
        ExecBound(db, QStringLiteral("UPDATE `storedocnum` SET `num` = `num` WHERE `num_id` = :p1"), {-1});
    // Should several rows exist for one key, the lowest num_id is chosen, so repeated reads settle
    // on the same row.
    QString sql = QStringLiteral("SELECT `num_id`, `num` FROM `storedocnum` WHERE `stor_id` = :p1 AND "
                                 "`stordoc_type` = :p2 AND `rok_mies` = :p3 ORDER BY `num_id` LIMIT 1");
    if (lock)
        sql += dialect.ForUpdate();
    QSqlQuery q = ExecBound(db, sql, {storId, stordocType, year});
    if (q.next())
        return {q.value(0).toInt(), q.value(1).toInt()};
    QSqlQuery ins =
        ExecBound(db,
                 QStringLiteral("INSERT INTO `storedocnum` (`stor_id`, `stordoc_type`, `rok_mies`, `num`) "
                                "VALUES (:p1, :p2, :p3, :p4)"),
                 {storId, stordocType, year, 1});
    return {ins.lastInsertId().toInt(), 1};
}

} // namespace

// The commit keeps a newly created row even if the document is never stored. On failure the
// default result has num 0, for which StoreDocNumberText gives an empty text.
TStoreDocNum PrepareStoreDocNum(QSqlDatabase& db, int storId, int stordocType, const QDate& d)
{
    try {
        TDbTransaction tr(db, true);
        const TStoreDocNum n = readOrCreateStoreDocNum(db, storId, stordocType, d, false);
        tr.Commit();
        return n;
    } catch (const KvError&) {
        return {};
    }
}

// The lock has to last until AdvanceStoreDocNum has written the next value, hence the demand for a
// transaction already opened by the caller.
TStoreDocNum LockStoreDocNum(QSqlDatabase& db, int storId, int stordocType, const QDate& d)
{
    requireTransaction(db);
    return readOrCreateStoreDocNum(db, storId, stordocType, d, true);
}

// Stores the value without comparing it to the present one, so it belongs in the transaction in
// which LockStoreDocNum read the counter.
void AdvanceStoreDocNum(QSqlDatabase& db, int numId, int next)
{
    ExecBound(db, QStringLiteral("update storedocnum set num=:p1 where num_id=:p2"), {next, numId});
}
