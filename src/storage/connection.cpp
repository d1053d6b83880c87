/*
 * Opens, prepares, backs up and closes a main and a secondary connection to a SQLite file or a
 * MySQL-type server. An opening passes from OpenDatabase through Connect, OpenQt and AfterConnect:
 * the driver opens the database, missing tables are created and the structure is upgraded with
 * foreign keys off; then they are switched on and the settings read again. m_onlyUpdate marks that
 * preparing phase, and m_backupMade tells the upgrade steps whether a backup is still due. Startup
 * loads the definitions that are later looked up by name, so it comes first. Errors travel as
 * KvError, wrapped on the way up in a message for the user.
 */
#include "storage/connection.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include "document/kverror.h"
#include "document/settingnames.h"
#include "storage/connbackup.h"
#include "storage/connsettings.h"
#include "storage/dbtransaction.h"
#include "storage/dbupgrade.h"
#include "storage/pathtool.h"
#include "storage/sqlitecollation.h"
#include "storage/integritycheck.h"
#include "storage/sqlquery.h"

namespace {

// For a failure after the driver has opened the database. OpenDatabase wraps the result once more
// in kConnectFailed, so the user reads the connection sentence first, then this one, then the
// cause.
const QString kPrepareFailed =
    QStringLiteral("Nie udało się przygotować struktur i początkowych danych dla bazy danych. Treść błędu:\r\n%1");
const QString kConnectFailed =
    QStringLiteral("Nie udało się nawiązać połączenia. Spróbuj skorygować ustawienia. Treść błędu:\r\n%1");
// For a remembered definition name that is no longer in the list.
const QString kLostDef = QStringLiteral(
    "Połączenie z bazą danych zdefiniowane nieprawidłowo lub utracono definicję połączenia.\r\n"
    "Otwórz z menu polecenie Plik -> Baza danych aby wybrać lub zdefiniować połączenie z bazą danych.");
const QString kConnectionLost = QStringLiteral("Połączenie z bazą danych zostało zerwane.");

// Numbers the Qt connection names, e.g. "TestConnDef#3" for the third object made. Qt replaces a
// registered connection when another is added under the same name, so two objects with equal names
// must still differ here.
int g_qtConnectionCounter = 0;

// Strong suites for TLS 1.2 and older (TLS 1.3 keeps the library's own). Naming ciphers is also
// what makes the client library start TLS when no CA file is given.
const QString kTlsCiphers = QStringLiteral("HIGH:!aNULL:!MD5");
// The client library's "SSL connection error" and the server's "access denied".
const QString kErrTls = QStringLiteral("2026");
const QString kErrAccessDenied = QStringLiteral("1045");

// Builds the option string of the QMYSQL driver, its parts joined by ';'. Off gives just the
// ten-second timeout, Required adds the ciphers, and VerifyCA adds the CA file as well:
// "MYSQL_OPT_CONNECT_TIMEOUT=10;SSL_CIPHER=HIGH:!aNULL:!MD5;SSL_CA=/home/u/ca.pem". Throws KvError
// before any connection is tried when the CA file cannot be used.
QString ServerConnectOptions(const TConnDef& def)
{
    QStringList options{QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10")};
    const TTlsMode mode = def.TlsMode();
    if (mode == TTlsMode::Off)
        return options.join(QLatin1Char(';'));
    options << QStringLiteral("SSL_CIPHER=") + kTlsCiphers;
    if (mode == TTlsMode::VerifyCA) {
        const QString ca = def.TlsCAFile();
        if (ca.trimmed().isEmpty())
            throw KvError(QStringLiteral("Nie wskazano pliku certyfikatu CA, którym ma zostać sprawdzony certyfikat "
                                         "serwera."));
        // The driver splits its options at ';' and folds blanks, so such a name would reach it
        // changed or even add options of its own.
        if (ca.contains(QLatin1Char(';')) || ca.simplified() != ca)
            throw KvError(QStringLiteral("Ścieżka pliku certyfikatu CA nie może zawierać średnika, odstępów na "
                                         "początku lub końcu ani kilku odstępów z rzędu: %1")
                              .arg(QDir::toNativeSeparators(ca)));
        // Opened as a trial and closed again on return. A missing or unreadable file is thus named
        // to the user instead of surfacing later as a general TLS error; isFile() also turns away
        // a folder.
        QFile file(ca);
        if (!QFileInfo(ca).isFile() || !file.open(QIODevice::ReadOnly))
            throw KvError(QStringLiteral("Nie można odczytać pliku certyfikatu CA: %1").arg(QDir::toNativeSeparators(ca)),
                          file.errorString());
        options << QStringLiteral("SSL_CA=") + ca;
    }
    return options.join(QLatin1Char(';'));
}

// Turns the driver's error into a message the user can act on; it returns the error and leaves
// throwing to the caller. TLS is tested before access, and an error of neither kind passes through
// with the driver's own text, the server's name becoming the detail.
KvError ServerOpenError(const QSqlError& error, const TConnDef& def)
{
    const QString text = error.text();
    const QString code = error.nativeErrorCode();
    if (code == kErrTls || text.contains(QLatin1String("TLS/SSL"))) {
        if (def.TlsMode() == TTlsMode::VerifyCA)
            return KvError(QStringLiteral("Nie udało się nawiązać szyfrowanego połączenia (TLS) z serwerem %1: "
                                          "certyfikat serwera nie został potwierdzony przez plik CA %2.")
                               .arg(def.Server(), QDir::toNativeSeparators(def.TlsCAFile())),
                           text);
        return KvError(QStringLiteral("Nie udało się nawiązać szyfrowanego połączenia (TLS) z serwerem %1.")
                           .arg(def.Server()),
                       text);
    }
    if (code == kErrAccessDenied) {
        QString message = QStringLiteral("Serwer %1 odmówił dostępu użytkownikowi \"%2\". Sprawdź nazwę użytkownika "
                                         "i hasło.")
                              .arg(def.Server(), def.UserName());
        // A server refuses an account that demands TLS with the same code as a wrong password, so
        // without encryption both causes have to be offered.
        if (def.TlsMode() == TTlsMode::Off)
            message += QStringLiteral(" Jeśli konto wymaga połączenia szyfrowanego, włącz szyfrowanie TLS.");
        return KvError(message, text);
    }
    return KvError(text, def.Server());
}

// An empty path stays empty: a lone "/" would mean the root folder and would get past the
// isEmpty() tests in the constructor and in Startup.
QString WithSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Falls back to `def` in three cases: no settings object, no such entry, or an entry without a
// value. A stored false is therefore told apart from a setting that was never made.
bool RegBool(TConnSettings* s, const char* name, bool def)
{
    if (!s || !s->RegMain().Exists(QString::fromLatin1(name)) || s->RegMain().IsEmpty(QString::fromLatin1(name)))
        return def;
    return s->RegMain().GetBool(QString::fromLatin1(name));
}

} // namespace

QString MissingDatabaseMessage(const QString& path)
{
    return QStringLiteral("Nie ma bazy danych: %1").arg(QDir::toNativeSeparators(path));
}

// ---------------------------------------------------------------------------------------------

TDbConnection::TDbConnection(QString name, bool isMain)
    : m_name(std::move(name)), m_isMain(isMain),
      m_qtName(QStringLiteral("%1#%2").arg(m_name).arg(++g_qtConnectionCounter))
{
}

// The member's handle is dropped before removeDatabase, since Qt regards a connection as still in
// use while a QSqlDatabase copy refers to it.
TDbConnection::~TDbConnection()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_qtName);
    }
}

