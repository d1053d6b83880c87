// The connection module's restores, replication and compacting.
#include "storage/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>
#include <unistd.h>

#include "document/kverror.h"
#include "storage/connbackup.h"
#include "storage/connsettings.h"
#include "storage/dbarchive.h"
#include "storage/dbcheck.h"
#include "storage/dbtransfer.h"
#include "storage/dumpscript.h"
#include "storage/integritycheck.h"
#include "storage/sqlquery.h"

namespace {

// The openings of a restore skip the integrity check of the file: the restore checks the copy
// itself, once.
struct TDeferIntegrityCheck {
    // Read before the constructor body sets the flag, so a guard inside another one puts back the
    // outer state instead of switching the check on too early.
    bool previous = IntegrityCheckDeferred();
    TDeferIntegrityCheck() { SetIntegrityCheckDeferred(true); }
    ~TDeferIntegrityCheck() { SetIntegrityCheckDeferred(previous); }
};

const QString kMissingBackup = QStringLiteral("Plik kopii zapasowej nie istnieje: ");
const QString kUnsupported = QStringLiteral("Aktualnie nieobsługiwane.");

// A server session of its own for the restore's administrative statements and loading.
struct TServerLink {
    // The random part keeps this session apart from others in Qt's process-wide registry, where
    // adding a name a second time replaces the earlier connection.
    QString qtName = QStringLiteral("kv_restore_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSqlDatabase db;
    // An empty `database` opens the session without a default one, which suits the administrative
    // session: it creates and drops databases itself.
    TServerLink(const TConnDef& def, const QString& database)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), qtName);
        db.setHostName(def.Server());
        if (def.Port() > 0)
            db.setPort(def.Port());
        db.setUserName(def.UserName());
        db.setPassword(def.Password());
        db.setDatabaseName(database);
        try {
            OpenServerConnection(db, def);
        } catch (const KvError&) {
            // A throwing constructor never reaches the destructor, so the registration is undone
            // here. The member is reset first because Qt wants no handle left when a connection is
            // removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName);
            throw;
        }
    }
    ~TServerLink()
    {
        db.close();
        // Lets go of the last handle before the name is removed; otherwise Qt warns that the
        // connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName);
    }
    // A copy would close and remove the same named connection a second time.
    TServerLink(const TServerLink&) = delete;
    TServerLink& operator=(const TServerLink&) = delete;
};

// Asks information_schema by name instead of using the session's current database, so one
// administrative session can list both the live and the fresh tables.
QStringList ServerTables(QSqlDatabase& db, const QString& database)
{
    QStringList out;
    QSqlQuery q = ExecBound(db,
                            QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                                           "ORDER BY TABLE_NAME"),
                            {database});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// One RENAME TABLE moving every table of `from` to `to` and of `in` to `from`: the server makes
// the whole statement take effect at once or not at all.
QString SwapStatement(const QString& live, const QStringList& liveTables, const QString& parked, const QString& fresh,
                      const QStringList& freshTables)
{
    // With live kv, parked kv_kvo and fresh kv_kvr, the table settings gives kv.settings TO
    // kv_kvo.settings, then kv_kvr.settings TO kv.settings. The server renames from left to right,
    // so the live names must be vacated first. RestoreServer undoes a swap by passing the two
    // lists, and the two side databases, in exchanged places.
    QStringList parts;
    for (const QString& t : liveTables)
        parts << QuoteServerIdentifier(live) + QLatin1Char('.') + QuoteServerIdentifier(t) + QStringLiteral(" TO ") +
                     QuoteServerIdentifier(parked) + QLatin1Char('.') + QuoteServerIdentifier(t);
    for (const QString& t : freshTables)
        parts << QuoteServerIdentifier(fresh) + QLatin1Char('.') + QuoteServerIdentifier(t) + QStringLiteral(" TO ") +
                     QuoteServerIdentifier(live) + QLatin1Char('.') + QuoteServerIdentifier(t);
    return QStringLiteral("RENAME TABLE ") + parts.join(QStringLiteral(", "));
}

const QString kNotOurs = QStringLiteral("Wskazany plik nie jest kopią zapasową bazy danych programu.");

