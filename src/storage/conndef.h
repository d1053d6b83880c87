#pragma once

#include <vector>

#include <QList>
#include <QPair>
#include <QString>

// The three kinds of database a user can choose. Everything dialect-dependent tests `baseId`.
struct TDriverLink {
    QString id;            // LocSQLiteDriver, SrvMySQLDriver, SrvMariaDbDriver
    QString baseId;        // "SQLite" or "MySQL"
    QString displayName;   // "Lokalna baza SQLite", "Serwer MySQL", "Serwer MariaDB"
    QString clientLibrary; // the client library the kind loads on this platform
    QString qtDriver;      // QSQLITE or QMYSQL
};

const std::vector<TDriverLink>& DriverLinks();
// The driver whose id, or failing that whose base id, equals `driverId`; nullptr when none.
const TDriverLink* GetDriverLink(const QString& driverId);
QString GetHumanDriverName(const TDriverLink* d);
// Display names of the three kinds with their drivers, for a picker.
QList<QPair<QString, const TDriverLink*>> GetDriverObjects();

// Encryption of a server connection: none; TLS required (any server certificate); TLS required
// with the server's certificate chain checked against a CA file of the user's choice.
enum class TTlsMode { Off, Required, VerifyCA };

// A named set of connection parameters (a section of "ADConnDef.ini"). Parameters keep the
// order in which they were set. The password of a server definition is a parameter in memory
// only: the file never holds it (see TConnDefs).
class TConnDef {
public:
    TConnDef() = default;
    explicit TConnDef(QString name) : m_name(std::move(name)) {}

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    QString Param(const QString& key) const;
    void SetParam(const QString& key, const QString& value);
    void RemoveParam(const QString& key);
    bool HasParam(const QString& key) const;
    const QList<QPair<QString, QString>>& Params() const { return m_params; }

    QString DriverID() const { return Param(QStringLiteral("DriverID")); }
    QString Database() const { return Param(QStringLiteral("Database")); }
    QString Server() const { return Param(QStringLiteral("Server")); }
    int Port() const { return Param(QStringLiteral("Port")).toInt(); }
    QString UserName() const { return Param(QStringLiteral("User_Name")); }
    QString Password() const { return Param(QStringLiteral("Password")); }
    const TDriverLink* Driver() const { return GetDriverLink(DriverID()); }
    // Parameter "TLS" ("Off", "Required", "VerifyCA"). A definition without it, or with a value
    // the program does not know, requires TLS: nothing falls back to clear text unasked.
    TTlsMode TlsMode() const;
    void SetTlsMode(TTlsMode mode);
    // Parameter "TLS_CA": the CA file (PEM) of the VerifyCA mode.
    QString TlsCAFile() const { return Param(QStringLiteral("TLS_CA")); }

private:
    QString m_name;
    QList<QPair<QString, QString>> m_params;
};

// The connection definitions of a user: "ADConnDef.ini" in the local application data folder.
// Passwords of server definitions are kept apart, in "ADConnDef.pass" beside it, readable only
// by the user (mode 0600).
class TConnDefs {
public:
    static constexpr int MaxDefs = 4;

    explicit TConnDefs(QString folder = {});

    QString FileName() const;
    QString SecretFileName() const;
    // Reads the file (a missing file means no definitions). Throws KvError on a read error.
    void Load();
    // Writes the file and the password file. Throws KvError on a write error.
    void Save() const;

    int Count() const { return static_cast<int>(m_defs.size()); }
    const TConnDef& At(int index) const { return m_defs.at(static_cast<size_t>(index)); }
    const TConnDef* Find(const QString& name) const;
    // Adds a definition; throws KvError "Obecnie nie ma możliwości tworzenia większej liczby
    // połączeń." when four exist already, and on a duplicate or unusable name.
    void Add(const TConnDef& def);
    // Replaces the definition named `oldName` (the name may change).
    void Update(const QString& oldName, const TConnDef& def);
    bool Remove(const QString& name);

    // The unique name for a definition: file name (SQLite) or database " na " server, then ", "
    // and the kind's display name; " (n)" is appended while the name is taken. `ignore` is a
    // name that does not count as taken (the definition being edited).
    QString MakeConnDefName(const TConnDef& def, const QString& ignore = {}) const;

private:
    QString m_folder;
    std::vector<TConnDef> m_defs;
};
