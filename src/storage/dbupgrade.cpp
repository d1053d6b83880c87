#include "storage/dbupgrade.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "document/kverror.h"
#include "document/settingnames.h"
#include "document/variablelist.h"
#include "storage/dbtransaction.h"
#include "storage/numbering.h"
#include "storage/sqlquery.h"

namespace {

// A process-wide hook, built at first use. While it is empty, step 2 falls back to TNumbering to
// name the schemes.
std::function<void(QSqlDatabase&)>& SymbolFiller()
{
    static std::function<void(QSqlDatabase&)> filler;
    return filler;
}

const QString kVersionKey = Stng::AppDbVersion;

} // namespace

QString NewerDatabaseMessage()
{
    return QStringLiteral("Aktualna baza danych została utworzona przez aplikację w nowszej wersji. Dalsze używanie "
                          "programu nie jest zalecane. Proszę przeinstalować program używając nowszej wersji "
                          "instalatora.");
}

void TAppDataUpdater::SetEmptyNumerSymbolFiller(std::function<void(QSqlDatabase&)> filler)
{
    SymbolFiller() = std::move(filler);
}

TAppDataUpdater::TAppDataUpdater(QSqlDatabase& db, TVariableList* dbSettings, const QString& driverBaseId)
    : m_db(db), m_settings(dbSettings), m_dialect(DialectFromBaseId(driverBaseId))
{
    if (!m_settings)
        throw KvError(QStringLiteral("TAppDataUpdater: brak ustawień bazy danych."));
}

void TAppDataUpdater::Log(const QString& text, const QString& sender)
{
    if (FLogInfo)
        FLogInfo(sender, text);
}

void TAppDataUpdater::Exec(const QString& sql)
{
    ExecSql(m_db, sql);
}

int TAppDataUpdater::CallNeededUpdates(bool doBackup)
{
    const int v = m_settings->Exists(kVersionKey) ? m_settings->GetInt(kVersionKey) : 0;
    if (v > AppDbVersion)
        throw KvError(NewerDatabaseMessage());
    if (v == AppDbVersion)
        return 0;
    if (doBackup && FMakeBackup)
        FMakeBackup();
    Log(QStringLiteral("Updating started."));
    int last = 0;
    for (int n = std::max(v, 0) + 1; n <= AppDbVersion; ++n) {
        RunStep(n);
        last = n;
    }
    Log(QStringLiteral("Updating finished."));
    if (m_dialect.IsSqlite()) {
        Log(QStringLiteral("VACUUM started."));
        Exec(QStringLiteral("VACUUM"));
        Log(QStringLiteral("VACUUM finished."));
    }
    return last;
}

void TAppDataUpdater::RunStep(int n)
{
    if (n < 1 || n > AppDbVersion)
        return;
    Log(QStringLiteral("Begin update %1.").arg(n));
    try {
        TDbTransaction tr(m_db);
        switch (n) {
        case 1: Update_1(); break;
        case 2: Update_2(); break;
        case 3: Update_3(); break;
        case 4: Update_4(); break;
        case 5: Update_5(); break;
        case 6: Update_6(); break;
        case 7: Update_7(); break;
        case 8: Update_8(); break;
        case 9: Update_9(); break;
        case 10: Update_10(); break;
        case 11: Update_11(); break;
        case 12: Update_12(); break;
        case 13: Update_13(); break;
        case 14: Update_14(); break;
        case 15: Update_15(); break;
        case 16: Update_16(); break;
        }
        m_settings->SetInt(kVersionKey, n);
        m_settings->Save();
        tr.Commit();
    } catch (const KvError& e) {
        Log(QStringLiteral("Update %1 failed. %2").arg(n).arg(e.message()));
        // The list must not keep a version the database did not reach.
        m_settings->SetInt(kVersionKey, n - 1);
        throw KvError(QStringLiteral("Update %1: %2").arg(n).arg(e.message()), e.detail());
    }
    Log(QStringLiteral("Update %1 done.").arg(n));
}

// ---------------------------------------------------------------------------------------------
// SQLite rebuilds. The new table always comes from the table's own creation script with the
// new columns inserted, so its layout is the one a new database gets.
// SQLite ignores PRAGMA foreign_keys inside a step's transaction: the connection that runs the
// steps is opened with foreign keys off (TAnyDacModule::OpenDatabase), so dropping a parent
// table neither fails on nor deletes the rows that refer to it.