// A backup is a database of the program: it has at least its settings and documents.
bool HasProgramTables(const QStringList& tables)
{
    // Letter case is ignored because a server may fold table names to lower case, depending on its
    // platform and configuration.
    return tables.contains(QStringLiteral("settings"), Qt::CaseInsensitive) &&
           tables.contains(QStringLiteral("dokument"), Qt::CaseInsensitive);
}

// The side files go together with the database: SQLite could take a journal or WAL left behind for
// that of a new file with the same name.
void RemoveSqliteFiles(const QString& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

// Points the second connection at `def`, closing whatever it had open, and leaves it open. The
// caller has to disconnect it and clear its definition afterwards, as both restores do on success
// and on failure.
void TAnyDacModule::OpenSecondary(const TConnDef& def)
{
    if (m_sec->Connected())
        Disconnect(*m_sec);
    m_sec->m_def = def;
    OpenDatabase(*m_sec, QString());
}

// Restores a file chosen through FBeforeBackupRestore and returns its path, or an empty string
// when the choice was cancelled. A KvError is logged and passed on.
QString TAnyDacModule::BackupRestore()
{
    TDbConnection& main = *m_main;
    const QString baseId = main.BaseId();
    try {
        if (baseId != QLatin1String("SQLite") && baseId != QLatin1String("MySQL"))
            throw KvError(kUnsupported);
        // The hook starts from a suggested folder: for a database at /data/kv.db that is
        // /data/kopie_zap/, for a server the configured backup folder.
        QString file = baseId == QLatin1String("SQLite")
                           ? QFileInfo(main.Def().Database()).absolutePath() + QStringLiteral("/kopie_zap/")
                           : FSQLBackupFolder;
        // Without a hook nothing has chosen a file, so the path is cleared and the call ends as
        // cancelled instead of trying to restore from a folder.
        if (FBeforeBackupRestore)
            FBeforeBackupRestore(baseId, file);
        else
            file.clear();
        if (file.isEmpty()) {
            Log(QStringLiteral("BackupRestore: Canceled."));
            return {};
        }
        Log(QStringLiteral("BackupRestore: Started. Restoring from file: ") + file);
        try {
            if (!QFileInfo(file).isFile())
                throw KvError(kMissingBackup + file);
            if (baseId == QLatin1String("SQLite"))
                RestoreSqlite(file);
            else
                RestoreServer(file);
        } catch (const KvError&) {
            // The file unpacked for a server restore goes in either case.
            if (FAfterBackupRestore && baseId == QLatin1String("MySQL"))
                FAfterBackupRestore(baseId, file);
            throw;
        }
        // After a success the hook runs for both kinds of database, after a failure only for a
        // server.
        if (FAfterBackupRestore)
            FAfterBackupRestore(baseId, file);
        Log(QStringLiteral("BackupRestore: Done."));
        return file;
    } catch (const KvError& e) {
        Log(QStringLiteral("BackupRestore: Failed: ") + e.message(), ckError);
        // Rethrown unchanged, so that IsCancelled can still recognise a stopped restore by its
        // message and detail.
        throw;
    }
}

// Restores a file the caller already knows, without either hook. For a server a .zip is unpacked
// to a dump first, and this method removes that dump itself; any other file goes to the restore as
// it is.
void TAnyDacModule::RestoreBackupFile(const QString& file)
{
    TDbConnection& main = *m_main;
    const QString baseId = main.BaseId();
    Log(QStringLiteral("BackupRestore: Started. Restoring from file: ") + file);
    try {
        if (baseId != QLatin1String("SQLite") && baseId != QLatin1String("MySQL"))
            throw KvError(kUnsupported);
        if (!QFileInfo(file).isFile())
            throw KvError(kMissingBackup + file);
        if (baseId == QLatin1String("SQLite")) {
            RestoreSqlite(file);
        } else if (file.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
            const QString dump = UnpackBackupFile(file);
            try {
                RestoreServer(dump);
            } catch (...) {
                // Catches every exception and not just KvError, so the unpacked dump does not stay
                // on the disk whatever ended the restore.
                QFile::remove(dump);
                throw;
            }
            QFile::remove(dump);
        } else {
            RestoreServer(file);
        }
        Log(QStringLiteral("BackupRestore: Done."));
    } catch (const KvError& e) {
        Log(QStringLiteral("BackupRestore: Failed: ") + e.message(), ckError);
        throw;
    }
}

// Loads a dump without the hooks; an error goes to the caller without being logged here. For a
// database that is not on a server the call does nothing.
void TAnyDacModule::ImportMySQL(const QString& dumpFile)
{
    if (m_main->BaseId() != QLatin1String("MySQL"))
        return;
    RestoreServer(dumpFile);
}

// Works in two halves. Up to the rename the current database file is not replaced, and a failure
// only discards the copy; after the rename, the second name given to the previous file is the way
// back.
void TAnyDacModule::RestoreSqlite(const QString& file)
{
    TDbConnection& main = *m_main;
    const QString dbFile = QFileInfo(main.Def().Database()).absoluteFilePath();
    // Both paths are made absolute first, because either may be given relative to the working
    // directory. Restoring a file over itself would have no backup to fall back on.
    if (QFileInfo(file).absoluteFilePath() == dbFile)
        throw KvError(QStringLiteral("Wskazany plik jest bieżącą bazą danych, a nie jej kopią zapasową."));
    const bool wasOpen = main.Connected();
    // The backup is copied into a new file beside the database, brought up to date and checked
    // there; the database file is replaced only by a complete, sound copy.
    const QString fresh = dbFile + QStringLiteral(".restore");
    // For /data/kv.db the copy is /data/kv.db.restore and the previous file /data/kv.db.old. All
    // three share a folder because hard links and one-step renames work only within one file
    // system.
    const QString old = dbFile + QStringLiteral(".old");
    // A copy left by an interrupted restore is cleared away first, together with its journal
    // files.
    RemoveSqliteFiles(fresh);
    ReportProgress(FOnProgress, pkScriptImport, ppPreparing);
    // Reports the closing phase on every way out of the function, so a progress window opened at
    // ppPreparing also gets its end after an exception.
    struct Finished {
        const TProgressEvent& p;
        ~Finished() { ReportProgress(p, pkScriptImport, ppUnpreparing); }
    } finished{FOnProgress};
    ReportProgress(FOnProgress, pkScriptImport, ppStarting);
    ReportProgress(FOnProgress, pkScriptImport, ppStageBegin, QFileInfo(file).fileName());
    try {
        // A backup this program wrote carries the checksum of its bytes: when the copy has the
        // same, it is that backup unchanged and need not be checked page by page again. A file
        // from elsewhere, or one changed since, gets SQLite's full integrity check.
        QByteArray copied;
        CopySqliteFile(file, fresh, FOnProgress, &copied);
        const QByteArray recorded = RecordedBackupChecksum(file);
        // An empty record means no checksum is known for the file, which counts as changed and
        // leads to the full check.
        const bool unchanged = !recorded.isEmpty() && recorded == copied;
        Log(unchanged ? QStringLiteral("BackupRestore: The backup's checksum matches its record.")
                      : QStringLiteral("BackupRestore: No matching checksum record; checking the whole copy."));
        {
            // The table names are read over a plain read-only connection, so a file that is no
            // database of the program is refused before OpenSecondary works on it.
            const QString probe = QStringLiteral("kv_restore_probe_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
            QStringList tables;
            // Damage is only noted inside the block and thrown after it, once the probe connection
            // has been removed from Qt's registry.
            QString damage;
            {
                // The enclosing block ends the lives of the handle and of its query before
                // removeDatabase is called, which needs both gone.
                QSqlDatabase p = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probe);
                p.setDatabaseName(fresh);
                p.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
                if (!p.open()) {
                    damage = p.lastError().text();
                } else {
                    QSqlQuery q(p);
                    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                        damage = q.lastError().text();
                    // After a failed exec, next returns false, so the list stays empty and the
                    // noted damage decides.
                    while (q.next())
                        tables << q.value(0).toString();
                }
                p.close();
            }
            QSqlDatabase::removeDatabase(probe);
            if (!damage.isEmpty())
                throw KvError(QStringLiteral("Kopia zapasowa %1 jest uszkodzona.").arg(file), damage);
            if (!HasProgramTables(tables))
                throw KvError(kNotOurs, file);
        }
        // Only the name and the file differ from the live definition, so the copy is opened with
        // the same driver and the same other parameters.
        TConnDef def = main.Def();
        def.SetName(QStringLiteral("BackupRestoreCopy"));
        def.SetParam(QStringLiteral("Database"), fresh);
        // The copy is checked once, below; the openings need not check it again.
        const TDeferIntegrityCheck defer;
        OpenSecondary(def);
        try {
            CheckDatabase(m_sec->Db(), !unchanged);
        } catch (const KvError& e) {
            // Wrapped to name the backup, since the inner message speaks of a database the user
            // never opened. The detail is carried over unchanged.
            throw KvError(QStringLiteral("Kopia zapasowa %1 jest uszkodzona lub nie pochodzi z tego programu: %2")
                              .arg(file, e.message()),
                          e.detail());
        }
        // The copy has to be closed before it is synced and renamed: closing lets SQLite finish
        // with its journal or WAL, and only the main file is moved.
        Disconnect(*m_sec);
        m_sec->m_def = TConnDef();
        // The bytes have to reach the disk before the rename; otherwise a power cut could leave
        // the database name pointing at incomplete content.
        if (!SyncFile(fresh))
            throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(fresh));
        ReportProgress(FOnProgress, pkScriptImport, ppStageEnd, QFileInfo(file).fileName());
        // The last point in this function where the user can stop the restore: it still lies
        // inside the try, so a refusal discards the copy and leaves the database as it was.
        ReportProgress(FOnProgress, pkScriptImport, ppFinishing);
    } catch (const KvError&) {
        // The failure may have come before the second connection was opened or while it was in
        // use, hence the test. It is closed before its file is deleted.
        if (m_sec->Connected())
            Disconnect(*m_sec);
        m_sec->m_def = TConnDef();
        RemoveSqliteFiles(fresh);
        throw;
    }

    // The main connection stays usable during the long copy and check, and closes only now. Left
    // open, it would go on using the previous file, because an open handle follows the file and
    // not its name.
    if (wasOpen)
        Disconnect(main);
    // The previous file stays reachable under ".old" until the restored one has opened; the
    // rename that puts the copy in place is one step of the file system.
    QFile::remove(old);
    // The earlier ".old" had to go because link refuses a name that exists. When there is no
    // database file yet, there is nothing to keep and later nothing to put back.
    const bool hadFile = QFileInfo::exists(dbFile);
    // A hard link adds a second name without copying any data, and the database keeps its own name
    // all the while. Moving the file to ".old" instead would leave a moment with no database in
    // place.
    if (hadFile && ::link(QFile::encodeName(dbFile).constData(), QFile::encodeName(old).constData()) != 0) {
        RemoveSqliteFiles(fresh);
        if (wasOpen)
            OpenDatabase(main, QString());
        throw KvError(QStringLiteral("Nie można zachować bieżącej bazy danych jako %1.").arg(old));
    }
    // On POSIX systems std::rename replaces an existing target in one step, whereas QFile::rename
    // refuses when the target exists.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(dbFile).constData()) != 0) {
        QFile::remove(old);
        RemoveSqliteFiles(fresh);
        if (wasOpen)
            OpenDatabase(main, QString());
        throw KvError(QStringLiteral("Nie można zastąpić pliku bazy danych %1.").arg(dbFile));
    }
    // A rename changes the folder and not the file, so the folder is synced as well to make the
    // new entry survive a power cut.
    SyncFile(QFileInfo(dbFile).absolutePath());
    try {
        const TDeferIntegrityCheck defer;
        OpenDatabase(main, QString());
        // The database is opened even if it was closed before, as proof that the restored file
        // works, and is then returned to its former state.
        if (!wasOpen)
            Disconnect(main);
    } catch (const KvError&) {
        if (main.Connected())
            Disconnect(main);
        // Moves the previous file back over the restored one. If there was no earlier file, the
        // restored one stays in place and the error is still thrown.
        if (hadFile && std::rename(QFile::encodeName(old).constData(), QFile::encodeName(dbFile).constData()) == 0) {
            SyncFile(QFileInfo(dbFile).absolutePath());
            if (wasOpen) {
                // An error from reopening the previous database is swallowed, so that the caller
                // gets the one that caused the roll-back.
                try {
                    OpenDatabase(main, QString());
                } catch (const KvError&) {
                }
            }
        }
        throw;
    }
    QFile::remove(old);
}

