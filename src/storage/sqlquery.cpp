/*
 * Runs SQL for the storage code and turns driver failures into KvError. ExecBound and ExecSql
 * return a fresh query for the caller to read, while TCachedQuery borrows a prepared statement
 * from a cache hung on the connection's driver and keyed by the SQL text. It marks the statement
 * busy for its own lifetime and finishes it in the destructor. The cache remembers the native
 * handle it was filled under and is emptied when that differs. The other functions even out how
 * SQLite and a server return booleans, date-times and generated keys.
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

namespace {

[[noreturn]] void failWith(const QSqlError& error, const QString& sql, const QString& failure)
{
    const QString driver = error.text();
    if (failure.isEmpty())
        throw KvError(QStringLiteral("Błąd bazy danych: ") + driver, sql);
    // Only a message with the marker goes through arg(), which warns when there is nothing to
    // replace. The driver's text reaches the detail in both cases.
    const QString message = failure.contains(QLatin1String("%1")) ? failure.arg(driver) : failure;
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
    explicit TStatementCache(QSqlDriver* driver) : QObject(driver) {}
    std::unordered_map<QString, std::shared_ptr<TCachedQuery::Entry>> entries;
    const void* handle = nullptr;
};

// The dynamic property stores a plain pointer; ownership lies in the parent link to the driver.
const char kCacheProperty[] = "kvStatementCache";

// The native handle identifies one opening of the connection.
const void* nativeHandle(const QSqlDriver* driver)
{
    // The variant holds a pointer whose type depends on the driver, so it is read as an untyped
    // one. It serves only for comparison and is not dereferenced.
    const QVariant h = driver->handle();
    return h.isValid() ? *static_cast<void* const*>(h.constData()) : nullptr;
}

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

bool bindAndRun(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    return q.exec();
}

std::unique_ptr<QSqlQuery> prepared(QSqlDatabase& db, const QString& sql, const QString& failure)
{
    auto q = std::make_unique<QSqlQuery>(db);
    // Has to be set before prepare(). The rows can then be read only once, from first to last.
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        fail(*q, sql, failure);
    return q;
}

} // namespace

// Shared by the cache and the TCachedQuery using it, so clearing the map leaves a statement in use
// alive until its handle goes.
struct TCachedQuery::Entry {
    std::unique_ptr<QSqlQuery> query;
    bool busy = false;
};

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
        std::shared_ptr<Entry>& entry = cache->entries[sql];
        if (!entry)
            entry = std::make_shared<Entry>();
        // A busy entry is left alone, since running it again would reset the rows its holder is
        // still reading. A nested use of the same text therefore falls through to `m_own`.
        if (!entry->busy) {
            kept = entry->query != nullptr;
            // Preparing comes before the entry is marked busy, so a throw here leaves it idle and
            // empty and the next use tries again.
            if (!kept)
                entry->query = prepared(db, sql, failure);
            m_entry = entry;
            m_query = entry->query.get();
            m_entry->busy = true;
        }
    }
    if (!m_query) {
        m_own = std::move(*prepared(db, sql, failure));
        m_query = &m_own;
    }
    bool ok = bindAndRun(*m_query, values);
    // A statement prepared in this very call cannot be stale, so its failure is reported at once;
    // only a kept one gets a second run.
    if (!ok && kept) {
        // A kept statement may have been released by a close and open the handle did not show
        // (the new connection at the old address): prepared again, it runs once more. A statement
        // that failed changed nothing, so running it again is safe.
        m_entry->query.reset();
        try {
            m_entry->query = prepared(db, sql, failure);
        } catch (...) {
            m_entry->busy = false;
            throw;
        }
        // The reset above destroyed the query that `m_query` pointed to, so the pointer has to
        // follow the new one.
        m_query = m_entry->query.get();
        ok = bindAndRun(*m_query, values);
    }
    // The destructor does not run when a constructor throws, so the statement is finished and the
    // entry released here; otherwise the entry would stay busy for good.
    if (!ok) {
        const QSqlError error = m_query->lastError();
        m_query->finish();
        if (m_entry)
            m_entry->busy = false;
        failWith(error, sql, failure);
    }
}

TCachedQuery::~TCachedQuery()
{
    // finish() ends the read but keeps the statement prepared for the next use.
    m_query->finish();
    if (m_entry)
        m_entry->busy = false;
}

void DropCachedStatements(const QSqlDatabase& db)
{
    if (TStatementCache* cache = cacheOf(db, false))
        cache->entries.clear();
}

QSqlQuery ExecBound(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& failure)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        fail(q, sql, failure);
    // Values go by position and placeholder names are not consulted: the first value belongs to
    // the first placeholder, whatever it is called.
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
        // " TRUE " and "2" give true; "0" and words that are not numbers give false, because
        // toInt() returns 0 for them.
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
    // The question is about the connection's latest insert, so no other insert may run on it in
    // between. The prefix test also covers driver names that extend QSQLITE.
    const bool sqlite = db.driverName().startsWith(QLatin1String("QSQLITE"));
    QSqlQuery last = ExecSql(db, sqlite ? QStringLiteral("SELECT last_insert_rowid()") : QStringLiteral("SELECT LAST_INSERT_ID()"));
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
    // Stored text of the form yyyy-MM-dd HH:mm:ss gets the T that ISO format puts between date and
    // time.
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}
