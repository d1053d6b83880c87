#pragma once

#include <QSqlQuery>
#include <QVariantList>

class QSqlDatabase;

// Prepares `sql`, binds `values` by position and runs it. A failure raises KvError with
// "Błąd bazy danych: " and the driver's text, the statement as detail.
QSqlQuery ExecBound(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// A BOOL column: 0/1, or the words older databases hold ("true", a number as text).
bool SqlBool(const QVariant& v);
