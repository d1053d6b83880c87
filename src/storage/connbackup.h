#pragma once

#include <functional>

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "storage/dbprogress.h"

// Backups of a database: an online copy of a SQLite file, an SQL dump of a server database.

// An online copy of the open SQLite database into "kopie_zap" beside `dbFile`, named by today's
// date ("2024-05-03_kalvero2.sqlite", then "2024-05-03_1_kalvero2.sqlite"). The copy is written
// under a temporary name and renamed when complete; its SHA-256 goes beside it
// (BackupChecksumFile of dbarchive.h). Returns the file. Throws KvError.
QString BackupSqliteDatabase(QSqlDatabase& db, const QString& dbFile, const std::function<void(const QString&)>& log,
                             const TProgressEvent& progress = {});

// The name the next SQLite backup of `dbFile` gets on `date`.
QString NextSqliteBackupName(const QString& dbFile, const QDate& date);

// An SQL dump of the open server database into `folder`, named by today's date, the server
// and the database ("2024-05-03_localhost-kalvero2db.sql"). `packed` writes it straight into the
// ZIP archive PackBackupFile would make of it ("2024-05-03_localhost-kalvero2db.zip" holding the
// ".sql" entry), compressed while the dump is read. Returns the file. Throws KvError.
QString DumpServerDatabase(QSqlDatabase& db, const QString& folder, const QString& server, const QString& database,
                           const std::function<void(const QString&)>& log, const TProgressEvent& progress = {},
                           bool packed = false);

// Writes the dump of the open server database to `fileName` (UTF-8, CR LF after statements):
// every table read in primary-key order inside one consistent snapshot. The file appears only
// when complete.
void ExportServerDump(QSqlDatabase& db, const QString& fileName, const std::function<void(const QString&)>& log,
                      const TProgressEvent& progress = {});

// Copies the closed SQLite database file `from` into a new file `to` (0600) and flushes it to the
// disk; a file that does not start as a SQLite database is refused. `sha256`, when given,
// receives the SHA-256 of the bytes copied. Throws KvError (nothing is left at `to` then).
void CopySqliteFile(const QString& from, const QString& to, const TProgressEvent& progress = {},
                    QByteArray* sha256 = nullptr);

// The SHA-256 recorded for `backup` (32 bytes); empty when none is recorded or the record is not
// one of ours.
QByteArray RecordedBackupChecksum(const QString& backup);

// Flushes a file (or a folder's entries) to the disk; false when it cannot.
bool SyncFile(const QString& path);

// Compacts an open SQLite database (VACUUM), reporting progress (kind pkCompact, an unknown
// total) while it runs; stopping it leaves the file as it was. Throws KvError.
void VacuumSqlite(QSqlDatabase& db, const TProgressEvent& progress = {});