bool TDbConnection::Connected() const
{
    return m_db.isValid() && m_db.isOpen();
}

// Empty while the connection has no definition, or one whose DriverID matches no known kind.
// UseApplicationSchema tests for this before it picks the scripts.
QString TDbConnection::BaseId() const
{
    const TDriverLink* d = m_def.Driver();
    return d ? d->baseId : QString();
}

TDbDialect TDbConnection::Dialect() const
{
    return DialectFromBaseId(BaseId());
}

// ---------------------------------------------------------------------------------------------

TAnyDacModule::TAnyDacModule(QString localAppDataPath, TConnSettings* settings)
    : m_localAppData(WithSlash(std::move(localAppDataPath))), m_settings(settings), m_defs(m_localAppData),
      m_main(std::make_unique<TDbConnection>(QStringLiteral("MainADConnection"), true)),
      m_sec(std::make_unique<TDbConnection>(QStringLiteral("SecADConnection"), false))
{
    // Skipped for an empty path, which would otherwise give the relative folder "kopie_zap_sql/"
    // in whatever directory the program runs.
    if (!m_localAppData.isEmpty())
        FSQLBackupFolder = m_localAppData + QStringLiteral("kopie_zap_sql/");
    // In milliseconds: Ping runs every half minute, whether or not a connection is open.
    m_pingTimer.setInterval(30000);
    QObject::connect(&m_pingTimer, &QTimer::timeout, &m_pingTimer, [this] { Ping(); });
    m_pingTimer.start();
    TDbTransaction::SetLogger(m_main->m_qtName,
                              [this](const QString& what) { Log(m_main->Name() + QStringLiteral(": ") + what); });
}

TAnyDacModule::~TAnyDacModule()
{
    // The logger captured `this`, so it is withdrawn before the object goes.
    TDbTransaction::SetLogger(m_main->m_qtName, {});
    m_pingTimer.stop();
    // The secondary connection is closed before the main one. Nothing may be thrown out of a
    // destructor, so a failure to close one is swallowed and the other still gets its turn.
    for (TDbConnection* c : {m_sec.get(), m_main.get()}) {
        try {
            if (c->Connected())
                Disconnect(*c);
        } catch (...) {
        }
    }
}

void TAnyDacModule::Log(const QString& text, TConsoleKind kind)
{
    if (FOnConsolePut)
        FOnConsolePut(text, kind);
}

// Asks the list of definitions, not the connection's own copy. A connection whose definition has
// been removed or renamed therefore yields nullptr even while it is open.
const TDriverLink* TAnyDacModule::ActiveDriverLink(const TDbConnection& conn) const
{
    if (!conn.HasDef() || !m_defs.Find(conn.Def().Name()))
        return nullptr;
    return m_defs.Find(conn.Def().Name())->Driver();
}

