#pragma once

#include <functional>
#include <memory>

#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include "storage/conndef.h"
#include "storage/dbprogress.h"
#include "storage/schema.h"

class KvError;
class TConnSettings;
class TAnyDacModule;

enum TConnectionStatus { csOpening, csOpened, csClosing, csClosed };
enum TConsoleKind { ckInfo, ckError, ckSql };

// One of the module's two live connections. It holds a copy of its definition and the Qt
// connection opened from it.
class TDbConnection {
public:
    TDbConnection(QString name, bool isMain);
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // "MainADConnection" or "SecADConnection", used in log lines.
    const QString& Name() const { return m_name; }
    bool IsMain() const { return m_isMain; }
    bool Connected() const;
    QSqlDatabase& Db() { return m_db; }
    const TConnDef& Def() const { return m_def; }
    bool HasDef() const { return !m_def.Name().isEmpty(); }
    // Base id of the definition's driver ("SQLite", "MySQL"), empty without a definition.
    QString BaseId() const;
    TDbDialect Dialect() const;
    // The cipher of an open server connection encrypted with TLS, otherwise empty.
    const QString& TlsCipher() const { return m_tlsCipher; }

private:
    friend class TAnyDacModule;
    QString m_name;
    bool m_isMain;
    QString m_qtName; // unique name of the Qt connection
    QSqlDatabase m_db;
    TConnDef m_def;
    bool m_foreignKeys = true;
    bool m_readOnly = false;
    // A SQLite file that does not exist is made only when the opening asks for a new database.
    bool m_createMissing = false;
    QString m_tlsCipher;
};

// The connection module: the kinds of database, the user's connection definitions, opening and
// preparing a database (integrity check, missing tables, database settings, structure upgrades),
// closing, the keep-alive ping of server connections and the module's log lines.
class TAnyDacModule {
public:
    // `localAppDataPath` is the per-user data folder ("…/Orvelt/kalVERO 2/"); `settings` gives
    // the per-user and database settings lists and must outlive the module.
    TAnyDacModule(QString localAppDataPath, TConnSettings* settings);
    ~TAnyDacModule();
    TAnyDacModule(const TAnyDacModule&) = delete;
    TAnyDacModule& operator=(const TAnyDacModule&) = delete;

    TDbConnection& MainADConnection() { return *m_main; }
    TDbConnection& SecADConnection() { return *m_sec; }
    TConnDefs& ConnDefs() { return m_defs; }
    const QString& LocalAppDataPath() const { return m_localAppData; }
    TConnSettings* Settings() const { return m_settings; }

    QString SettingsTableName = QStringLiteral("settings");
    QString DefaultDBFolderName = QStringLiteral("data");
    QString DefaultDBFileName = QStringLiteral("kalvero2.sqlite");
    QString FSQLBackupFolder; // set from the data folder: "kopie_zap_sql/"
    bool PreventSecConnectionStructureUpdate = false;
    bool OpenAndDoOnlyUpdate() const { return m_onlyUpdate; }
    // The application's creation scripts for the connection being opened (chosen at csOpening).
    const TScriptSet* FCreateScriptComp = nullptr;

    // Events the application fills in.
    std::function<void(TDbConnection&, TConnectionStatus)> FConnectionNotify;
    TCreateTableCallback FCreateTableCallback;
    std::function<void(QSqlDatabase&, bool isMain, const QString& driverBaseId, bool& backupMade)>
        FStructUpdateCallback;
    std::function<void(bool& prepare)> FPrepareDefConnDefNotify;
    std::function<void(const QString& message, TConsoleKind kind)> FOnConsolePut;
    // Log lines of other senders (the structure upgrades): sender and text.
    std::function<void(const QString& sender, const QString& text)> FLogInfo;
    // After a server backup was written; may change the file name (packing).
    std::function<void(const QString& driverBaseId, QString& fileName)> FOnBackupMade;
    // Server backups written straight into their ZIP archive (packed while the dump is read);
    // FOnBackupMade then receives the archive.
    bool FPackServerBackups = false;
    // Chooses the backup to restore (the suggested folder comes in `fileName`); an empty name
    // cancels. A server backup comes back as the dump file.
    std::function<void(const QString& driverBaseId, QString& fileName)> FBeforeBackupRestore;
    // After a restore (the unpacked dump of a server backup may be deleted).
    std::function<void(const QString& driverBaseId, QString& fileName)> FAfterBackupRestore;
    // Progress of backups, restores and copies; answering false stops the job.
    TProgressEvent FOnProgress;

    // Start-up (activation of the connection manager). Throws KvError.
    void Startup();
    // Opens `conn` with the named definition in two phases; an empty name reopens the
    // connection's own definition. A SQLite file that does not exist is refused ("Nie ma bazy
    // danych: …") unless `createMissing` asks for a new database. Throws KvError "Nie udało się
    // nawiązać połączenia. …".
    void OpenDatabase(TDbConnection& conn, const QString& connectionDefName, bool createMissing = false);
    void CloseDatabase(TDbConnection& conn);
    // Opens `conn` with the named definition only to read it: no preparation, no table made, no
    // setting written; a SQLite file is opened read-only and must exist, a server session is
    // read-only. Throws KvError "Nie udało się nawiązać połączenia. …".
    void OpenDatabaseReadOnly(TDbConnection& conn, const QString& connectionDefName);

