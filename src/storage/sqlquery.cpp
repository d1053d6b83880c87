/*
 * Runs SQL on a Qt connection and turns driver failures into KvError with a Polish message.
 * ExecBound and ExecSql make a new query for each call, while TCachedQuery borrows a prepared one
 * from a cache that hangs on the connection's driver. Failures in all three end in failWith, which
 * takes the readable cause from DbErrorReason. The remaining helpers convert values to and from
 * column form and build conditions whose placeholders are bound by position, so the order of
 * values must follow the order of placeholders.
 */
#include "storage/sqlquery.h"

#include <memory>
#include <unordered_map>

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include "document/kverror.h"
#include "document/money.h"
#include "storage/dbdialect.h"

namespace {

// The message is `failure` when given, with the reason, or else the driver's text, in place of
// "%1". The reason is appended only if the message lacks it, so a "%1" template on a locked
// database states it once.
[[noreturn]] void failWith(const QSqlError& error, const QString& sql, const QString& failure)
{
    const QString driver = error.text();
    const QString reason = DbErrorReason(error);
    if (failure.isEmpty())
        throw KvError(QStringLiteral("Błąd bazy danych: ") + (reason.isEmpty() ? driver : reason),
                      driver + QLatin1Char('\n') + sql);
    QString message = failure.contains(QLatin1String("%1")) ? failure.arg(reason.isEmpty() ? driver : reason) : failure;
    if (!reason.isEmpty() && !message.contains(reason))
        message += QLatin1Char(' ') + reason;
    throw KvError(message, driver + QLatin1Char('\n') + sql);
}

[[noreturn]] void fail(const QSqlQuery& q, const QString& sql, const QString& failure)
{
    failWith(q.lastError(), sql, failure);
}

// The prepared statements of one connection, a child of its driver so that they go with it
// (after the driver has closed the connection and released its statements).
class TStatementCache : public QObject {
public:
    // Parenting to the driver gives the driver ownership, so nothing here deletes the cache.
    explicit TStatementCache(QSqlDriver* driver) : QObject(driver) {}
    std::unordered_map<QString, std::shared_ptr<TCachedQuery::Entry>> entries;
    // Native handle of the opening the entries were prepared on. It starts null, so the first use
    // normally finds a difference and clears a map that is still empty.
    const void* handle = nullptr;
};

const char kCacheProperty[] = "kvStatementCache";

// The native handle identifies one opening of the connection.
const void* nativeHandle(const QSqlDriver* driver)
{
    // The variant holds a pointer, so constData() is the address of that pointer and is read
    // through one more indirection.
    const QVariant h = driver->handle();
    return h.isValid() ? *static_cast<void* const*>(h.constData()) : nullptr;
}

// Without `create` this only looks and may return null. The static_cast is sound because the
// property is set nowhere else here, and always to a TStatementCache; anything else stored under
// that name would break it.
TStatementCache* cacheOf(const QSqlDatabase& db, bool create)
{
    QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    auto* cache = static_cast<TStatementCache*>(driver->property(kCacheProperty).value<QObject*>());
    if (!cache && create) {
        cache = new TStatementCache(driver);
        driver->setProperty(kCacheProperty, QVariant::fromValue(static_cast<QObject*>(cache)));
    }
    return cache;
}

// Positions count from zero in the order the placeholders stand in the text, even when they are
// named (:p1, :p2).
bool bindAndRun(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    return q.exec();
}

std::unique_ptr<QSqlQuery> prepared(QSqlDatabase& db, const QString& sql, const QString& failure)
{
    auto q = std::make_unique<QSqlQuery>(db);
    // Set before the query runs, so the driver need not keep rows already passed. Readers of a
    // cached statement may therefore step with next() but not go back.
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        fail(*q, sql, failure);
    return q;
}

} // namespace

