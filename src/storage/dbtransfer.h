#pragma once

#include <functional>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "storage/dbprogress.h"
#include "storage/schema.h"

// Copies the whole content of one database into another of the program (either dialect): the
// target's tables are emptied and refilled with every row of the source, keys kept, in one
// transaction that is committed only when everything was copied, so the target holds either its
// previous content or the source's. The source is read in primary-key order inside one
// consistent snapshot. The settings table receives every setting of the source; names only the
// target has stay. Both databases must have the program's tables (opened through the module).
// Progress: kind pkDataMove, phases 2 to 5. Throws KvError (the target is then rolled back).
void CopyDatabaseContent(QSqlDatabase& source, TDbDialect sourceDialect, QSqlDatabase& target,
                         TDbDialect targetDialect, const TProgressEvent& progress,
                         const std::function<void(const QString&)>& log);

// The tables copied, in the order copied: the program's tables first, parents before the
// tables that refer to them, then any other table both databases hold, by name.
QStringList TransferTables(const QStringList& sourceTables, const QStringList& targetTables);

// The columns that order a table's rows: its primary key, or every column without one.
QStringList KeyColumns(QSqlDatabase& db, TDbDialect dialect, const QString& table);
