#pragma once

#include <QString>

class QSqlDatabase;

// The SQL dialect of a connection: SQLite for the local file, MySQL for MySQL and MariaDB
// servers. Every statement whose text differs between the two asks this class for its form;
// the rest of the code writes one text for both (backquoted names, LIMIT ? OFFSET ?).
class TDbDialect {
public:
    enum class Kind { SQLite, MySQL };
    using enum Kind;

    // Implicit, so that TDbDialect::SQLite stands for the dialect itself.
    constexpr TDbDialect(Kind kind) : m_kind(kind) {}
    // The dialect of the connection's driver (QSQLITE: SQLite, any other: a server).
    explicit TDbDialect(const QSqlDatabase& db);

    constexpr Kind kind() const { return m_kind; }
    constexpr bool IsSqlite() const { return m_kind == SQLite; }
    friend constexpr bool operator==(TDbDialect, TDbDialect) = default;

    // The base id of the connection definitions' drivers: "SQLite" or "MySQL".
    const char* BaseId() const;

    // The statement that begins a write transaction, or empty where the driver's own begin
    // serves. SQLite takes the file's write lock at once, so that two writers never both read
    // and then wait on each other to write.
    QString BeginWrite() const;
    // Appended to a SELECT inside a write transaction to lock the rows it reads until the end
    // of the transaction and read their latest state; empty on SQLite, whose write lock
    // already holds the whole file.
    QString ForUpdate() const;

    // A condition true where `column` holds the bound value anywhere, regardless of letter case
    // (Polish letters too); the value bound is ContainsValue(text), every character literal.
    // SQLite compares through kv_contains (no upper() and LIKE per row); a server folds both
    // sides with its UPPER against a pattern escaped with '!' (a backslash would need doubling
    // in a server's string literal).
    QString ContainsCondition(const QString& column) const;
    QString ContainsValue(const QString& text) const;

    // The key of the row the connection inserted last.
    QString LastInsertIdSql() const;
    // Put before a SELECT to have the query plan instead of the rows.
    QString ExplainPrefix() const;
    // The names of the tables of the connection's database, one a row.
    QString TablesSql() const;
    // One row when `table` has the index whose name is bound; `table` comes from the code's own
    // lists, never from outside.
    QString IndexExistsSql(const QString& table) const;

    // The definition of an integer key column that numbers new rows itself.
    QString AutoIncrementKey(const QString& column) const;
    // What follows the closing parenthesis of CREATE TABLE.
    QString TableOptions() const;
    // Drops the index `name` of `table`; both names from the code's own lists.
    QString DropIndex(const QString& name, const QString& table) const;
    // Switches the checking of references on or off for the connection.
    QString ForeignKeyChecks(bool on) const;
    // Savepoint statements may go through a prepared statement; the server's prepared-statement
    // protocol refuses them, so there they run as plain text.
    bool PreparesSavepoints() const { return IsSqlite(); }

private:
    Kind m_kind;
};

inline const char* DialectBaseId(TDbDialect d) { return d.BaseId(); }
// Throws KvError for an unknown base id.
TDbDialect DialectFromBaseId(const QString& baseId);