// Texts are tried before codes because the code ranges belong to different databases, while the
// wording is distinctive. A lost connection is recognised by code alone. An empty result means the
// condition is not a known one, and callers then fall back to the driver's text.
QString DbErrorReason(const QSqlError& error)
{
    enum Kind { None, ReadOnly, Busy, Full, Damaged, Constraint, Lost };
    bool numeric = false;
    // An error code that is empty or not a number leaves `numeric` false, and the code tables are
    // skipped.
    const int code = error.nativeErrorCode().toInt(&numeric);
    const QString text = (error.databaseText() + QLatin1Char(' ') + error.driverText()).toLower();
    Kind kind = None;
    // The texts of both drivers first, then their codes.
    if (text.contains(QLatin1String("readonly database")) || text.contains(QLatin1String("read-only")) ||
        text.contains(QLatin1String("read only")))
        kind = ReadOnly;
    else if (text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("database table is locked")) ||
             text.contains(QLatin1String("database is busy")))
        kind = Busy;
    else if (text.contains(QLatin1String("database or disk is full")) || text.contains(QLatin1String("disk full")))
        kind = Full;
    else if (text.contains(QLatin1String("malformed")) || text.contains(QLatin1String("file is not a database")) ||
             text.contains(QLatin1String("is marked as crashed")))
        kind = Damaged;
    else if (text.contains(QLatin1String("constraint failed")) || text.contains(QLatin1String("duplicate entry")) ||
             text.contains(QLatin1String("foreign key constraint")))
        kind = Constraint;
    else if (numeric) {
        switch (code) {
        // MariaDB/MySQL server and client codes.
        case 1290: case 1792: case 1036: kind = ReadOnly; break;
        case 1205: case 1213: case 1099: kind = Busy; break;
        case 1021: case 1114: kind = Full; break;
        case 126: case 127: case 145: case 1034: case 1194: case 1195: kind = Damaged; break;
        case 1062: case 1451: case 1452: case 1048: case 1216: case 1217: case 4025: kind = Constraint; break;
        case 2006: case 2013: case 2055: kind = Lost; break;
        default:
            // SQLite's primary result codes (the driver does not ask for extended ones).
            switch (code < 256 ? code : 0) {
            case 8: kind = ReadOnly; break;            // SQLITE_READONLY
            case 5: case 6: kind = Busy; break;        // SQLITE_BUSY, SQLITE_LOCKED
            case 13: kind = Full; break;               // SQLITE_FULL
            case 11: case 26: kind = Damaged; break;   // SQLITE_CORRUPT, SQLITE_NOTADB
            case 19: kind = Constraint; break;         // SQLITE_CONSTRAINT
            default: break;
            }
        }
    }
    switch (kind) {
    case ReadOnly:
        return QStringLiteral("Baza danych jest tylko do odczytu: brak prawa zapisu do pliku bazy lub jego folderu albo "
                              "serwer przyjmuje tylko odczyt.");
    case Busy:
        return QStringLiteral("Baza danych jest zajęta przez inne stanowisko lub program i nie zwolniła się w porę. "
                              "Spróbuj ponownie za chwilę.");
    case Full:
        return QStringLiteral("Brak miejsca na dysku z bazą danych.");
    case Damaged:
        return QStringLiteral("Plik bazy danych jest uszkodzony. Odtwórz bazę z kopii zapasowej lub sprawdź ją "
                              "poleceniem naprawy bazy.");
    case Constraint:
        return QStringLiteral("Zapis naruszyłby reguły bazy danych (np. powtórzona wartość, która musi być "
                              "niepowtarzalna, albo odwołanie do nieistniejącego wiersza).");
    case Lost:
        return QStringLiteral("Połączenie z serwerem bazy danych zostało zerwane.");
    case None:
        break;
    }
    return {};
}

QString DbErrorText(const QSqlError& error)
{
    const QString reason = DbErrorReason(error);
    return reason.isEmpty() ? error.text() : reason;
}

// Shared by the cache and the handle using it, so clearing the cache while a handle lives does not
// destroy the statement under it. `busy` is true for as long as a handle holds the entry.
struct TCachedQuery::Entry {
    std::unique_ptr<QSqlQuery> query;
    bool busy = false;
};

// Takes the kept statement for this exact text if it is free, prepares one into the cache if there
// is none, or uses m_own when the entry is busy or there is no cache. The statement has already
// run when the constructor returns, so the caller goes straight to reading rows.
TCachedQuery::TCachedQuery(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& failure)
{
    TStatementCache* cache = db.isOpen() ? cacheOf(db, true) : nullptr;
    bool kept = false; // prepared by an earlier use
    if (cache) {
        const void* handle = nativeHandle(db.driver());
        if (handle != cache->handle) {
            // Opened again since: the kept statements belong to the old opening.
            cache->entries.clear();
            cache->handle = handle;
        }
        // The entry enters the map before its statement is prepared. If preparing throws, it stays
        // with a null query and not busy, and the next use prepares it again.
        std::shared_ptr<Entry>& entry = cache->entries[sql];
        if (!entry)
            entry = std::make_shared<Entry>();
        if (!entry->busy) {
            kept = entry->query != nullptr;
            if (!kept)
                entry->query = prepared(db, sql, failure);
            m_entry = entry;
            m_query = entry->query.get();
            m_entry->busy = true;
        }
    }
    if (!m_query) {
        // m_query now points into this very object, one reason a handle must not be copied.
        m_own = std::move(*prepared(db, sql, failure));
        m_query = &m_own;
    }
    bool ok = bindAndRun(*m_query, values);
    // Only a statement prepared by an earlier use gets a second run; one prepared just now has
    // failed for a reason that preparing again would not cure.
    if (!ok && kept) {
        // A kept statement may have been released by a close and open the handle did not show
        // (the new connection at the old address): prepared again, it runs once more. A statement
        // that failed changed nothing, so running it again is safe.
        m_entry->query.reset();
        // A constructor that throws never gets its destructor run, so the busy mark must be taken
        // off here, or the entry would stay unusable. Its query is null by now, so a later use
        // prepares afresh.
        try {
            m_entry->query = prepared(db, sql, failure);
        } catch (...) {
            m_entry->busy = false;
            throw;
        }
        m_query = m_entry->query.get();
        ok = bindAndRun(*m_query, values);
    }
    if (!ok) {
        // Copied before finish(), which can reset the query's error. The busy mark is again
        // released by hand, as no destructor will follow.
        const QSqlError error = m_query->lastError();
        m_query->finish();
        if (m_entry)
            m_entry->busy = false;
        failWith(error, sql, failure);
    }
}