// Uses three databases: the live one, `fresh` for loading and checking the dump, and `parked` for
// the live tables once they are replaced. One RENAME TABLE makes the switch, so an error before it
// leaves the live tables alone and an error after it is answered by renaming them back.
void TAnyDacModule::RestoreServer(const QString& dumpFile)
{
    TDbConnection& main = *m_main;
    const TConnDef live = main.Def();
    const QString name = live.Database();
    // MySQL and MariaDB allow 64 characters in a database name; 58 plus a suffix of 4 makes at
    // most 62. A database kv gets kv_kvr and kv_kvo.
    const QString fresh = name.left(58) + QStringLiteral("_kvr");
    const QString parked = name.left(58) + QStringLiteral("_kvo");
    QuoteServerIdentifier(name);
    const bool wasOpen = main.Connected();

    ReportProgress(FOnProgress, pkScriptImport, ppPreparing);
    struct Finished {
        const TProgressEvent& p;
        ~Finished() { ReportProgress(p, pkScriptImport, ppUnpreparing); }
    } finished{FOnProgress};
    Log(QStringLiteral("MySQL/MariaDB database backup import started."));
    QFile in(dumpFile);
    if (!in.open(QIODevice::ReadOnly))
        throw KvError(kMissingBackup + dumpFile, in.errorString());
    const qint64 size = in.size();

    // Held by pointer so that a failed connection can be reworded in a try of its own while the
    // session itself lasts to the end of the function.
    std::unique_ptr<TServerLink> admin;
    try {
        admin = std::make_unique<TServerLink>(live, QString());
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Nie można połączyć się z serwerem bazy danych. Treść błędu:\r\n") + e.message(),
                      e.detail());
    }
    // The result of exec is ignored, so a drop the server refuses does not take the place of the
    // error being handled.
    auto dropFresh = [&] {
        QSqlQuery(admin->db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + QuoteServerIdentifier(fresh));
    };
    // The dump is loaded into a database of its own; the one in use is not touched until the
    // loaded copy is complete and sound.
    try {
        // A database left by an interrupted restore would make the CREATE DATABASE below fail.
        dropFresh();
        // The message is filled in two steps: the two database names now, while the third place
        // becomes %1 again, to be filled later with the server's error text.
        ExecSql(admin->db,
                QStringLiteral("CREATE DATABASE ") + QuoteServerIdentifier(fresh) +
                    QStringLiteral(" DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci"),
                QStringLiteral("Nie można utworzyć bazy danych %1 na czas przywracania kopii zapasowej. Użytkownik "
                               "bazy danych musi mieć prawo tworzenia i usuwania baz o nazwach %1 i %2. Treść błędu:\r\n%3")
                    .arg(fresh, parked, QStringLiteral("%1")));
        {
            // `fresh` is the default database of this session, so table names the dump gives
            // without a database land there. Session settings made by the dump do not reach the
            // administrative session.
            TServerLink load(live, fresh);
            // One commit at the end (and at each table's creation) rather than one per statement.
            ExecSql(load.db, QStringLiteral("SET autocommit = 0"));
            ReportProgress(FOnProgress, pkScriptImport, ppStarting);
            ReportProgress(FOnProgress, pkScriptImport, ppStageBegin, QFileInfo(dumpFile).fileName(), 0, size);
            TDumpReader reader(in);
            QString stmt;
            int n = 0;
            while (reader.Next(stmt)) {
                // Has to come before exec: its only way to refuse a statement is to throw, and
                // then the statement does not reach the server.
                CheckDumpStatement(stmt);
                QSqlQuery q(load.db);
                // `n` counts the finished statements, so the failing one is n + 1: with 24 done,
                // the message names statement 25.
                if (!q.exec(stmt))
                    throw KvError(QStringLiteral("Błąd podczas wczytywania kopii zapasowej (polecenie %1). Treść błędu:\r\n%2")
                                      .arg(n + 1)
                                      .arg(q.lastError().text()),
                                  stmt.left(200));
                // Reports after statements 25, 50, 75 and so on; these calls are also where the
                // user can stop the loading.
                if (++n % 25 == 0)
                    ReportProgress(FOnProgress, pkScriptImport, ppProgress, QFileInfo(dumpFile).fileName(),
                                   reader.Position(), size);
            }
            // With autocommit off, rows written since the last implicit commit would be rolled
            // back when the session closes.
            ExecSql(load.db, QStringLiteral("COMMIT"));
            ReportProgress(FOnProgress, pkScriptImport, ppStageEnd, QFileInfo(dumpFile).fileName(), size, size);
            // CHECK TABLE answers with rows of table, operation, message type and message text, so
            // column 2 is the type and column 3 the text. Rows of other types, such as status or
            // note, do not stop the restore.
            for (const QString& t : ServerTables(admin->db, fresh)) {
                QSqlQuery q = ExecSql(load.db, QStringLiteral("CHECK TABLE ") + QuoteServerIdentifier(t));
                while (q.next())
                    if (q.value(2).toString().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
                        throw KvError(QStringLiteral("Tabela %1 przywróconej kopii jest uszkodzona.").arg(t),
                                      q.value(3).toString());
            }
        }
        // The loading session ended with the block above, so it holds no locks on the tables that
        // are opened and renamed from here on.
        if (!HasProgramTables(ServerTables(admin->db, fresh)))
            throw KvError(kNotOurs, dumpFile);
        TConnDef def = live;
        def.SetName(QStringLiteral("BackupRestoreCopy"));
        def.SetParam(QStringLiteral("Database"), fresh);
        // Opening the copy the way the program opens its database, and checking it, shows that it
        // is usable while the live tables are still untouched.
        OpenSecondary(def);
        CheckDatabase(m_sec->Db());
        Disconnect(*m_sec);
        m_sec->m_def = TConnDef();
        ReportProgress(FOnProgress, pkScriptImport, ppFinishing);
    } catch (const KvError&) {
        // The second connection may be using the fresh database, so it is closed before that
        // database is dropped.
        if (m_sec->Connected())
            Disconnect(*m_sec);
        m_sec->m_def = TConnDef();
        dropFresh();
        throw;
    }

    // The program's own session must not hold locks on the tables that the swap is about to
    // rename.
    if (wasOpen)
        Disconnect(main);
    // Both lists are read only now, after the copy has been opened and checked, and are kept
    // because undoing the swap needs the same names.
    const QStringList liveTables = ServerTables(admin->db, name);
    const QStringList freshTables = ServerTables(admin->db, fresh);
    try {
        // The parked database must start empty: a table left there by an earlier restore would
        // collide with a live table of the same name and fail the whole rename.
        QSqlQuery(admin->db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + QuoteServerIdentifier(parked));
        ExecSql(admin->db,
                QStringLiteral("CREATE DATABASE ") + QuoteServerIdentifier(parked) +
                    QStringLiteral(" DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci"));
        // Another workstation inside a transaction holds its tables: the swap waits for it a
        // while, then gives up and leaves everything as it was.
        ExecSql(admin->db, QStringLiteral("SET SESSION lock_wait_timeout = 60"));
        ExecSql(admin->db, SwapStatement(name, liveTables, parked, fresh, freshTables),
                QStringLiteral("Nie można zastąpić bazy danych przywróconą kopią (być może inne stanowisko właśnie z "
                               "niej korzysta). Spróbuj ponownie. Treść błędu:\r\n%1"));
    } catch (const KvError&) {
        // The rename takes effect as a whole or not at all, so after a failure the live tables are
        // still in place and both side databases can go.
        dropFresh();
        QSqlQuery(admin->db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + QuoteServerIdentifier(parked));
        if (wasOpen)
            OpenDatabase(main, QString());
        throw;
    }
    try {
        // Opened even if the connection was closed before, because only a successful opening lets
        // the previous tables be dropped below.
        OpenDatabase(main, QString());
        if (!wasOpen)
            Disconnect(main);
    } catch (const KvError&) {
        if (main.Connected())
            Disconnect(main);
        // Back to the previous tables.
        QSqlQuery(admin->db).exec(SwapStatement(name, freshTables, fresh, parked, liveTables));
        // Neither side database is dropped on this path, so the previous tables are still in the
        // parked one should the renaming back have failed.
        if (wasOpen) {
            try {
                OpenDatabase(main, QString());
            } catch (const KvError&) {
            }
        }
        throw;
    }
    // The previous tables are given up only here, after the restored database has opened. The
    // fresh database has handed its tables over to the live one by now.
    QSqlQuery(admin->db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + QuoteServerIdentifier(parked));
    dropFresh();
    Log(QStringLiteral("MySQL/MariaDB database backup import finished."));
}

