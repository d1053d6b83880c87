#pragma once

#include <QSqlDatabase>

// What a check of a database found.
struct TDbCheck {
    int documents = 0;
    int version = 0; // structure version (AppDbVersion)
};

// Checks a database opened read-only (TAnyDacModule::OpenDatabaseReadOnly) and changes nothing:
// a SQLite file must pass SQLite's integrity check; the database must be one of this program
// (its settings table with a structure version no newer than the program's) and hold every
// table. Throws KvError with a Polish message naming what is wrong. `fullIntegrityCheck` false
// leaves SQLite's integrity check out, for a file whose bytes are already known to be the ones a
// backup of a sound database wrote.
TDbCheck CheckDatabase(QSqlDatabase& db, bool fullIntegrityCheck = true);

// Gives a SQLite file's free pages back (VACUUM); a server database is left alone. Throws KvError.
void CompactDatabase(QSqlDatabase& db);
