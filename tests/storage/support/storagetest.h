#pragma once

#include <memory>

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "storage/connection.h"
#include "storage/connsettings.h"
#include "storage/schema.h"

// The shape of a database read from its catalogue: per table the columns in order
// ("name TYPE [NN] [PK]", types and flags only when asked) and the indexes by name
// ("U:" or "I:" followed by the column list). Constraint indexes without a name of their own
// are listed as "unique(cols)".
struct TSchemaShape {
    QMap<QString, QStringList> columns;
    QMap<QString, QMap<QString, QString>> indexes;
};
TSchemaShape DescribeSchema(QSqlDatabase& db, bool withTypes);

// The rows of every table in a comparable text form (numbers normalised), sorted; `skip` names
// columns to leave out as "table.column".
QMap<QString, QStringList> TableRows(QSqlDatabase& db, const QStringList& tables, const QStringList& skip = {});

// The private test server of the build (scripts/mariadb-test-server.sh through CTest). A test
// that needs it and finds no server fails.
struct TServerParams {
    QString host, user, password;
    int port = 0;
    bool valid() const { return port > 0 && !host.isEmpty(); }
};
TServerParams ServerParams();

// A database of its own on the test server for one test, dropped at the end.
class TServerDatabase {
public:
    explicit TServerDatabase(const QString& tag);
    ~TServerDatabase();
    const QString& Name() const { return m_name; }
    TConnDef Def(const QString& defName = QStringLiteral("server")) const;
    // A plain Qt connection to the database (not through the module).
    QSqlDatabase Open(const QString& connName) const;

private:
    QString m_name;
};

// A connection module over a temporary data folder with the application schema wired in and
// the log collected.
struct TModuleFixture {
    QTemporaryDir dir;
    TBasicConnSettings settings;
    QStringList log;
    std::unique_ptr<TAnyDacModule> module;

    TModuleFixture();
    QString DataPath() const { return dir.path() + QStringLiteral("/"); }
    // Adds a SQLite definition for `file` (created when missing) and returns its name.
    QString AddSqliteDef(const QString& file);
    QString AddDef(const TConnDef& def);
    TVariableList* DbMain() { return settings.DbSettings(true); }
};

// Opens a plain SQLite connection with the collation registered (no preparation).
QSqlDatabase OpenPlainSqlite(const QString& file, const QString& connName, bool utf16 = true);

// Older databases for the upgrade tests. A dump is one SQL statement per line.
QString DumpDatabase(QSqlDatabase& db, TDbDialect dialect);
void LoadDump(QSqlDatabase& db, const QString& dump);
// Creates the layout of `version` (base scripts, seed rows, steps 1..version) with a few rows
// of sample data in it.
void BuildOldDatabase(QSqlDatabase& db, TDbDialect dialect, int version);
QString FixturePath(TDbDialect dialect, int version);

void RemoveQtConnection(const QString& name);