TCachedQuery::~TCachedQuery()
{
    // finish() ends the read but keeps the statement prepared. It comes before the mark is
    // cleared, so the entry is offered again only when its statement is idle.
    m_query->finish();
    if (m_entry)
        m_entry->busy = false;
}

void DropCachedStatements(const QSqlDatabase& db)
{
    // Looks without creating, so a connection that never cached anything is not given a cache just
    // to empty it.
    if (TStatementCache* cache = cacheOf(db, false))
        cache->entries.clear();
}

// Bypasses the cache: the returned query owns its statement, which lives as long as the result
// does. Being without the forward-only mode, it can also be navigated backwards.
QSqlQuery ExecBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& failure)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        fail(q, sql, failure);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        fail(q, sql, failure);
    return q;
}

QSqlQuery ExecSql(QSqlDatabase& db, const QString& sql, const QString& failure)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q, sql, failure);
    return q;
}

bool SqlBool(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Text other than "true" counts by its number: "1" is true, while "0" and a word such as
        // "yes" are false because toInt() gives 0.
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s.toInt() != 0;
    }
    return v.toInt() != 0;
}

int InsertedId(QSqlDatabase& db, const QSqlQuery& insert)
{
    const QVariant v = insert.lastInsertId();
    if (v.isValid() && v.toInt() > 0)
        return v.toInt();
    // This asks about the connection's latest insert, so InsertedId must be called before another
    // INSERT runs on it.
    QSqlQuery last = ExecSql(db, TDbDialect(db).LastInsertIdSql());
    return last.next() && last.value(0).toInt() > 0 ? last.value(0).toInt() : -1;
}

QDateTime SqlDateTime(const QVariant& v)
{
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    // Stored text such as "2024-05-01 10:20:30" becomes "2024-05-01T10:20:30", the ISO form. Text
    // that cannot be read gives an invalid date-time, just as null does, not an exception.
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}

// Conditions and values are appended in the same column order, one value per condition. As binding
// is by position, whatever `values` already holds must belong to placeholders that stand earlier
// in the statement.
QStringList ContainsConditions(const QSqlDatabase& db, std::initializer_list<const char*> columns, const QString& text,
                               QVariantList& values)
{
    const TDbDialect dialect(db);
    const QString pattern = dialect.ContainsValue(text);
    QStringList conditions;
    for (const char* c : columns) {
        conditions << dialect.ContainsCondition(QLatin1String(c));
        values << pattern;
    }
    return conditions;
}

// An amount for a NUMERIC(precision, decimals) column. A value with more integer digits than
// the column holds is refused here: SQLite would keep it as it is and a server would refuse or
// clip it, so the same document must fail the same way on both.
QVariant NumericValue(Money v, int precision, int decimals)
{
    const QString text = v.toString(decimals, QLatin1Char('.'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Counts the characters before the point, less a minus sign. For NUMERIC(10,2), "12345678.90"
    // has 8 and fits, while "-123456789.00" has its point at 10, leaving 9 digits, more than the 8
    // allowed. The count is made on the very text that is stored.
    const qsizetype digits = (point < 0 ? text.size() : point) - (text.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (digits > precision - decimals)
        throw KvError(QStringLiteral("Przekroczenie zakresu wartości kwoty. Kwota %1 jest zbyt duża, aby zapisać ją "
                                     "w bazie danych (najwyżej %2 cyfr przed przecinkiem).")
                          .arg(v.toString(2, QLatin1Char(',')))
                          .arg(precision - decimals),
                      QStringLiteral("NUMERIC(%1,%2): %3").arg(precision).arg(decimals).arg(text));
    return text;
}

QString EqualsIgnoringCase(const QSqlDatabase& db, const char* column)
{
    // The placeholder is "?", and Qt does not mix that form with named ones, so the whole
    // statement must use "?".
    return (TDbDialect(db).IsSqlite() ? QStringLiteral("%1 = ? COLLATE UTF16NoCase") : QStringLiteral("%1 = ?"))
        .arg(QLatin1String(column));
}