int TAppDataUpdater::ForeignKeysPragma()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

static QStringList IndexesOf(QSqlDatabase& db, const QString& table)
{
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no sql text and cannot be
    // dropped by hand, so they are left out.
    QSqlQuery q = ExecBound(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=:t AND sql IS NOT NULL"), {table});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

static QStringList ColumnsOf(QSqlDatabase& db, const QString& table)
{
    QStringList out;
    const QSqlRecord rec = db.record(table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

// Rename and copy: the old table becomes <name>_old, the script makes the new one with its
// indexes, rows are copied column by column matched by name, the old table is dropped.
void TAppDataUpdater::RebuildByRename(const TTableScript& script, const QStringList& dropIndexes, bool dropAllIndexes)
{
    const QString table = script.name;
    const QString old = table + QStringLiteral("_old");
    // Index names are unique in the whole SQLite database and indexes follow a renamed table, so
    // the old ones have to go before the script creates its own under the same names.
    for (const QString& idx : dropIndexes)
        Exec(QStringLiteral("DROP INDEX IF EXISTS `%1`").arg(idx));
    if (dropAllIndexes)
        for (const QString& idx : IndexesOf(m_db, table))
            Exec(QStringLiteral("DROP INDEX IF EXISTS `%1`").arg(idx));
    // Other tables' references keep naming the table, not its renamed copy.
    Exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    Exec(QStringLiteral("ALTER TABLE `%1` RENAME TO `%2`").arg(table, old));
    Exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    for (const QString& stmt : script.Statements(TDbDialect::SQLite))
        Exec(stmt);
    const QStringList oldCols = ColumnsOf(m_db, old);
    QStringList common;
    // Only columns present on both sides are copied. For `numer` in step 2 the old table has no
    // `symbol` or `opis`, so both stay out of the list and start as NULL. An old column that the
    // script lacks is lost with the old table.
    for (const QString& c : script.ColumnNames())
        if (oldCols.contains(c, Qt::CaseInsensitive))
            common << QLatin1Char('`') + c + QLatin1Char('`');
    // %2 is used twice, so both column lists have the same order, and values cannot shift even
    // though the new columns sit in the middle.
    Exec(QStringLiteral("INSERT INTO `%1` (%2) SELECT %2 FROM `%3`").arg(table, common.join(QLatin1Char(',')), old));
    Exec(QStringLiteral("DROP TABLE `%1`").arg(old));
}

// Copy through a scratch table: the rows wait in kalvero2_temp_table while the table is made
// again by its script, then come back with the new columns set to their initial values.
void TAppDataUpdater::RebuildThroughScratch(const TTableScript& script, const QStringList& newColumns,
                                            const QStringList& initialValues, const std::function<void()>& probe)
{
    const QString table = script.name;
    Exec(QStringLiteral("DROP TABLE IF EXISTS kalvero2_temp_table"));
    // This copy holds names and values but no keys, constraints or indexes; those come from the
    // script.
    Exec(QStringLiteral("CREATE TABLE kalvero2_temp_table AS SELECT * FROM `%1`").arg(table));
    if (probe)
        probe();
    const QStringList oldCols = ColumnsOf(m_db, QStringLiteral("kalvero2_temp_table"));
    // Dropping the table takes its indexes along, so unlike the rename way no index has to be
    // dropped first.
    Exec(QStringLiteral("DROP TABLE `%1`").arg(table));
    for (const QString& stmt : script.Statements(TDbDialect::SQLite))
        Exec(stmt);
    // Both lists grow together, so entry i of one feeds entry i of the other. In step 6 the target
    // `adres`,`kod` is fed by `adres`,NULL. A column found in neither place is left out and takes
    // its default.
    QStringList target, source;
    for (const QString& c : script.ColumnNames()) {
        // newColumns and initialValues go in pairs by position and need the same length. The
        // values are SQL text pasted into the SELECT, such as NULL or 0.
        const int k = newColumns.indexOf(c);
        if (k >= 0) {
            target << QLatin1Char('`') + c + QLatin1Char('`');
            source << initialValues[k];
        } else if (oldCols.contains(c, Qt::CaseInsensitive)) {
            target << QLatin1Char('`') + c + QLatin1Char('`');
            source << QLatin1Char('`') + c + QLatin1Char('`');
        }
    }
    Exec(QStringLiteral("INSERT INTO `%1` (%2) SELECT %3 FROM kalvero2_temp_table")
             .arg(table, target.join(QLatin1Char(',')), source.join(QLatin1Char(','))));
    Exec(QStringLiteral("DROP TABLE kalvero2_temp_table"));
}

static const TTableScript& Base(const QString& table)
{
    return AppScripts(TDbDialect::SQLite).Script(table);
}

// Differs from the layout in step 2 only in `termin`, which is INTEGER here and DATE there.
static TTableScript FormaplatnV3()
{
    return Base(QStringLiteral("formaplatn"))
        .WithColumnsAfter(QStringLiteral("forma_id"),
                          {QStringLiteral("`bank_id` INTEGER"), QStringLiteral("`termin` INTEGER"),
                           QStringLiteral("`zapl_cal` BOOL")});
}

// Each step passes the columns the table should have when it ends: step 7 neither flag, step 8
// `ukryty`, step 9 both. Leaving out a flag that an earlier step set would drop that column,
// because the rebuild copies only what the script names.
static TTableScript TowarWith(bool gtu, bool ukryty)
{
    QStringList afterNazwa{QStringLiteral("`usluga` BOOL NOT NULL DEFAULT 0")};
    if (gtu)
        afterNazwa << QStringLiteral("`gtu` INTEGER DEFAULT 0");
    TTableScript s = Base(QStringLiteral("towar")).WithColumnsAfter(QStringLiteral("nazwa"), afterNazwa);
    if (ukryty)
        s = s.WithColumnsAfter(QStringLiteral("limit"), {QStringLiteral("`ukryty` BOOL NOT NULL DEFAULT 0")});
    return s;
}

// ---------------------------------------------------------------------------------------------
// The steps

void TAppDataUpdater::Update_1()
{
    Log(QStringLiteral("Update 1. Changing dok_numer index."));
    Exec(m_dialect.DropIndex(QStringLiteral("dok_numer"), QStringLiteral("dokument")));
    Exec(QStringLiteral("CREATE INDEX dok_numer ON dokument(num_rok_mies,num_num,numer,dok_id)"));
}

void TAppDataUpdater::Update_2()
{
    Log(QStringLiteral("Update 2. Adding fields (symbol, opis) to \"numer\" table and fields (bank_id, termin, "
                       "zapl_cal) to \"formaplatn\" table."));
    if (m_dialect.IsSqlite()) {
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        RebuildByRename(Base(QStringLiteral("numer"))
                            .WithColumnsAfter(QStringLiteral("num_id"),
                                              {QStringLiteral("`symbol` WVARCHAR(40) NULL COLLATE UTF16NoCase"),
                                               QStringLiteral("`opis` WTEXT NULL COLLATE UTF16NoCase")}),
                        {QStringLiteral("numer_dok_typ")}, true);
        Exec(QStringLiteral("CREATE INDEX numer_symbol ON numer(`symbol`)"));
        RebuildByRename(Base(QStringLiteral("formaplatn"))
                            .WithColumnsAfter(QStringLiteral("forma_id"),
                                              {QStringLiteral("`bank_id` INTEGER"), QStringLiteral("`termin` DATE"),
                                               QStringLiteral("`zapl_cal` BOOL")}),
                        {}, true);
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        Exec(QStringLiteral("ALTER TABLE numer ADD `symbol` VARCHAR(40) NULL AFTER num_id"));
        Exec(QStringLiteral("ALTER TABLE numer ADD `opis` TEXT NULL AFTER `symbol`"));
        Exec(QStringLiteral("CREATE INDEX numer_symbol ON numer(`symbol`)"));
        Exec(QStringLiteral("ALTER TABLE formaplatn ADD `bank_id` INTEGER AFTER `forma_id`"));
        Exec(QStringLiteral("ALTER TABLE formaplatn ADD `termin` DATE AFTER `bank_id`"));
        Exec(QStringLiteral("ALTER TABLE formaplatn ADD `zapl_cal` BOOL AFTER `termin`"));
    }
    // Schemes made before names existed get their automatic names.
    if (SymbolFiller())
        SymbolFiller()(m_db);
    else
        TNumbering::AutoUpdateEmptySymbolsInTableNumer(m_db);
}

void TAppDataUpdater::Update_3()
{
    Log(QStringLiteral("Update 3. Changing type of field formaplatn.termin."));
    if (m_dialect.IsSqlite()) {
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        RebuildByRename(FormaplatnV3(), {}, true);
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        Exec(QStringLiteral("ALTER TABLE formaplatn CHANGE `termin` `termin` INTEGER"));
    }
}

void TAppDataUpdater::Update_4()
{
    Log(QStringLiteral("Update 4. Adding fields (waluta_b, dozaplaty_b, pozdozapl_b, data_dost_dok, user_id) to "
                       "\"dokument\" table."));
    if (m_dialect.IsSqlite()) {
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        const TTableScript s =
            Base(QStringLiteral("dokument"))
                .WithColumnsAfter(QStringLiteral("dok_id"), {QStringLiteral("`user_id` INTEGER")})
                .WithColumnsAfter(QStringLiteral("pozdozapl"),
                                  {QStringLiteral("`waluta_b` WVARCHAR(3)"), QStringLiteral("`dozaplaty_b` NUMERIC(12,2)"),
                                   QStringLiteral("`pozdozapl_b` NUMERIC(12,2)"), QStringLiteral("`data_dost_dok` DATE")});
        RebuildByRename(s,
                        {"dok_nabywca", "dok_datawyst_old", "dok_datawyst", "dok_numer_old", "dok_numer", "dok_termin",
                         "dok_pozdozapl", "dok_guid"},
                        true);
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        Exec(QStringLiteral("ALTER TABLE dokument ADD `waluta_b` CHAR(3) NULL AFTER `pozdozapl`"));
        Exec(QStringLiteral("ALTER TABLE dokument ADD `dozaplaty_b` NUMERIC(12,2) NULL AFTER `waluta_b`"));
        Exec(QStringLiteral("ALTER TABLE dokument ADD `pozdozapl_b` NUMERIC(12,2) NULL AFTER `dozaplaty_b`"));
        Exec(QStringLiteral("ALTER TABLE dokument ADD `data_dost_dok` DATE NULL AFTER `pozdozapl_b`"));
        Exec(QStringLiteral("ALTER TABLE dokument ADD `user_id` INTEGER NULL AFTER `dok_id`"));
    }
    // Documents stored before users existed belong to the administrator and count as
    // delivered on their issue date.
    Exec(QStringLiteral("UPDATE dokument SET user_id = 1, data_dost_dok = datawyst"));
}

void TAppDataUpdater::Update_5()
{
    Log(QStringLiteral("Update 5. Adding \"reverse charge\" VAT rate."));
    // Adds data, not structure, so one statement serves both databases. It is a plain insert, and
    // the version stored with the step keeps it from running again.
    ExecBound(m_db, QStringLiteral("INSERT INTO `vat` (`stawka`, `skrot`, `opis`, `enabled`) VALUES (:p1, :p2, :p3, :p4)"),
              {-4, QStringLiteral("OO"), QStringLiteral("odwrotne obciążenie"), 1});
}

void TAppDataUpdater::Update_6()
{
    Log(QStringLiteral("Update 6. Adding fields (kod, miejscowosc, kraj) to \"kontrahent\" table."));
    if (m_dialect.IsSqlite()) {
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        RebuildThroughScratch(Base(QStringLiteral("kontrahent"))
                                  .WithColumnsAfter(QStringLiteral("adres"),
                                                    {QStringLiteral("`kod` WVARCHAR(10)"),
                                                     QStringLiteral("`miejscowosc` WVARCHAR(50) COLLATE UTF16NoCase"),
                                                     QStringLiteral("`kraj` WVARCHAR(2)")}),
                              {"kod", "miejscowosc", "kraj"}, {"NULL", "NULL", "NULL"});
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        Exec(QStringLiteral("ALTER TABLE kontrahent ADD `kod` VARCHAR(10) NULL AFTER `adres`"));
        Exec(QStringLiteral("ALTER TABLE kontrahent ADD `miejscowosc` VARCHAR(50) NULL AFTER `kod`"));
        Exec(QStringLiteral("ALTER TABLE kontrahent ADD `kraj` CHAR(2) NULL AFTER `miejscowosc`"));
    }
}

void TAppDataUpdater::Update_7()
{
    Log(QStringLiteral("Update 7. Adding fields (usluga) to \"towar\" table."));
    if (m_dialect.IsSqlite()) {
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        RebuildThroughScratch(TowarWith(false, false), {"usluga"}, {"0"});
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        Exec(QStringLiteral("ALTER TABLE towar ADD `usluga` BOOL NOT NULL DEFAULT 0 AFTER `nazwa`"));
    }
}

void TAppDataUpdater::Update_8()
{
    Log(QStringLiteral("Update 8. Adding fields (usluga, ukryty) to \"towar\" table."));
    if (m_dialect.IsSqlite()) {
        auto logFk = [this] { Log(QStringLiteral("foreign_keys=%1").arg(ForeignKeysPragma()), QStringLiteral("Update_8")); };
        logFk();
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        logFk();
        RebuildThroughScratch(TowarWith(false, true), {"ukryty"}, {"0"}, logFk);
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        logFk();
    } else {
        Exec(QStringLiteral("ALTER TABLE towar ADD `ukryty` BOOL NOT NULL DEFAULT 0 AFTER `limit`"));
    }
}

void TAppDataUpdater::Update_9()
{
    Log(QStringLiteral("Update 9. Adding fields (gtu) to \"towar\" table."));
    if (m_dialect.IsSqlite()) {
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        RebuildThroughScratch(TowarWith(true, true), {"gtu"}, {"0"});
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        Exec(QStringLiteral("ALTER TABLE towar ADD `gtu` INTEGER DEFAULT 0 AFTER `usluga`"));
    }
}

void TAppDataUpdater::Update_10()
{
    AddStockLotIndex();
}

// The stock of a product in a warehouse and its oldest lot are read through this index, so the
// contents list and issues do not walk every lot of the warehouse.
void TAppDataUpdater::AddStockLotIndex()
{
    Log(QStringLiteral("Update 10. Adding index (stor_id, prod_id) to \"storeprod\" table."));
    // A database created with the current layout has it already.
    const QString name = QStringLiteral("index_storeprod_prod");
    QSqlQuery q = ExecBound(m_db, m_dialect.IndexExistsSql(QStringLiteral("storeprod")), {name});
    if (q.next())
        return;
    Exec(QStringLiteral("CREATE INDEX `index_storeprod_prod` ON `storeprod` (`stor_id`, `prod_id`, `storeprod_id`)"));
}

// The e-invoice state table. A database opened by this version has it already when the
// missing tables were made before the steps ran; the step makes it only where it is missing.
static void AddKsefDocumentTable(QSqlDatabase& db, TDbDialect dialect)
{
    if (ExistingTables(db).contains(QStringLiteral("ksef_dokument"), Qt::CaseInsensitive))
        return;
    for (const QString& stmt : KsefDokumentScript(dialect).Statements(dialect))
        ExecSql(db, stmt);
}

void TAppDataUpdater::Update_11()
{
    Log(QStringLiteral("Update 11. Adding \"ksef_dokument\" table."));
    AddKsefDocumentTable(m_db, m_dialect);
}

// The customers' last VAT-payer list checks, made only where the table is missing (a database
// opened by this version has it from the missing tables made before the steps ran).
static void AddCustomerWhiteListTable(QSqlDatabase& db, TDbDialect dialect)
{
    if (ExistingTables(db).contains(QStringLiteral("kontrahent_wl"), Qt::CaseInsensitive))
        return;
    for (const QString& stmt : KontrahentWlScript(dialect).Statements(dialect))
        ExecSql(db, stmt);
}

void TAppDataUpdater::Update_12()
{
    Log(QStringLiteral("Update 12. Adding \"kontrahent_wl\" table."));
    AddCustomerWhiteListTable(m_db, m_dialect);
}

void TAppDataUpdater::Update_13()
{
    WidenPaymentAmounts();
}

// A payment held eight digits before the point, a document's amount due ten: an invoice of
// 100,000,000.00 or more could be issued but not paid.
void TAppDataUpdater::WidenPaymentAmounts()
{
    Log(QStringLiteral("Update 13. Widening \"amount\" of \"payment\" table."));
    const QString wide = QStringLiteral("`amount` NUMERIC(14,4) NOT NULL");
    if (m_dialect.IsSqlite()) {
        TTableScript s = Base(QStringLiteral("payment"));
        s.columns.replace(s.columns.indexOf(s.ColumnDef(QStringLiteral("amount"))), wide);
        Exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        RebuildByRename(s, {}, true);
        Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } else {
        Exec(QStringLiteral("ALTER TABLE `payment` MODIFY ") + wide);
    }
}

void TAppDataUpdater::Update_14()
{
    ReplaceObsoleteCurrencyCodes();
}

// The Belarusian rouble has been BYN since 2016. The dictionary's BYR becomes BYN where no
// document or price names BYR and BYN is not there already; a database that uses BYR keeps it.
void TAppDataUpdater::ReplaceObsoleteCurrencyCodes()
{
    Log(QStringLiteral("Update 14. Replacing the obsolete currency code BYR with BYN in \"waluta\" table."));
    const auto any = [this](const QString& sql) { return ExecBound(m_db, sql, {}).next(); };
    if (any(QStringLiteral("SELECT 1 FROM `waluta` WHERE `oznaczenie` = 'BYN'")) ||
        any(QStringLiteral("SELECT 1 FROM `dokument` WHERE `waluta` = 'BYR' OR `waluta_b` = 'BYR'")) ||
        any(QStringLiteral("SELECT 1 FROM `tow_cena` WHERE `waluta` = 'BYR'")))
        return;
    Exec(QStringLiteral("UPDATE `waluta` SET `oznaczenie` = 'BYN' WHERE `oznaczenie` = 'BYR'"));
}

void TAppDataUpdater::Update_15()
{
    AddCaseInsensitiveTextIndexes();
}

// Issuing looks up every unit and payment form of a document by its text regardless of letter
// case, along these indexes (SQLite's compare in UTF16NoCase, a server's in the column's
// case-insensitive collation). A database created with the current layout has them already.
void TAppDataUpdater::AddCaseInsensitiveTextIndexes()
{
    Log(QStringLiteral("Update 15. Adding indexes of \"tekst\" to \"jm\" and \"formaplatn\" tables."));
    for (const char* table : {"jm", "formaplatn"}) {
        const QString name = QStringLiteral("%1_tekst").arg(QLatin1String(table));
        if (ExecBound(m_db, m_dialect.IndexExistsSql(QLatin1String(table)), {name}).next())
            continue;
        Exec(QStringLiteral("CREATE INDEX `%1` ON `%2` (`tekst`%3)")
                 .arg(name, QLatin1String(table),
                      m_dialect.IsSqlite() ? QStringLiteral(" COLLATE UTF16NoCase") : QString()));
    }
}

void TAppDataUpdater::Update_16()
{
    WidenDocumentContent();
}

// On a server a BLOB holds 64 KiB: the compressed content of an invoice of a few thousand lines
// did not fit, so such a document could not be issued there. SQLite's BLOB has no such limit.
void TAppDataUpdater::WidenDocumentContent()
{
    Log(QStringLiteral("Update 16. Widening \"fileblob\" of \"dokument\" table."));
    if (!m_dialect.IsSqlite())
        Exec(QStringLiteral("ALTER TABLE `dokument` MODIFY `fileblob` LONGBLOB"));
}

// ---------------------------------------------------------------------------------------------

void UpdateTablesCallback(QSqlDatabase& db, TVariableList* dbSettings, const QString& driverBaseId, bool& backupMade,
                          const std::function<void()>& makeBackup,
                          const std::function<void(const QString&, const QString&)>& log)
{
    if (!dbSettings)
        throw KvError(QStringLiteral("UpdateTablesCallback: brak ustawień bazy danych."));
    if (!dbSettings->Exists(kVersionKey) || dbSettings->IsEmpty(kVersionKey))
        dbSettings->SetInt(kVersionKey, 0);
    const int v = dbSettings->GetInt(kVersionKey);
    if (v > TAppDataUpdater::AppDbVersion)
        throw KvError(NewerDatabaseMessage());
    // A database that is already current skips the steps but still goes through the call for extra
    // columns at the end.
    if (v < TAppDataUpdater::AppDbVersion) {
        try {
            TAppDataUpdater updater(db, dbSettings, driverBaseId);
            updater.FLogInfo = log;
            updater.FMakeBackup = makeBackup;
            // backupMade is shared with the caller: true skips the backup, and it is set only
            // after success. A failed update leaves it false, so a repeat asks for a backup again.
            updater.CallNeededUpdates(!backupMade);
            backupMade = true;
        } catch (const KvError& e) {
            throw KvError(QStringLiteral("UpdateTablesCallback: Nie udało się zmodyfikować struktur bazy danych do "
                                         "wersji: %1. Treść błędu:\r\n%2")
                              .arg(TAppDataUpdater::AppDbVersion)
                              .arg(e.message()),
                          e.detail());
        }
    }
    // Columns that later modules write; present in new databases, added to older ones.
    EnsureExtraColumns(db, DialectFromBaseId(driverBaseId));
}