// Copies the open main database into the one defined as `targetDefName`, over the second
// connection. The checks on the definitions come before that connection is opened, so a refusal
// leaves the target untouched.
void TAnyDacModule::ReplicateDb(const QString& targetDefName)
{
    ReportProgress(FOnProgress, pkDataMove, ppPreparing);
    struct Finished {
        const TProgressEvent& p;
        ~Finished() { ReportProgress(p, pkDataMove, ppUnpreparing); }
    } finished{FOnProgress};
    TDbConnection& main = *m_main;
    if (main.HasDef() && main.Def().Name() == targetDefName)
        throw KvError(QStringLiteral("Połączenie docelowe jest takie samo jak źródłowe. Wskaż inne połączenie docelowe."));
    const TConnDef* target = m_defs.Find(targetDefName);
    if (!target)
        throw KvError(QStringLiteral("Połączenie z bazą danych o tej nazwie nie istnieje. Wskaż inne połączenie "
                                     "docelowe."));
    if (!main.Connected())
        throw KvError(QStringLiteral("Nie otwarto połączenia źródłowego. Otwórz najpierw połączenie które będzie użyte "
                                     "jako źródłowe."));
    // Two definitions of one database would copy it onto itself.
    const TConnDef& src = main.Def();
    // The drivers must agree before addresses are compared. For SQLite the absolute file path
    // decides, for a server the host, port and database name together. A definition without a
    // driver counts as a different database.
    const bool sameDb =
        target->Driver() && src.Driver() && target->Driver()->baseId == src.Driver()->baseId &&
        (target->Driver()->baseId == QLatin1String("SQLite")
             ? QFileInfo(target->Database()).absoluteFilePath() == QFileInfo(src.Database()).absoluteFilePath()
             : target->Server() == src.Server() && target->Port() == src.Port() && target->Database() == src.Database());
    if (sameDb)
        throw KvError(QStringLiteral("Połączenie docelowe jest takie samo jak źródłowe. Wskaż inne połączenie docelowe."));
    const QString failed = QStringLiteral("Nie udało się zreplikować bazy danych. Treść błędu:\r\n");
    try {
        // A transfer makes its target when it is not there yet.
        OpenDatabase(*m_sec, targetDefName, true);
        // The target's settings list was read at the opening; it is written before the copy so
        // that closing the connection cannot put stale values over the copied ones.
        if (m_settings)
            m_settings->CloseDbSettings(false);
        // Settings changed in this session reach the source's table before it is read.
        if (m_settings)
            if (TVariableList* own = m_settings->DbSettings(true))
                own->Save();
        ReportProgress(FOnProgress, pkDataMove, ppStarting);
        CopyDatabaseContent(main.Db(), main.Dialect(), m_sec->Db(), m_sec->Dialect(), FOnProgress,
                            [this](const QString& l) { Log(l); });
    } catch (const KvError& e) {
        // An error while closing the target is swallowed, so that the copy's own error is the one
        // logged and thrown.
        try {
            if (m_sec->Connected())
                Disconnect(*m_sec);
        } catch (const KvError&) {
        }
        Log(QStringLiteral("ReplicateDb: ") + failed + e.message(), ckError);
        // A cancellation goes on unwrapped: with the failure text put in front, IsCancelled would
        // no longer match the message.
        if (IsCancelled(e))
            throw;
        throw KvError(failed + e.message(), e.detail());
    }
    Disconnect(*m_sec);
    Log(QStringLiteral("ReplicateDb: Replikacja bazy danych zakończona powodzeniem."));
}

// Compacts the main database when it is an open SQLite file and otherwise does nothing. A KvError,
// a cancellation included, ends in the log and does not reach the caller.
void TAnyDacModule::SweepSqliteDb()
{
    TDbConnection& main = *m_main;
    if (main.Dialect() != TDbDialect::SQLite || !main.Connected())
        return;
    Log(QStringLiteral("SweepSqliteDb: Started."));
    try {
        VacuumSqlite(main.Db(), FOnProgress);
        Log(QStringLiteral("SweepSqliteDb: Done."));
    } catch (const KvError& e) {
        Log(QStringLiteral("SweepSqliteDb: Failed: ") + e.message(), ckError);
    }
}
