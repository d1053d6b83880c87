#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "storage/dbdialect.h"

class QSqlDatabase;

// The creation script of one table in one dialect, kept as parts so that upgrade steps can
// insert column definitions at chosen places and still run the table's own script.
struct TTableScript {
    QString name;
    QStringList columns;     // column definitions in table order, each starting with `name`
    QStringList constraints; // table constraints after the columns (keys, references)
    QStringList indexes;     // CREATE INDEX statements run after the table

    // CREATE TABLE followed by the index statements.
    QStringList Statements(TDbDialect dialect) const;
    // The definition of a column, or empty.
    QString ColumnDef(const QString& column) const;
    QStringList ColumnNames() const;
    // A copy with `defs` inserted after the column `after`; throws KvError when it is missing.
    TTableScript WithColumnsAfter(const QString& after, const QStringList& defs) const;
};

// One set of creation scripts: the connection layer's (settings, users, permissions) or the
// application's, in creation order. Scripts hold the base layout (version 0); the upgrade steps
// bring it to TAppDataUpdater::AppDbVersion.
class TScriptSet {
public:
    TScriptSet(TDbDialect dialect, std::vector<TTableScript> scripts)
        : m_dialect(dialect), m_scripts(std::move(scripts))
    {
    }
    TDbDialect Dialect() const { return m_dialect; }
    const std::vector<TTableScript>& Scripts() const { return m_scripts; }
    // Throws KvError when there is no script of that name.
    const TTableScript& Script(const QString& table) const;
    bool Has(const QString& table) const;

private:
    TDbDialect m_dialect;
    std::vector<TTableScript> m_scripts;
};

const TScriptSet& ManagerScripts(TDbDialect dialect);
// The script of `ksef_dokument` (part of AppScripts), for the upgrade step that adds it.
TTableScript KsefDokumentScript(TDbDialect dialect);
// The script of `kontrahent_wl` (part of AppScripts), for the upgrade step that adds it.
TTableScript KontrahentWlScript(TDbDialect dialect);
const TScriptSet& AppScripts(TDbDialect dialect);

// Names of the tables present in the database (the connection's catalogue and schema).
QStringList ExistingTables(const QSqlDatabase& db);

// One table just created: `statement` is the prepared insert the connection layer used for the
// table (for `permission` and `role_permission`), otherwise empty.
using TCreateTableCallback =
    std::function<void(QSqlDatabase& db, const QString& statement, const QString& table)>;
using TLogFn = std::function<void(const QString& line)>;

// Creates every table of the two script sets that the database lacks, in order, seeds each
// new table and calls `onCreated` for it, all in one transaction. Returns the created tables.
// Any failure rolls back and is thrown as KvError.
QStringList CreateMissingTables(QSqlDatabase& db, const TScriptSet& manager, const TScriptSet& app,
                                const TCreateTableCallback& onCreated, const TLogFn& log);

// The application's seeding hook: the rows of `vat`, `waluta`, `jm`, `jml`, `formaplatn`,
// `formatplatnl` and the application permissions. Other tables are left alone.
void SeedApplicationTable(QSqlDatabase& db, const QString& statement, const QString& table);

// Columns a later module writes that the version-9 layout lacks; added at every open when
// missing (idempotent). Returns the columns added as "table.column".
QStringList EnsureExtraColumns(QSqlDatabase& db, TDbDialect dialect);
