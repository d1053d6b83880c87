#pragma once

#include <QSqlQuery>
#include <QVariantList>

class QDateTime;
class QSqlDatabase;

// The one way storage runs SQL. Prepares `sql`, binds `values` by position and runs it. A
// failure raises KvError with `failure` as the message (a "%1" in it takes the driver's text),
// or "Błąd bazy danych: " and the driver's text when none is given; the detail holds the
// driver's text and the statement.
QSqlQuery ExecBound(QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                    const QString& failure = {});

// A statement without values run as it is (schema changes, PRAGMA, VACUUM: a server does not
// prepare every one of them); it fails as ExecBound does.
QSqlQuery ExecSql(QSqlDatabase& db, const QString& sql, const QString& failure = {});

// A BOOL column: 0/1, or the words older databases hold ("true", a number as text).
bool SqlBool(const QVariant& v);
// A DATETIME column: SQLite gives the stored text, a server a date-time; null or empty: invalid.
QDateTime SqlDateTime(const QVariant& v);