QString TAnyDacModule::ActiveDriverBaseId(const TDbConnection& conn) const
{
    const TDriverLink* d = ActiveDriverLink(conn);
    return d ? d->baseId : QString();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TAnyDacModule::Startup()
{
    if (m_localAppData.isEmpty())
        throw KvError(QStringLiteral("ADManagerOnStartup: Incorrect PathTool.LocalAppData."));
    MakePrivateFolder(m_localAppData);
    m_defs.Load();

    // With at least one definition present no database is created. No remembered name means that
    // the user has chosen nothing yet, and the program starts unconnected; a remembered name that
    // the list lacks is an error.
    if (m_defs.Count() > 0) {
        const QString name = m_settings ? m_settings->RegMain().GetStr(Stng::DbConnDef) : QString();
        if (name.isEmpty())
            return;
        const TConnDef* def = m_defs.Find(name);
        if (!def)
            throw KvError(kLostDef, name);
        // Assigned even when automatic connecting is off, so that a later OpenDatabase with an
        // empty name knows what to open.
        Assign(*m_main, *def);
        if (RegBool(m_settings, "DbAutoConnect", true))
            OpenDatabase(*m_main, QString());
        return;
    }

    // The callback is asked when the setting says no, and `create` is tested again after it, so
    // the callback can still turn the creation on.
    bool create = RegBool(m_settings, Stng::DbCreateConnDef, true);
    if (!create && FPrepareDefConnDefNotify)
        FPrepareDefConnDefNotify(create);
    if (!create)
        return;
    const QString folder = m_localAppData + DefaultDBFolderName + QLatin1Char('/');
    // Follows the naming pattern of MakeConnDefName: the file name, then ", " and the display name
    // of the kind.
    TConnDef def(DefaultDBFileName + QStringLiteral(", ") + GetHumanDriverName(GetDriverLink("LocSQLiteDriver")));
    def.SetParam(QStringLiteral("DriverID"), QStringLiteral("LocSQLiteDriver"));
    def.SetParam(QStringLiteral("Database"), folder + DefaultDBFileName);
    // Read by OpenQt, which gives a database without tables the UTF-16 encoding.
    def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
    def.SetParam(QStringLiteral("MonitorBy"), QStringLiteral("Remote"));
    def.SetParam(QStringLiteral("DateTimeFormat"), QStringLiteral("String"));
    // Saved before the first opening, so the definition remains when that opening fails. The next
    // start then finds a definition and takes the branch above instead of creating another.
    m_defs.Add(def);
    m_defs.Save();
    MakePrivateFolder(folder);
    Assign(*m_main, def);
    // The first open goes through both phases as well, so that the new database is prepared
    // with foreign keys off and then worked on with them enforced.
    OpenDatabase(*m_main, QString(), true);
}

// Forgets a definition in three places: the main connection, the remembered name and the list. The
// database itself is not touched. The connection is closed while it still has its definition, and
// the definition is cleared afterwards.
void TAnyDacModule::DeleteConnDef(const QString& name)
{
    if (m_main->HasDef() && m_main->Def().Name() == name) {
        CloseDatabase(*m_main);
        m_main->m_def = TConnDef();
    }
    // A name left behind here would make the next Startup throw kLostDef if other definitions
    // remain.
    if (m_settings && m_settings->RegMain().GetStr(Stng::DbConnDef) == name) {
        m_settings->RegMain().SetStr(Stng::DbConnDef, QString());
        m_settings->SaveRegMain();
    }
    m_defs.Remove(name);
    m_defs.Save();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TAnyDacModule::Assign(TDbConnection& conn, const TConnDef& def)
{
    // Closed under the old definition, so that the closing notices still describe the database
    // that is being left.
    if (conn.Connected())
        Disconnect(conn);
    // A copy: later changes to the list do not reach this connection until it is assigned or
    // opened by another name.
    conn.m_def = def;
}

// An empty name reopens the definition the connection already has. On a KvError the connection
// ends up closed and m_onlyUpdate and m_foreignKeys go back to their working values; the
// definition stays, so the opening can be tried again.
void TAnyDacModule::OpenDatabase(TDbConnection& conn, const QString& connectionDefName, bool createMissing)
{
    // Only the first, preparing phase may make the file.
    struct CreateFlag {
        TDbConnection& c;
        // Runs on each way out, the early return and the throws included, so permission to create
        // a file does not outlast this call.
        ~CreateFlag() { c.m_createMissing = false; }
    } createFlag{conn};
    conn.m_createMissing = createMissing;
    try {
        // The name of the current definition is not looked up again; the copy held by the
        // connection is used as it is.
        if (!connectionDefName.isEmpty() && connectionDefName != conn.Def().Name()) {
            if (conn.Connected())
                Disconnect(conn);
            const TConnDef* def = m_defs.Find(connectionDefName);
            if (!def)
                throw KvError(QStringLiteral("Połączenie z bazą danych o tej nazwie nie istnieje."), connectionDefName);
            conn.m_def = *def;
        }
        // Nothing to open is not an error here, so a caller that needs a database has to ask
        // Connected() afterwards.
        if (!conn.HasDef())
            return;
        if (conn.Connected())
            Disconnect(conn);
        // Counted for each opening: a backup made during an earlier one does not cover the
        // upgrades of this one.
        m_backupMade = false;
        // Opened once: prepared and brought up to date with foreign keys off (an upgrade may
        // rebuild tables), then switched on for the program's work.
        conn.m_foreignKeys = false;
        // Makes AfterConnect leave out its csOpened notice, which would otherwise come before
        // foreign keys are on and the settings are reloaded.
        m_onlyUpdate = true;
        Connect(conn);
        conn.m_foreignKeys = true;
        m_onlyUpdate = false;
        try {
            if (conn.Dialect() == TDbDialect::SQLite)
                ExecSql(conn.m_db, QStringLiteral("PRAGMA foreign_keys = ON"));
            // The settings are read again after the upgrades, as a new opening would read them.
            if (!SettingsTableName.isEmpty() && m_settings && (conn.IsMain() || !PreventSecConnectionStructureUpdate)) {
                m_settings->CloseDbSettings(conn.IsMain());
                if (!m_settings->OpenDbSettings(conn.m_db, conn.IsMain()))
                    throw KvError(QStringLiteral("Brak ustawień bazy danych."));
            }
            if (conn.IsMain()) {
                StorageOnOpened(conn);
                Notify(conn, csOpened);
            }
        } catch (const KvError& e) {
            // Does not return: it closes the connection and throws, and the outer handler adds its
            // sentence.
            failPreparing(conn, e);
        }

    } catch (const KvError& e) {
        // An exception from Connect jumps over the two lines that end the preparing phase, so the
        // flags are put back here.
        m_onlyUpdate = false;
        conn.m_foreignKeys = true;
        // An error in closing is dropped, so that the user is told why the opening failed.
        try {
            if (conn.Connected())
                Disconnect(conn);
        } catch (const KvError&) {
        }
        throw KvError(kConnectFailed.arg(e.message()), e.detail());
    }
}

// Opens by way of OpenQt alone, without Connect and AfterConnect. No table is created, no
// structure upgraded, no settings loaded and no connection notice sent; the database is taken as
// it is.
void TAnyDacModule::OpenDatabaseReadOnly(TDbConnection& conn, const QString& connectionDefName)
{
    const TConnDef* def = m_defs.Find(connectionDefName);
    if (!def)
        throw KvError(kConnectFailed.arg(QStringLiteral("Połączenie z bazą danych o tej nazwie nie istnieje.")),
                      connectionDefName);
    if (conn.Connected())
        Disconnect(conn);
    conn.m_def = *def;
    conn.m_readOnly = true;
    try {
        OpenQt(conn);
        // SQLite is held to reading by the open option that OpenQt sets from m_readOnly. A server
        // has no such option here, so the session itself is told to start its transactions
        // read-only.
        if (conn.Dialect() == TDbDialect::MySQL)
            ExecSql(conn.m_db, QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
    } catch (const KvError& e) {
        conn.m_readOnly = false;
        if (conn.m_db.isValid()) {
            DropCachedStatements(conn.m_db);
            conn.m_db.close();
        }
        throw KvError(kConnectFailed.arg(e.message()), e.detail());
    }
    // The flag matters to OpenQt alone. Left set, it would make the next ordinary opening of this
    // connection read-only too.
    conn.m_readOnly = false;
    Log(conn.Name() + QStringLiteral(": database opened read-only."));
}

void TAnyDacModule::CloseDatabase(TDbConnection& conn)
{
    if (conn.Connected())
        Disconnect(conn);
}

void TAnyDacModule::OpenQt(TDbConnection& conn)
{
    const TDriverLink* driver = conn.Def().Driver();
    if (!driver)
        throw KvError(QStringLiteral("Nie określono rodzaju połączenia z bazą danych."));
    // Qt fixes the driver when a connection is added. Going from a SQLite definition to a server
    // one therefore needs the old connection removed first; with the same driver it is reused
    // under its name.
    if (conn.m_db.isValid() && conn.m_db.driverName() != driver->qtDriver) {
        conn.m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(conn.m_qtName);
    }
    if (!conn.m_db.isValid())
        conn.m_db = QSqlDatabase::addDatabase(driver->qtDriver, conn.m_qtName);
    if (!conn.m_db.isValid())
        throw KvError(QStringLiteral("Brak sterownika bazy danych %1 (%2).").arg(driver->displayName, driver->qtDriver));
    QSqlDatabase& db = conn.m_db;
    const TConnDef& def = conn.Def();
    // Otherwise a TLS connection followed by a SQLite one would still report the old cipher.
    conn.m_tlsCipher.clear();
    if (driver->baseId == QLatin1String("SQLite")) {
        db.setDatabaseName(def.Database());
        if (conn.m_readOnly) {
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY"));
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            // The database holds the business's customers and invoices: a new file is the user's
            // alone. SQLite gives its journal files the same mode. A file that is not there is a
            // mistyped or moved database unless a new one was asked for: an empty database in
            // its place would take invoices that belong in the real one.
            if (!def.Database().isEmpty() && def.Database() != QLatin1String(":memory:")) {
                if (!conn.m_createMissing && !QFileInfo::exists(def.Database()))
                    throw KvError(MissingDatabaseMessage(def.Database()), def.Database());
                // Comes before db.open(), because SQLite would otherwise create the missing file
                // itself with its ordinary mode.
                CreatePrivateFile(def.Database());
            }
        }
        if (!db.open())
            throw KvError(DbErrorText(db.lastError()), db.lastError().text() + QLatin1Char('\n') + def.Database());
        // The collation must exist before anything touches a table that uses it.
        RegisterNoCaseCollation(db);
        QSqlQuery q(db);
        // Concerns a database still without tables, such as a new file: the count is 0 and the
        // encoding is set. With one table or more the encoding stays, as SQLite cannot change it
        // afterwards. A read-only opening leaves this out because it must not write.
        if (!conn.m_readOnly &&
            def.Param(QStringLiteral("OpenMode")).compare(QLatin1String("CreateUTF16"), Qt::CaseInsensitive) == 0) {
            // A file without tables takes UTF-16 text before its first table is made.
            if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next() && q.value(0).toInt() == 0) {
                q.finish();
                ExecSql(db, QStringLiteral("PRAGMA encoding = 'UTF-16'"));
            }
            q.finish();
        }
        // SQLite keeps this switch for the connection and not in the file, so it has to be set at
        // each opening.
        ExecSql(db, conn.m_foreignKeys ? QStringLiteral("PRAGMA foreign_keys = ON")
                                       : QStringLiteral("PRAGMA foreign_keys = OFF"));
    } else {
        db.setHostName(def.Server());
        // Port() gives 0 when the parameter is missing or is not a number; no port is passed on
        // then.
        if (def.Port() > 0)
            db.setPort(def.Port());
        db.setDatabaseName(def.Database());
        db.setUserName(def.UserName());
        db.setPassword(def.Password());
        conn.m_tlsCipher = OpenServerConnection(db, def);
    }
}

// The common last step of OpenQt and TServerSession, which set host, user and password beforehand.
// Returns the name of the cipher in use; the result is empty just for a definition with TLS off,
// since an unencrypted connection is otherwise closed and refused.
QString OpenServerConnection(QSqlDatabase& db, const TConnDef& def)
{
    db.setConnectOptions(ServerConnectOptions(def));
    if (!db.open())
        throw ServerOpenError(db.lastError(), def);
    if (def.TlsMode() == TTlsMode::Off)
        return {};
    QString cipher;
    {
        // The row holds the variable's name and its value, hence column 1. A query that fails
        // leaves `cipher` empty and so counts as no encryption. The inner block ends the query
        // before the connection may be closed below.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'")) && q.next())
            cipher = q.value(1).toString();
    }
    // The client library silently stays in clear text with a server that offers no TLS.
    if (cipher.isEmpty()) {
        db.close();
        throw KvError(QStringLiteral("Serwer %1 nie zestawił połączenia szyfrowanego (TLS), a ustawienia połączenia "
                                     "go wymagają. Jeśli mimo to chcesz łączyć się z tym serwerem bez szyfrowania, "
                                     "wybierz w ustawieniach połączenia szyfrowanie \"Wyłączone\".")
                          .arg(def.Server()));
    }
    return cipher;
}

// Fails in two ways: an error of the opening itself is passed on unchanged, while one in
// AfterConnect goes through failPreparing and gets its wording. In both cases the connection is
// closed before the exception leaves.
void TAnyDacModule::Connect(TDbConnection& conn)
{
    Log(conn.Name() + QStringLiteral(": connecting to database."));
    // The application chooses its scripts for this connection's dialect here.
    Notify(conn, csOpening);
    try {
        OpenQt(conn);
        if (!conn.m_tlsCipher.isEmpty())
            Log(conn.Name() + QStringLiteral(": connection encrypted with TLS (%1).").arg(conn.m_tlsCipher));
    } catch (const KvError& e) {
        Log(conn.Name() + QStringLiteral(": Error. ") + e.message(), ckError);
        if (conn.m_db.isValid()) {
            // Prepared statements belong to the open connection, so they are released before it
            // closes.
            DropCachedStatements(conn.m_db);
            conn.m_db.close();
        }
        throw;
    }
    try {
        AfterConnect(conn);
    } catch (const KvError& e) {
        failPreparing(conn, e);
    }
}

// An opened connection that could not be prepared is closed with its settings and statements.
void TAnyDacModule::failPreparing(TDbConnection& conn, const KvError& e)
{
    Log(conn.Name() + QStringLiteral(": Error. ") + e.message(), ckError);
    // The settings work through this connection, so they are closed before it is. StructureCheck
    // may have closed them already, hence the test.
    if (m_settings && m_settings->DbSettings(conn.IsMain()))
        m_settings->CloseDbSettings(conn.IsMain());
    DropCachedStatements(conn.m_db);
    conn.m_db.close();
    throw KvError(kPrepareFailed.arg(e.message()), e.detail());
}

// The order matters: the file is checked before anything is written to it, the old settings table
// is converted before missing tables are looked for, and the structure is compared once the tables
// exist.
void TAnyDacModule::AfterConnect(TDbConnection& conn)
{
    Log(conn.Name() + QStringLiteral(": database connection established."));
    const TDbDialect dialect = conn.Dialect();
    QSqlDatabase& db = conn.m_db;
    if (dialect == TDbDialect::SQLite) {
        // A full check once per opening, in its preparing phase, unless the program runs it
        // beside the open database (its time grows with the file).
        if (m_onlyUpdate && !IntegrityCheckDeferred())
            IntegrityCheck(conn);
        // Must precede CreateMissingTables, for which a table named `settings` would already be
        // there, whatever its columns.
        MigrateOldSettingsTable(conn);
    }
    const TScriptSet* app = FCreateScriptComp;
    static const TScriptSet empty(TDbDialect::SQLite, {});
    static const TScriptSet emptyMy(TDbDialect::MySQL, {});
    // Scripts written for the other dialect must not run here. An empty set takes their place, and
    // just the manager's own tables are created.
    if (!app || app->Dialect() != dialect)
        app = dialect == TDbDialect::SQLite ? &empty : &emptyMy;
    const QStringList created = CreateMissingTables(db, ManagerScripts(dialect), *app, FCreateTableCallback,
                                                    [this](const QString& line) { Log(line); });
    // A database whose tables were all made just now holds nothing a backup could save.
    if (created.contains(QStringLiteral("dokument")) && created.contains(QStringLiteral("settings")))
        m_backupMade = true;

    // Remembered for the next Startup as soon as the tables exist, before the structure check. A
    // database whose upgrade fails is thus still the one chosen next time.
    if (conn.IsMain() && m_settings) {
        m_settings->RegMain().SetStr(Stng::DbConnDef, conn.Def().Name());
        m_settings->SaveRegMain();
    }
    if (!SettingsTableName.isEmpty() && m_settings && (conn.IsMain() || !PreventSecConnectionStructureUpdate))
        StructureCheck(conn);
    // While OpenDatabase is preparing, both steps are left to it, to follow once the settings have
    // been read again.
    if (conn.IsMain() && !m_onlyUpdate) {
        StorageOnOpened(conn);
        Notify(conn, csOpened);
    }
}

// Each problem gets its own line in the log, and all of them go into the error's detail. The
// exception ends the opening before AfterConnect changes any table.
void TAnyDacModule::IntegrityCheck(TDbConnection& conn)
{
    const QStringList messages = IntegrityProblems(conn.m_db);
    if (messages.isEmpty()) {
        Log(conn.Name() + QStringLiteral(": integrity check: ok."));
        return;
    }
    for (const QString& m : messages)
        Log(conn.Name() + QStringLiteral(": integrity check: ") + m, ckError);
    throw KvError(QStringLiteral("Plik bazy danych jest uszkodzony: %1").arg(conn.Def().Database()),
                  messages.join(QLatin1Char('\n')));
}

// An old table is known by its `value` column being of type TEXT; a database without the table
// returns no rows and is left alone. The old rows are not carried over: the new table starts with
// the entries inserted below.
void TAnyDacModule::MigrateOldSettingsTable(TDbConnection& conn)
{
    QSqlDatabase& db = conn.m_db;
    QSqlQuery q = ExecSql(db, QStringLiteral("PRAGMA table_info(`settings`)"));
    bool textValue = false;
    while (q.next())
        if (q.value(1).toString() == QLatin1String("value") &&
            q.value(2).toString().compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0)
            textValue = true;
    // A statement still reading would keep the schema locked against the ALTER TABLE below.
    q.finish();
    if (!textValue)
        return;
    Log(conn.Name() + QStringLiteral(": converting the old settings table."));
    // SQLite includes schema changes in a transaction, so the renaming, the new rows and the
    // dropping take effect together at Commit.
    TDbTransaction tr(db);
    ExecSql(db, QStringLiteral("ALTER TABLE `settings` RENAME TO `settings_old`"));
    // Renaming a table leaves its indexes with their names, and an index name is unique within the
    // database. The old one would block a new index of that name.
    ExecSql(db, QStringLiteral("DROP INDEX IF EXISTS `settings_unique`"));
    for (const QString& s : ManagerScripts(TDbDialect::SQLite).Script(QStringLiteral("settings")).Statements(TDbDialect::SQLite))
        ExecSql(db, s);
    auto insert = [&](const char* name, int type, const QByteArray& value) {
        ExecBound(db, QStringLiteral("INSERT INTO `settings` (`name`, `type`, `value`) VALUES (:p1, :p2, :p3)"),
                  {QString::fromLatin1(name), type, value});
    };
    // A temporary store that serves to turn plain values into the bytes kept in the `value`
    // column.
    TMemorySettings v;
    v.SetInt(QStringLiteral("i0"), 0);
    v.SetInt(QStringLiteral("i1"), 1);
    v.SetDateTime(QStringLiteral("now"), QDateTime::currentDateTime());
    v.SetBool(QStringLiteral("no"), false);
    insert("ManagerDbVersion", stInteger, v.Find(QStringLiteral("i0"))->SData());
    insert(Stng::LastUserId, stInteger, v.Find(QStringLiteral("i1"))->SData());
    // A date-time stored as a plain double, as the older release wrote it.
    insert(Stng::LastUserLoginDate, stDouble, v.Find(QStringLiteral("now"))->SData());
    insert(Stng::AutoLoginIfNoPass, stBool, QByteArray(1, '\0'));
    // With this entry present, StorageOnOpened does not take the converted database for a new one.
    insert(Stng::NewDbFirstRun, stBool, QByteArray(1, '\0'));
    ExecSql(db, QStringLiteral("DROP TABLE `settings_old`"));
    tr.Commit();
}

// Compares the stored manager version with 0, the one this code works with. A missing entry counts
// as 0. For example, 1 is refused as newer, while -1 leads to a backup and is then raised to 0.
// The application's own upgrades follow through the callback.
void TAnyDacModule::StructureCheck(TDbConnection& conn)
{
    try {
        TVariableList* list = m_settings->OpenDbSettings(conn.m_db, conn.IsMain());
        if (!list)
            throw KvError(QStringLiteral("Brak ustawień bazy danych."));
        const int managerVersion =
            list->Exists(QStringLiteral("ManagerDbVersion")) ? list->GetInt(QStringLiteral("ManagerDbVersion")) : 0;
        if (managerVersion > 0)
            throw KvError(NewerDatabaseMessage());
        if (managerVersion < 0) {
            // Taken before the transaction starts, so the copy shows the database as it was before
            // the upgrade.
            MakeBackup(conn);
            m_backupMade = true;
            TDbTransaction tr(conn.m_db);
            list->SetInt(QStringLiteral("ManagerDbVersion"), 0);
            list->Save();
            tr.Commit();
        }
        // m_backupMade is handed over so that the application's upgrade knows of a backup made
        // above, or of a database too new to need one.
        if (FStructUpdateCallback)
            FStructUpdateCallback(conn.m_db, conn.IsMain(), conn.BaseId(), m_backupMade);
    } catch (const KvError&) {
        // The settings were opened in this method, so they are closed again before the error goes
        // on to Connect.
        m_settings->CloseDbSettings(conn.IsMain());
        throw;
    }
}

void TAnyDacModule::StorageOnOpened(TDbConnection& conn)
{
    if (!m_settings)
        return;
    TVariableList* list = m_settings->DbSettings(true);
    // A missing entry marks a database opened for the first time. It stays true for that whole
    // session, until StorageOnClosing sets it to false.
    if (list && !list->Exists(Stng::NewDbFirstRun)) {
        list->SetBool(Stng::NewDbFirstRun, true);
        list->Save();
    }
    if (conn.Dialect() != TDbDialect::SQLite)
        return;
    // Indexes on UTF16NoCase columns are ordered by the locale and the comparing library: a
    // database last indexed under another version of them is re-indexed, once.
    const QString version = NoCaseCollationVersion();
    if (list && list->Exists(QStringLiteral("CollationVersion")) &&
        list->GetStr(QStringLiteral("CollationVersion")) == version)
        return;
    // The version is stored after the rebuilding has succeeded. If REINDEX throws, the old version
    // remains and the next opening tries again.
    ExecSql(conn.m_db, QStringLiteral("REINDEX"));
    Log(conn.Name() + QStringLiteral(": re-indexed for the collation %1.").arg(version));
    if (list) {
        list->SetStr(QStringLiteral("CollationVersion"), version);
        list->Save();
    }
}

void TAnyDacModule::StorageOnClosing(TDbConnection& conn)
{
    // Closing after a failure in the preparing phase must not end the "first run" state, because
    // the user has not yet worked with the database.
    if (!conn.IsMain() || m_onlyUpdate || !m_settings)
        return;
    if (TVariableList* list = m_settings->DbSettings(true))
        list->SetBool(Stng::NewDbFirstRun, false);
}

// Listeners of csClosing can still use the open database; those of csClosed cannot. Settings and
// cached statements are let go in between, before close(). The definition stays with the
// connection, so OpenDatabase with an empty name can reopen it.
void TAnyDacModule::Disconnect(TDbConnection& conn)
{
    Log(conn.Name() + QStringLiteral(": closing database connection."));
    Notify(conn, csClosing);
    StorageOnClosing(conn);
    if (conn.Connected() && m_settings && m_settings->DbSettings(conn.IsMain()))
        m_settings->CloseDbSettings(conn.IsMain());
    DropCachedStatements(conn.m_db);
    conn.m_db.close();
    conn.m_tlsCipher.clear();
    Notify(conn, csClosed);
    Log(conn.Name() + QStringLiteral(": database connection closed."));
}

void TAnyDacModule::Notify(TDbConnection& conn, TConnectionStatus status)
{
    if (FConnectionNotify)
        FConnectionNotify(conn, status);
}

// ---------------------------------------------------------------------------------------------

void TAnyDacModule::Ping()
{
    // The query keeps an idle server session from running into the server's timeout; a SQLite file
    // needs none. A lost connection is reported but neither closed nor reopened, so the message
    // returns at each tick while the connection still counts as open.
    for (TDbConnection* c : {m_main.get(), m_sec.get()}) {
        if (!c->Connected() || c->BaseId() != QLatin1String("MySQL"))
            continue;
        QSqlQuery q(c->m_db);
        if (!q.exec(QStringLiteral("SELECT 1")))
            Log(c->Name() + QStringLiteral(": ") + kConnectionLost, ckError);
    }
}

// Returns the path of the backup. The two kinds fail differently: for SQLite an error is logged
// and an empty string returned, unless the user cancelled, which is thrown on; for a server each
// KvError is thrown on.
QString TAnyDacModule::MakeBackup(TDbConnection& conn)
{
    ReportProgress(FOnProgress, pkBackup, ppPreparing);
    // Reports the end of the work on every way out, exceptions included, so that a progress
    // display opened by ppPreparing is closed again.
    struct Finished {
        const TProgressEvent& p;
        ~Finished() { ReportProgress(p, pkBackup, ppUnpreparing); }
    } finished{FOnProgress};
    TVariableList* list = m_settings ? m_settings->DbSettings(conn.IsMain()) : nullptr;
    if (conn.Dialect() == TDbDialect::SQLite) {
        QString file;
        try {
            file = BackupSqliteDatabase(conn.Db(), conn.Def().Database(),
                                        [this](const QString& l) { Log(l); }, FOnProgress);
        } catch (const KvError& e) {
            Log(QStringLiteral("MakeBackup: Failed: ") + e.message(), ckError);
            if (IsCancelled(e))
                throw;
            return {};
        }
        // Just the day is recorded, with the time set to midnight.
        if (list)
            list->SetDateTime(Stng::LastDbBackupDate, QDateTime(QDate::currentDate(), QTime(0, 0)));
        Log(QStringLiteral("MakeBackup: Done."));
        return file;
    }
    try {
        QString file = DumpServerDatabase(conn.Db(), FSQLBackupFolder, conn.Def().Server(), conn.Def().Database(),
                                          [this](const QString& l) { Log(l); }, FOnProgress, FPackServerBackups);
        Log(QStringLiteral("MakeBackup: Data saved."));
        if (list)
            list->SetDateTime(Stng::LastDbBackupDate, QDateTime(QDate::currentDate(), QTime(0, 0)));
        // Called for server dumps, not for SQLite copies. It runs inside the try block, so a
        // KvError from it is logged and thrown like a failed dump, although the file already
        // exists.
        if (FOnBackupMade)
            FOnBackupMade(conn.BaseId(), file);
        Log(QStringLiteral("MakeBackup: Done."));
        return file;
    } catch (const KvError& e) {
        Log(QStringLiteral("MakeBackup: Failed: ") + e.message(), ckError);
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Server helpers

QString QuoteServerIdentifier(const QString& name)
{
    // An identifier cannot be a bound parameter and has to be put into the SQL text, so the
    // characters are restricted instead of escaped; a backtick is not among them. "kalvero2db"
    // comes back in backticks, while "my-db" or an empty name throws.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    if (!ok.match(name).hasMatch())
        throw KvError(QStringLiteral("Nieprawidłowa nazwa bazy danych: \"%1\". Dozwolone są litery łacińskie, "
                                     "cyfry oraz znaki _ i $ (najwyżej 64 znaki).")
                          .arg(name));
    return QLatin1Char('`') + name + QLatin1Char('`');
}

namespace {
// A short-lived server connection without a database.
struct TServerSession {
    // A random name for each session, so that two of them never share an entry in Qt's list of
    // connections.
    QString qtName = QStringLiteral("kv_server_probe_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSqlDatabase db;
    explicit TServerSession(const TConnDef& def)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), qtName);
        db.setHostName(def.Server());
        if (def.Port() > 0)
            db.setPort(def.Port());
        db.setUserName(def.UserName());
        db.setPassword(def.Password());
        try {
            OpenServerConnection(db, def);
        } catch (const KvError&) {
            // The destructor does not run for an object whose constructor throws, so the
            // connection is unregistered here, the handle first and then the name.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName);
            throw;
        }
    }
    ~TServerSession()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName);
    }
};
} // namespace

