/*
 * Runs SQLite's integrity check, either directly on an open connection or in a worker thread with
 * a connection of its own. TBackgroundIntegrityCheck starts its thread in the constructor; run()
 * opens the file, publishes the SQLite handle under m_lock, calls IntegrityProblems and queues the
 * result to the object's thread. The destructor uses m_stop and the published handle to end the
 * check early, then waits for the thread.
 */
#include "storage/integritycheck.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include "document/kverror.h"
#include "storage/sqlitecollation.h"
#include "storage/sqlquery.h"

namespace {
std::atomic<bool> g_deferred{false};
}

void SetIntegrityCheckDeferred(bool deferred)
{
    g_deferred = deferred;
}

bool IntegrityCheckDeferred()
{
    return g_deferred;
}

QStringList IntegrityProblems(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        throw KvError(QStringLiteral("Sprawdzenie spójności bazy danych nie powiodło się: ") + DbErrorText(q.lastError()),
                      db.databaseName());
    QStringList messages;
    while (q.next())
        messages << q.value(0).toString();
    // next() returns false both at the end and on an error, so without this test an interrupted
    // check would pass for a finished one.
    if (q.lastError().isValid())
        throw KvError(QStringLiteral("Sprawdzenie spójności bazy danych nie powiodło się: ") + DbErrorText(q.lastError()),
                      db.databaseName());
    // A sound database gives the single row "ok"; otherwise the rows describe the problems.
    if (messages == QStringList{QStringLiteral("ok")})
        return {};
    return messages;
}

TBackgroundIntegrityCheck::TBackgroundIntegrityCheck(const QString& file,
                                                     std::function<void(const QStringList&)> done, QObject* parent)
    : QObject(parent), m_done(std::move(done))
{
    m_thread = QThread::create([this, file] { run(file); });
    m_thread->start(QThread::LowPriority);
}

TBackgroundIntegrityCheck::~TBackgroundIntegrityCheck()
{
    // Set before the lock is taken: if run() has not published its handle yet, it sees the flag
    // afterwards and skips the check.
    m_stop = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_handle)
            sqlite3_interrupt(m_handle);
    }
    // run() uses this object's members, so they must outlive the thread.
    m_thread->wait();
    delete m_thread;
}

bool TBackgroundIntegrityCheck::Running() const
{
    // Can turn false before `done` is called, as the result still waits in the event queue.
    return m_thread->isRunning();
}

void TBackgroundIntegrityCheck::run(const QString& file)
{
    QStringList problems;
    // Connection names are global to the program, so each check gets a unique one.
    const QString name = QStringLiteral("kv-integrity-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        try {
            if (!db.open())
                throw KvError(QStringLiteral("Nie można otworzyć bazy danych do sprawdzenia spójności: ") +
                              db.lastError().text());
            // The indexes are ordered by the program's collation: the check compares with it.
            RegisterNoCaseCollation(db);
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // The driver's QVariant holds a sqlite3*, and constData() points at that pointer,
                // hence the extra dereference.
                m_handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
            }
            if (!m_stop)
                problems = IntegrityProblems(db);
        } catch (const KvError& e) {
            problems = {e.message()};
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Cleared before close(), so the destructor cannot interrupt a closed connection.
            m_handle = nullptr;
        }
        db.close();
    }
    // Called after the block because db must be gone before its connection is removed.
    QSqlDatabase::removeDatabase(name);
    if (m_stop)
        return;
    QMetaObject::invokeMethod(
        this, [this, problems] {
            if (m_done)
                m_done(problems);
        },
        Qt::QueuedConnection);
}