    const TDriverLink* ActiveDriverLink(const TDbConnection& conn) const;
    QString ActiveDriverBaseId(const TDbConnection& conn) const;
    QString MakeConnDefName(const TConnDef& def, const QString& ignore = {}) const
    {
        return m_defs.MakeConnDefName(def, ignore);
    }

    // Deletes a definition: closes the main connection when it uses it, clears `DbConnDef` when
    // it names it, saves the file. The database itself is left alone.
    void DeleteConnDef(const QString& name);

    // A backup of the database open on `conn` before its structure changes: an online copy of a
    // SQLite file into "kopie_zap" beside it, or an SQL dump of a server database into
    // FSQLBackupFolder. Returns the file written. SQLite failures are logged and give an empty
    // name; server failures are logged and thrown.
    QString MakeBackup(TDbConnection& conn);

    // The user's restore: FBeforeBackupRestore chooses the file, RestoreBackupFile restores it.
    // Throws KvError (logged as "BackupRestore: Failed: …").
    QString BackupRestore(); // the file restored; empty when the user chose none
    // Restores the main connection's database from a backup: a SQLite copy for a SQLite file, an
    // SQL dump (".sql", or its ".zip" archive) for a server. The backup is first copied into a
    // new file (a new server database), brought up to date and checked there; only then does it
    // take the database's place, so a restore that fails or is stopped at any moment leaves the
    // previous database whole. The connection is open afterwards when it was open before.
    void RestoreBackupFile(const QString& file);
    // Runs a dump against the main connection's server database (the same safe way).
    void ImportMySQL(const QString& dumpFile);
    // Copies the open main database into the database of the definition `targetDefName`
    // (created and brought up to date first), all or nothing. Throws KvError with the Polish
    // message; the target connection is closed at the end in every case.
    void ReplicateDb(const QString& targetDefName);
    // Compacts the open SQLite file; errors are logged, not passed on.
    void SweepSqliteDb();

    // Sends one keep-alive to every open server connection (the 30-second timer calls this).
    void Ping();

    // Server helpers for the definition dialog: names are checked and quoted, never pasted.
    static bool ServerDatabaseExists(const TConnDef& def);
    static void CreateServerDatabase(const TConnDef& def);
    // Opens and closes a connection with the definition; throws KvError with the driver's message.
    // Returns the TLS cipher of a server connection (empty for SQLite and unencrypted ones).
    QString TestConnection(const TConnDef& def);

    void Log(const QString& text, TConsoleKind kind = ckInfo);

private:
    void Assign(TDbConnection& conn, const TConnDef& def);
    void Connect(TDbConnection& conn);
    void Disconnect(TDbConnection& conn);
    void OpenQt(TDbConnection& conn);
    void AfterConnect(TDbConnection& conn);
    [[noreturn]] void failPreparing(TDbConnection& conn, const KvError& e);
    void IntegrityCheck(TDbConnection& conn);
    void MigrateOldSettingsTable(TDbConnection& conn);
    void StructureCheck(TDbConnection& conn);
    void StorageOnOpened(TDbConnection& conn);
    void StorageOnClosing(TDbConnection& conn);
    void Notify(TDbConnection& conn, TConnectionStatus status);
    void RestoreSqlite(const QString& file);
    void RestoreServer(const QString& dumpFile);
    // Opens the secondary connection on a definition not in the list (a restore's new copy).
    void OpenSecondary(const TConnDef& def);

    QString m_localAppData;
    TConnSettings* m_settings;
    TConnDefs m_defs;
    std::unique_ptr<TDbConnection> m_main;
    std::unique_ptr<TDbConnection> m_sec;
    bool m_onlyUpdate = false;
    bool m_backupMade = false;
    QTimer m_pingTimer;
};

// Wires the application's side of the schema into the module: the application scripts chosen
// by the connection's base id, the seeding hook and the structure upgrades.
void UseApplicationSchema(TAnyDacModule& module);

// Opens `db` (a QMYSQL connection with host, port, user, password and database already set) with
// the connection options of `def`: the TLS mode decides the options and, as the driver cannot
// refuse clear text itself, is checked on the open connection. Returns the TLS cipher (empty
// with TLS off). Throws KvError with a Polish message; `db` is closed then.
QString OpenServerConnection(QSqlDatabase& db, const TConnDef& def);

// "Nie ma bazy danych: PATH", the refusal of a SQLite file that does not exist.
QString MissingDatabaseMessage(const QString& path);

// `name` quoted as an identifier after checking it: letters, digits, `_` and `$`, at most 64
// characters. Throws KvError for anything else.
QString QuoteServerIdentifier(const QString& name);