// False means that USE failed, which also happens when the user has no rights to an existing
// database. A bad name or a failed connection throws instead.
bool TAnyDacModule::ServerDatabaseExists(const TConnDef& def)
{
    const QString quoted = QuoteServerIdentifier(def.Database());
    TServerSession s(def);
    QSqlQuery q(s.db);
    return q.exec(QStringLiteral("USE ") + quoted);
}

void TAnyDacModule::CreateServerDatabase(const TConnDef& def)
{
    // Checked outside the try block, so a bad name is reported in its own words and not as missing
    // rights on the server.
    const QString quoted = QuoteServerIdentifier(def.Database());
    try {
        TServerSession s(def);
        QSqlQuery q(s.db);
        // Without IF NOT EXISTS, an existing database of that name is an error and is not silently
        // taken over.
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + quoted +
                    QStringLiteral(" default character set utf8 collate utf8_unicode_ci")))
            throw KvError(q.lastError().text());
    } catch (const KvError& e) {
        throw KvError(QStringLiteral("Nie udalo się utworzyć bazy danych na serwerze. Być może brak odpowiednich "
                                     "uprawnień. Treść błędu:\r\n%1")
                          .arg(e.message()));
    }
}

// Tries a definition on a connection of its own, leaving the main and secondary ones as they are.
// It stops after OpenQt, so no tables are created and no notices sent. Returns the TLS cipher,
// empty for SQLite or with encryption off.
QString TAnyDacModule::TestConnection(const TConnDef& def)
{
    if (!def.Driver())
        throw KvError(kConnectFailed.arg(QStringLiteral("Nie określono rodzaju połączenia z bazą danych.")));
    // Called for its check alone: an unusable name is refused before the server is contacted.
    if (def.Driver()->baseId == QLatin1String("MySQL"))
        QuoteServerIdentifier(def.Database());
    TDbConnection probe(QStringLiteral("TestConnDef"), false);
    probe.m_def = def;
    // The definition dialog asks before a new file is made, then tests by making it.
    probe.m_createMissing = true;
    try {
        OpenQt(probe);
        probe.m_db.close();
    } catch (const KvError& e) {
        throw KvError(kConnectFailed.arg(e.message()), e.detail());
    }
    return probe.m_tlsCipher;
}

