#pragma once

#include <QString>

// The ZIP archives of server backups: one entry, the SQL dump, named like the archive.

// Packs `dumpFile` into "<base>.zip" beside it (a free name when one exists; the dump is first
// renamed to the archive's base name), deletes the dump and returns the archive. The archive is
// written under a temporary name and renamed when complete; it is the user's alone (0600).
// An archive (".zip") is returned as it is. Throws KvError "Wystąpił błąd podczas kompresowania
// pliku …".
QString PackBackupFile(const QString& dumpFile);

// Extracts the dump of `archive` beside it as "<base of the archive>.sql" and returns that file.
// The entry taken is the one named so, or the archive's only ".sql" entry; an archive holding an
// entry whose name is a path (folders, "..", an absolute name) is refused as a whole. Throws
// KvError "Wystąpił błąd podczas dekompresowania pliku …".
QString UnpackBackupFile(const QString& archive);

// Whether an archive entry name is a plain file name that stays in the folder it is extracted to.
bool IsSafeEntryName(const QString& name);

// `file` itself when it does not exist, else name(0).ext, name(1).ext, … in its folder.
QString NextFreeFileName(const QString& file);

// The file beside a SQLite backup that records the SHA-256 of its bytes as they were written
// ("<backup>.sha256", in the form sha256sum reads: 64 hexadecimal digits, two spaces, the name).
QString BackupChecksumFile(const QString& backup);
