/*
 * Nests transaction guards by counting them per connection name: the guard that finds the count at
 * zero begins the transaction, and it alone passes the commit or rollback on to the driver.
 * Counts, write-locked names and log callbacks sit in registries shared by the whole process
 * behind one mutex. That mutex is held only for the lookups and updates, not while SQL runs or a
 * callback is called.
 */
#include "storage/dbtransaction.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "document/kverror.h"
#include "storage/dbdialect.h"
#include "storage/sqlquery.h"

// Kept for the whole process: connections may be closed from static destructors at exit, after
// function-local registries would already be gone. Connections of other threads (a background
// check, several connections at once) use the same registries: every access holds the mutex.
namespace {
QMutex& Guard()
{
    static auto& mutex = *new QMutex;
    return mutex;
}
QHash<QString, int>& Depths()
{
    static auto& depths = *new QHash<QString, int>;
    return depths;
}
QHash<QString, std::function<void(const QString&)>>& Loggers()
{
    static auto& loggers = *new QHash<QString, std::function<void(const QString&)>>;
    return loggers;
}
QSet<QString>& WriteLocked()
{
    static auto& names = *new QSet<QString>;
    return names;
}
std::function<void(const QString&, const QString&)>& Monitor()
{
    static auto& monitor = *new std::function<void(const QString&, const QString&)>;
    return monitor;
}
void Log(const QString& conn, const char* what)
{
    // The callbacks are copied under the lock and called after it is released. QMutex is not
    // recursive, so a callback that asked Active() or set a logger would otherwise deadlock.
    std::function<void(const QString&, const QString&)> monitor;
    std::function<void(const QString&)> logger;
    {
        QMutexLocker lock(&Guard());
        monitor = Monitor();
        logger = Loggers().value(conn);
    }
    if (monitor)
        monitor(conn, QString::fromLatin1(what));
    if (logger)
        logger(QString::fromLatin1(what));
}
} // namespace

TDbTransaction::TDbTransaction(QSqlDatabase& db, bool forWriting) : m_db(db)
{
    const QString name = m_db.connectionName();
    int depth = 0;
    {
        QMutexLocker lock(&Guard());
        depth = Depths().value(name);
    }
    if (depth == 0) {
        Log(m_db.connectionName(), "Start transaction.");
        const QString begin = forWriting ? TDbDialect(m_db).BeginWrite() : QString();
        if (!begin.isEmpty()) {
            // The driver's commit and rollback are plain statements, so beginning by hand is safe.
            ExecSql(m_db, begin);
            QMutexLocker lock(&Guard());
            WriteLocked().insert(name);
        } else if (!m_db.transaction()) {
            throw KvError(DbErrorText(m_db.lastError()), m_db.lastError().text() + QStringLiteral("\nBEGIN"));
        }
        m_outer = true;
    }
    // The count goes up only once the transaction has begun. If the begin throws, the destructor
    // does not run, so nothing would lower a count raised earlier and later guards would join a
    // transaction that does not exist.
    QMutexLocker lock(&Guard());
    ++Depths()[name];
}

TDbTransaction::~TDbTransaction()
{
    if (!m_done)
        Rollback();
}

void TDbTransaction::Commit()
{
    if (m_done)
        return;
    // Set before anything can throw: when the commit fails, the destructor then skips Rollback()
    // and the count is not lowered twice.
    m_done = true;
    const QString name = m_db.connectionName();
    {
        QMutexLocker lock(&Guard());
        --Depths()[name];
        if (m_outer)
            WriteLocked().remove(name);
    }
    // An inner guard only lowers the count; its changes stay pending until the outermost guard
    // ends.
    if (!m_outer)
        return;
    Log(name, "Commit.");
    if (!m_db.commit()) {
        // The error is copied first because the rollback may replace the connection's last error.
        const QSqlError err = m_db.lastError();
        m_db.rollback();
        throw KvError(DbErrorText(err), err.text() + QStringLiteral("\nCOMMIT"));
    }
}

void TDbTransaction::Rollback()
{
    if (m_done)
        return;
    m_done = true;
    const QString name = m_db.connectionName();
    {
        QMutexLocker lock(&Guard());
        --Depths()[name];
        if (m_outer)
            WriteLocked().remove(name);
    }
    // Rolling back an inner guard undoes nothing by itself, so a failed step has to let its error
    // reach the outermost guard.
    if (!m_outer)
        return;
    Log(name, "Rollback.");
    m_db.rollback();
}

bool TDbTransaction::HoldsWriteLock(const QString& connectionName)
{
    QMutexLocker lock(&Guard());
    return WriteLocked().contains(connectionName);
}

bool TDbTransaction::Active(const QString& connectionName)
{
    QMutexLocker lock(&Guard());
    return Depths().value(connectionName) > 0;
}

void TDbTransaction::SetLogger(const QString& connectionName, std::function<void(const QString&)> logger)
{
    QMutexLocker lock(&Guard());
    if (logger)
        Loggers()[connectionName] = std::move(logger);
    else
        Loggers().remove(connectionName);
}

void TDbTransaction::SetLogger(std::function<void(const QString&, const QString&)> monitor)
{
    QMutexLocker lock(&Guard());
    Monitor() = std::move(monitor);
}
