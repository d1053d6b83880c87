/*
 * Decides whether an open database belongs to this program and is complete enough to use, by reads
 * alone. The tests run from the most basic to the most specific: file integrity, table list,
 * structure version, required tables, document count. Each relies on the ones before it, and the
 * first that fails ends the check with a KvError. Compacting is separate and does write.
 */
#include "storage/dbcheck.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/dbupgrade.h"
#include "storage/schema.h"
#include "storage/sqlquery.h"

namespace {

const QString kNotOurs = QStringLiteral("To nie jest baza danych programu kalVERO 2.");

void integrityCheck(QSqlDatabase& db)
{
    QStringList messages;
    try {
        QSqlQuery q = ExecBound(db, QStringLiteral("PRAGMA integrity_check"));
        while (q.next())
            messages << q.value(0).toString();
    } catch (const KvError& e) {
        // Any file opens; the first read tells whether it is an SQLite database at all.
        throw KvError(kNotOurs + QStringLiteral(" Plik nie jest bazą danych SQLite albo nie można go odczytać."),
                      e.message());
    }
    // SQLite reports a sound file as the single row "ok"; otherwise the rows describe the
    // problems, and they go into the error's details.
    if (messages != QStringList{QStringLiteral("ok")})
        throw KvError(QStringLiteral("Plik bazy danych jest uszkodzony."), messages.join(QLatin1Char('\n')));
}

// The structure version from the settings table; -1 when the table holds none.
int storedVersion(QSqlDatabase& db)
{
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT `type`, `value` FROM `settings` WHERE `name` = ?"),
                            {Stng::AppDbVersion});
    if (!q.next())
        return -1;
    TData item(Stng::AppDbVersion);
    try {
        // The value is stored as bytes whose meaning depends on the type column, so it is decoded
        // through TData, just as the settings list does when loading.
        item.SetFromBytes(static_cast<TDataType>(q.value(0).toInt()), q.value(1).toByteArray());
        return item.GetAsInteger();
    } catch (const KvError& e) {
        throw KvError(kNotOurs + QStringLiteral(" Nieprawidłowa wersja struktury bazy danych."), e.message());
    }
}

} // namespace

TDbCheck CheckDatabase(QSqlDatabase& db, bool fullIntegrityCheck)
{
    const TDbDialect dialect(db);
    // Runs first, because on a damaged or foreign file the later queries would fail with less
    // telling errors.
    if (dialect == TDbDialect::SQLite && fullIntegrityCheck)
        integrityCheck(db);
    QStringList tables;
    try {
        tables = ExistingTables(db);
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Nie można odczytać listy tabel bazy danych."), e.message());
    }
    TDbCheck result;
    // The table is looked up before it is queried; without it the SELECT would fail with a plain
    // SQL error. A missing table and a missing version row both end as -1.
    result.version = tables.contains(QStringLiteral("settings")) ? storedVersion(db) : -1;
    if (result.version < 0)
        throw KvError(kNotOurs + QStringLiteral(" Brak tabeli ustawień z wersją struktury."),
                      QStringLiteral("tables: ") + tables.join(QStringLiteral(", ")));
    // An equal or older version passes, but an older database must still hold every table listed
    // by the current scripts.
    if (result.version > TAppDataUpdater::AppDbVersion)
        throw KvError(NewerDatabaseMessage());
    QStringList missing;
    // All missing tables are gathered first, so one message names them together.
    for (const TScriptSet* set : {&ManagerScripts(dialect), &AppScripts(dialect)})
        for (const TTableScript& t : set->Scripts())
            if (!tables.contains(t.name))
                missing << t.name;
    if (!missing.isEmpty())
        throw KvError(QStringLiteral("W bazie danych brakuje tabel: %1.").arg(missing.join(QStringLiteral(", "))));
    QSqlQuery q = ExecBound(db, QStringLiteral("SELECT COUNT(*) FROM `dokument`"));
    // COUNT(*) yields a row even for an empty table, so having none means the read failed.
    if (!q.next())
        throw KvError(QStringLiteral("Nie można policzyć dokumentów w bazie danych."));
    result.documents = q.value(0).toInt();
    return result;
}

void CompactDatabase(QSqlDatabase& db)
{
    // SQLite refuses VACUUM inside a transaction, so none may be open on this connection.
    if (TDbDialect(db).IsSqlite())
        ExecSql(db, QStringLiteral("VACUUM"));
}
