/*
 * Supplies the SQL wording that differs between SQLite and MySQL, so that callers need not test
 * the engine themselves. An object holds just the engine kind, and its methods return text without
 * running anything. Where one engine needs no such clause the text is empty.
 */
#include "storage/dbdialect.h"

#include <QSqlDatabase>

#include "document/kverror.h"

TDbDialect::TDbDialect(const QSqlDatabase& db)
    : m_kind(db.driverName().startsWith(QLatin1String("QSQLITE")) ? SQLite : MySQL)
{
}

const char* TDbDialect::BaseId() const
{
    return IsSqlite() ? "SQLite" : "MySQL";
}

// Reads back what BaseId writes, ignoring case. Unlike the constructor it has no fallback: an
// unknown name throws.
TDbDialect DialectFromBaseId(const QString& baseId)
{
    if (baseId.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return TDbDialect::SQLite;
    if (baseId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0)
        return TDbDialect::MySQL;
    throw KvError(QStringLiteral("Nieobsługiwany rodzaj bazy danych: %1").arg(baseId));
}

QString TDbDialect::BeginWrite() const
{
    // IMMEDIATE takes SQLite's write lock at once, not at the first write, where a transaction
    // that has already read could be turned away as busy.
    return IsSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QString();
}

QString TDbDialect::ForUpdate() const
{
    return IsSqlite() ? QString() : QStringLiteral(" FOR UPDATE");
}

// Goes with ContainsValue, which prepares the bound value for this condition. kv_contains is not
// built into SQLite and must be registered on the connection.
QString TDbDialect::ContainsCondition(const QString& column) const
{
    return (IsSqlite() ? QStringLiteral("kv_contains(%1, ?)") : QStringLiteral("UPPER(%1) LIKE UPPER(?) ESCAPE '!'"))
        .arg(column);
}

QString TDbDialect::ContainsValue(const QString& text) const
{
    if (IsSqlite())
        return text;
    QString pattern;
    pattern.reserve(text.size() + 4);
    pattern += QLatin1Char('%');
    for (const QChar c : text) {
        // Escapes LIKE's wildcards and the escape sign itself, so they match literally: "5%_a!"
        // becomes "%5!%!_a!!%". Empty text gives "%%", which matches any value but NULL.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            pattern += QLatin1Char('!');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

QString TDbDialect::LastInsertIdSql() const
{
    // Both functions answer for the current connection, so the query must run on the one that did
    // the INSERT.
    return IsSqlite() ? QStringLiteral("SELECT last_insert_rowid()") : QStringLiteral("SELECT LAST_INSERT_ID()");
}

QString TDbDialect::ExplainPrefix() const
{
    return IsSqlite() ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ");
}

QString TDbDialect::TablesSql() const
{
    return IsSqlite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")
                      : QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
}

QString TDbDialect::IndexExistsSql(const QString& table) const
{
    // The index name is left to be bound, while the table name goes into the text. MySQL returns a
    // row per indexed column, so test for presence, not for exactly one row.
    return (IsSqlite() ? QStringLiteral("SELECT `name` FROM `sqlite_master` WHERE `type` = 'index' AND "
                                        "`tbl_name` = '%1' AND `name` = ?")
                       : QStringLiteral("SELECT `INDEX_NAME` FROM `information_schema`.`STATISTICS` WHERE "
                                        "`TABLE_SCHEMA` = DATABASE() AND `TABLE_NAME` = '%1' AND `INDEX_NAME` = ?"))
        .arg(table);
}

QString TDbDialect::AutoIncrementKey(const QString& column) const
{
    // SQLite's form declares the primary key itself. MySQL's does not, and MySQL demands a key on
    // such a column, so the table definition has to add one.
    return (IsSqlite() ? QStringLiteral("`%1` INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")
                       : QStringLiteral("`%1` INTEGER NOT NULL AUTO_INCREMENT"))
        .arg(column);
}

QString TDbDialect::TableOptions() const
{
    return IsSqlite() ? QString() : QStringLiteral(" DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci");
}

QString TDbDialect::DropIndex(const QString& name, const QString& table) const
{
    // MySQL index names are unique only within a table, so it needs the table too; SQLite's are
    // unique in the whole database.
    return IsSqlite() ? QStringLiteral("DROP INDEX %1").arg(name) : QStringLiteral("DROP INDEX %1 ON %2").arg(name, table);
}

QString TDbDialect::ForeignKeyChecks(bool on) const
{
    if (IsSqlite())
        return on ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF");
    return on ? QStringLiteral("SET FOREIGN_KEY_CHECKS = 1") : QStringLiteral("SET FOREIGN_KEY_CHECKS = 0");
}
