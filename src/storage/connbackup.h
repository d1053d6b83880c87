#pragma once

#include <functional>

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Copies of a database taken before its structure changes.

// An online copy of the open SQLite database into "kopie_zap" beside `dbFile`, named by today's
// date ("2024-05-03_kalvero2.sqlite", then "2024-05-03_1_kalvero2.sqlite"). Returns the file.
// Throws KvError.
QString BackupSqliteDatabase(QSqlDatabase& db, const QString& dbFile, const std::function<void(const QString&)>& log);

// The name the next SQLite backup of `dbFile` gets on `date`.
QString NextSqliteBackupName(const QString& dbFile, const QDate& date);

// An SQL dump of the open server database into `folder`, named by today's date, the server
// and the database ("2024-05-03_localhost-kalvero2db.sql"). Returns the file. Throws KvError.
QString DumpServerDatabase(QSqlDatabase& db, const QString& folder, const QString& server, const QString& database,
                           const std::function<void(const QString&)>& log);

// Writes the dump of the open server database to `fileName` (UTF-8, CR LF after statements).
void ExportServerDump(QSqlDatabase& db, const QString& fileName, const std::function<void(const QString&)>& log);
