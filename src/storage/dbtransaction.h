#pragma once

#include <functional>

#include <QSqlDatabase>
#include <QString>

// A database transaction that rolls back unless committed. Guards on a connection that is
// already inside a transaction of another guard join that transaction: only the outermost
// guard begins, commits or rolls back, so a step may call code that opens its own guard.
class TDbTransaction {
public:
    // `forWriting`: the transaction will write, so on SQLite the outermost guard takes the file's
    // write lock as it begins (BEGIN IMMEDIATE) and every read inside it is current.
    explicit TDbTransaction(QSqlDatabase& db, bool forWriting = false);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;

    // Throws KvError when the commit fails (the transaction is then rolled back).
    void Commit();
    void Rollback();
    bool IsOuter() const { return m_outer; }

    // Whether a guard holds a transaction open on the connection of that name.
    static bool Active(const QString& connectionName);
    // Whether the outermost guard on that connection began with the SQLite write lock.
    static bool HoldsWriteLock(const QString& connectionName);
    // Transactions of the connection of that name are reported to `logger` with "Start
    // transaction.", "Commit." or "Rollback."; an empty logger removes it.
    static void SetLogger(const QString& connectionName, std::function<void(const QString& what)> logger);
    // A monitor of every connection's transactions (connection name and the same texts); an
    // empty monitor removes it.
    static void SetLogger(std::function<void(const QString& connection, const QString& what)> monitor);

private:
    QSqlDatabase m_db;
    bool m_outer = false;
    bool m_done = false;
};
