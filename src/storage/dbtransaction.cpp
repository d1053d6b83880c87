#include "storage/dbtransaction.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "document/kverror.h"
#include "storage/sqlquery.h"

// Kept for the whole process: connections may be closed from static destructors at exit, after
// function-local registries would already be gone.
namespace {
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
    if (Monitor())
        Monitor()(conn, QString::fromLatin1(what));
    const auto it = Loggers().constFind(conn);
    if (it != Loggers().constEnd() && *it)
        (*it)(QString::fromLatin1(what));
}
} // namespace

TDbTransaction::TDbTransaction(QSqlDatabase& db, bool forWriting) : m_db(db)
{
    int& depth = Depths()[m_db.connectionName()];
    if (depth == 0) {
        Log(m_db.connectionName(), "Start transaction.");
        if (forWriting && m_db.driverName() == QLatin1String("QSQLITE")) {
            // The driver's commit and rollback are plain statements, so beginning by hand is safe.
            ExecSql(m_db, QStringLiteral("BEGIN IMMEDIATE"));
            WriteLocked().insert(m_db.connectionName());
        } else if (!m_db.transaction()) {
            throw KvError(DbErrorText(m_db.lastError()), m_db.lastError().text() + QStringLiteral("\nBEGIN"));
        }
        m_outer = true;
    }
    ++depth;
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
    m_done = true;
    const QString name = m_db.connectionName();
    --Depths()[name];
    if (!m_outer)
        return;
    Log(name, "Commit.");
    WriteLocked().remove(name);
    if (!m_db.commit()) {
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
    --Depths()[name];
    if (!m_outer)
        return;
    Log(name, "Rollback.");
    WriteLocked().remove(name);
    m_db.rollback();
}

bool TDbTransaction::HoldsWriteLock(const QString& connectionName)
{
    return WriteLocked().contains(connectionName);
}

bool TDbTransaction::Active(const QString& connectionName)
{
    return Depths().value(connectionName) > 0;
}

void TDbTransaction::SetLogger(const QString& connectionName, std::function<void(const QString&)> logger)
{
    if (logger)
        Loggers()[connectionName] = std::move(logger);
    else
        Loggers().remove(connectionName);
}

void TDbTransaction::SetLogger(std::function<void(const QString&, const QString&)> monitor)
{
    Monitor() = std::move(monitor);
}
