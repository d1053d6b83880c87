#pragma once

#include <initializer_list>
#include <memory>

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

class Money;
class QDateTime;
class QSqlDatabase;
class QSqlError;

// The Polish reason of a database error for the common conditions (read-only file or session,
// locked or busy database, full disk, damaged file, a broken constraint, a lost connection);
// empty for the others.
QString DbErrorReason(const QSqlError& error);
// The reason when there is one, else the driver's own text: what a user is shown.
QString DbErrorText(const QSqlError& error);

// The one way storage runs SQL. Prepares `sql`, binds `values` by position and runs it. A
// failure raises KvError with `failure` as the message (a "%1" in it takes the driver's text),
// followed by the Polish reason of a common condition, or "Błąd bazy danych: " and the reason
// (else the driver's text) when none is given; the detail holds the driver's text and the
// statement.
QSqlQuery ExecBound(QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                    const QString& failure = {});

// A statement without values run as it is (schema changes, PRAGMA, VACUUM: a server does not
// prepare every one of them); it fails as ExecBound does.
QSqlQuery ExecSql(QSqlDatabase& db, const QString& sql, const QString& failure = {});

// An amount for a NUMERIC(precision, decimals) column as text. A value with more integer digits
// than the column holds throws KvError: SQLite would keep it as it is and a server would refuse
// or clip it, so the same value must fail the same way on both.
QVariant NumericValue(Money v, int precision, int decimals);

// A BOOL column: 0/1, or the words older databases hold ("true", a number as text).
bool SqlBool(const QVariant& v);
// A DATETIME column: SQLite gives the stored text, a server a date-time; null or empty: invalid.
QDateTime SqlDateTime(const QVariant& v);
// The key the INSERT `insert` gave its row, asked of the database when the driver does not
// say; -1 when there is none.
int InsertedId(QSqlDatabase& db, const QSqlQuery& insert);

// A statement kept prepared on its connection and run again with new values: issuing runs the
// same few statements for every document, and preparing each anew costs more than running it.
// The cache belongs to the connection's driver and goes with it; a connection closed and opened
// again prepares afresh. While a handle lives its statement is busy: the same text asked for
// meanwhile gets a statement of its own. The handle ends the read when it goes, so a SQLite
// statement never holds the file's read lock past its use. Fails as ExecBound does.
class TCachedQuery {
public:
    TCachedQuery(QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                 const QString& failure = {});
    ~TCachedQuery();
    TCachedQuery(const TCachedQuery&) = delete;
    TCachedQuery& operator=(const TCachedQuery&) = delete;

    struct Entry;

    QSqlQuery& operator*() { return *m_query; }
    QSqlQuery* operator->() { return m_query; }

private:
    QSqlQuery* m_query = nullptr;
    QSqlQuery m_own;                // used when the cached statement is busy
    std::shared_ptr<Entry> m_entry; // the cache's entry in use
};

// Drops the statements kept for a connection (before it is closed).
void DropCachedStatements(const QSqlDatabase& db);

// One condition per column expression, true where that column holds `text` regardless of letter
// case (Polish letters too), every character literal; their bound values are appended to
// `values`. The forms are the dialect's (TDbDialect::ContainsCondition).
QStringList ContainsConditions(const QSqlDatabase& db, std::initializer_list<const char*> columns, const QString& text,
                               QVariantList& values);

// A condition true where `column` equals the bound value regardless of letter case, written so
// that an index of the column serves it: SQLite compares in UTF16NoCase (Polish letters too, as
// the program's own upper() does), a server in the column's case-insensitive collation.
QString EqualsIgnoringCase(const QSqlDatabase& db, const char* column);