// ---------------------------------------------------------------------------------------------

void UseApplicationSchema(TAnyDacModule& module)
{
    TAnyDacModule* m = &module;
    // The earlier handler is kept and called after the new one. A handler assigned to
    // FConnectionNotify after this function would replace both, and the scripts would no longer be
    // chosen.
    auto previous = module.FConnectionNotify;
    module.FConnectionNotify = [m, previous](TDbConnection& conn, TConnectionStatus status) {
        // Connect sends csOpening before it opens the database, so the scripts are in place when
        // AfterConnect reads FCreateScriptComp. A connection without a known driver keeps the
        // previous choice.
        if (status == csOpening && !conn.BaseId().isEmpty())
            m->FCreateScriptComp = &AppScripts(conn.Dialect());
        if (previous)
            previous(conn, status);
    };
    module.FCreateTableCallback = SeedApplicationTable;
    module.FStructUpdateCallback = [m](QSqlDatabase& db, bool isMain, const QString& baseId, bool& backupMade) {
        // Refers to an object owned by the module, so the backup function below can hold it by
        // reference while the update runs.
        TDbConnection& conn = isMain ? m->MainADConnection() : m->SecADConnection();
        TVariableList* list = m->Settings() ? m->Settings()->DbSettings(isMain) : nullptr;
        UpdateTablesCallback(
            db, list, baseId, backupMade, [m, &conn] { m->MakeBackup(conn); },
            [m](const QString& sender, const QString& text) {
                if (m->FLogInfo)
                    m->FLogInfo(sender, text);
                else
                    m->Log(sender + QStringLiteral(": ") + text);
            });
    };
}
