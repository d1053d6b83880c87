/*
 * Loads dumps of old SQLite databases into temporary files, opens them through the module, which
 * upgrades them, and compares the result with a database created new. The layout and seed rows of
 * the new database are read once before the tests and serve as the pattern. Other tests add child
 * rows before the upgrade and count them afterwards, or make one step fail and then let the
 * upgrade resume. Files are first prepared over a plain Qt connection, which has to be removed
 * before the module opens the same file.
 */
#include <QtTest>

#include <QSqlError>
#include <QSqlQuery>

#include "document/kverror.h"
#include "storage/dbupgrade.h"
#include "support/storagetest.h"

// Upgrades of SQLite databases of every older version (fixtures in tests/data/storage, written
// by scripts/make-db-fixtures.sh) to exactly the layout of a new database.
class TstDbUpgrade : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Layout of a newly created database, with columns and indexes kept by table name. It is set
    // in initTestCase and only read afterwards.
    TSchemaShape m_newShape;
    QMap<QString, QStringList> m_newSeeds;

    // Tables that a new database already has rows in. An upgraded database must end with the same
    // rows in them.
    static QStringList SeedTables()
    {
        return {"vat", "waluta", "jm", "jml", "formaplatn", "formatplatnl", "permission", "role_permission", "lang",
                "role", "user_role", "user"};
    }

    // Gives the first column of the first row as a number, or -1 when the query fails or returns
    // no row. A count(*) always returns a row, so there -1 means the statement itself failed, for
    // instance because the table is gone.
    static int Count(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // A database file holding the fixture of `version`.
    QString FromFixture(int version, const QString& name)
    {
        // This function returns a value, so it cannot use QVERIFY, which leaves with a bare
        // return. The exception stops the test instead.
        QFile f(FixturePath(TDbDialect::SQLite, version));
        if (!f.open(QIODevice::ReadOnly))
            throw KvError("missing fixture " + f.fileName());
        const QString file = m_dir.filePath(name);
        {
            // The inner block destroys the handle before the connection is removed; Qt warns about
            // a connection still in use if a QSqlDatabase or a query outlives it. The file name in
            // the connection name keeps the two in step.
            QSqlDatabase db = OpenPlainSqlite(file, "load_" + name);
            LoadDump(db, QString::fromUtf8(f.readAll()));
        }
        RemoveQtConnection("load_" + name);
        return file;
    }

private slots:
    void initTestCase()
    {
        TModuleFixture f;
        f.module->Startup();
        QSqlDatabase& db = f.module->MainADConnection().Db();
        m_newShape = DescribeSchema(db, true);
        // The same "user.created" argument has to be given when the upgraded rows are read, or the
        // two results are not comparable.
        m_newSeeds = TableRows(db, SeedTables(), {"user.created"});
        // One entry for each table. A change that adds or drops a table has to change this number
        // as well.
        QCOMPARE(m_newShape.columns.size(), 36);
    }

    void upgradesToTheNewLayout_data()
    {
        QTest::addColumn<int>("version");
        // Raising AppDbVersion adds a row for the version that was current until then, and
        // FromFixture throws until that version has a fixture.
        for (int v = 0; v < TAppDataUpdater::AppDbVersion; ++v)
            QTest::addRow("version %d", v) << v;
    }

    // The obsolete BYR becomes BYN in the currency dictionary, unless a document or a price
    // still names BYR.
    void obsoleteCurrencyCode_data()
    {
        QTest::addColumn<bool>("used");
        QTest::newRow("unused: replaced") << false;
        QTest::newRow("named by a document: kept") << true;
    }
    void obsoleteCurrencyCode()
    {
        QFETCH(bool, used);
        TModuleFixture f;
        const QString file = FromFixture(12, QStringLiteral("byr%1.sqlite").arg(used));
        if (used) {
            QSqlDatabase db = OpenPlainSqlite(file, QStringLiteral("byr"));
            // The temporary query ends with the statement, so it does not hold the connection when
            // it is closed below.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE `dokument` SET `waluta` = 'BYR' WHERE `dok_id` = 1")));
            db.close();
            // The variable is still in scope here, so assigning an empty handle gives up the last
            // reference before the connection is removed.
            db = QSqlDatabase();
            RemoveQtConnection(QStringLiteral("byr"));
        }
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddSqliteDef(file));
        QSqlQuery q(f.module->MainADConnection().Db());
        // Asking for both codes and accepting a single row shows that BYN took the place of BYR
        // and was not added next to it.
        QVERIFY(q.exec(QStringLiteral("SELECT `oznaczenie` FROM `waluta` WHERE `oznaczenie` IN ('BYR', 'BYN')")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), used ? QStringLiteral("BYR") : QStringLiteral("BYN"));
        QVERIFY(!q.next());
    }

    void upgradesToTheNewLayout()
    {
        QFETCH(int, version);
        TModuleFixture f;
        // All data rows share m_dir, so the version in the name keeps their files and backups
        // apart.
        const QString file = FromFixture(version, QStringLiteral("v%1.sqlite").arg(version));
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddSqliteDef(file));
        QSqlDatabase& db = f.module->MainADConnection().Db();
        QCOMPARE(f.DbMain()->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);

        const TSchemaShape shape = DescribeSchema(db, true);
        // The table names are compared first, so a missing or an extra table is reported before
        // the loop, which goes through the new layout's tables alone.
        QCOMPARE(shape.columns.keys(), m_newShape.columns.keys());
        for (const QString& t : m_newShape.columns.keys()) {
            QCOMPARE(shape.columns[t], m_newShape.columns[t]);
            QCOMPARE(shape.indexes[t], m_newShape.indexes[t]);
        }
        QCOMPARE(TableRows(db, SeedTables(), {"user.created"}), m_newSeeds);

        // Only the missing steps ran, after a backup of the old file.
        const QString log = f.log.join('\n');
        // From version 5 the log must have "Begin update 6." and must not have "Begin update 5.".
        // The full stop is part of the search: without it "Begin update 1" would also be found in
        // "Begin update 10.".
        QVERIFY(log.contains(QStringLiteral("Begin update %1.").arg(version + 1)));
        // Version 0 has no earlier step to look for.
        if (version > 0)
            QVERIFY(!log.contains(QStringLiteral("Begin update %1.").arg(version)));
        QVERIFY(log.contains("MakeBackup: Done."));
        // Backups of all versions gather in one folder, and the pattern picks this version's:
        // "*v1.sqlite" does not match a name ending in "v11.sqlite".
        QCOMPARE(QDir(m_dir.filePath("kopie_zap")).entryList({QStringLiteral("*v%1.sqlite").arg(version)}).size(), 1);

        // The rows survived and the new columns hold their initial values.
        QCOMPARE(Count(db, "SELECT count(*) FROM dokument WHERE user_id = 1 AND data_dost_dok = datawyst"), 2);
        // The blob must keep its length of 7 bytes, which a conversion on the way could change.
        QCOMPARE(Count(db, "SELECT count(*) FROM dokument WHERE length(fileblob) = 7"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM towar WHERE usluga = 0 AND gtu = 0 AND ukryty = 0"), 2);
        // The column name limit is quoted because LIMIT is a keyword of SQL.
        QCOMPARE(Count(db, "SELECT count(*) FROM towar WHERE nazwa = 'żarówka led 10w' AND `limit` = 2"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM kontrahent WHERE kraj IS NULL AND kod IS NULL"), 2);
        QCOMPARE(Count(db, "SELECT count(*) FROM kontrahent WHERE nip = '5260250995' AND termin = 14"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM numer WHERE dok_typ = 30 AND numer = 7"), 1);
        // Step 2 named the scheme that had no name.
        QCOMPARE(Count(db, "SELECT count(*) FROM numer WHERE symbol <> '' AND opis = 'Automatycznie utworzona "
                           "numeracja'"),
                 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM payment WHERE amount = 123.45"), 1);
        QCOMPARE(Count(db, "PRAGMA foreign_key_check"), -1);
        // Tables used while rebuilding others must be gone at the end. In LIKE the underscore
        // stands for any character, so the pattern covers every name ending in "old" with
        // something before it.
        QCOMPARE(Count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND (name LIKE '%_old' OR name = 'kalvero2_temp_table')"), 0);
    }

    void upgradeKeepsChildRows_data() { upgradesToTheNewLayout_data(); }

    // The rebuilt tables have children: rows referring to them survive every step.
    void upgradeKeepsChildRows()
    {
        QFETCH(int, version);
        TModuleFixture f;
        // The prefix keeps these files apart from those of the layout test, which uses the same
        // folder and versions.
        const QString file = FromFixture(version, QStringLiteral("c%1.sqlite").arg(version));
        QMap<QString, int> before;
        {
            QSqlDatabase db = OpenPlainSqlite(file, "children");
            QSqlQuery q(db);
            // Parents come before their children: storage before storeprod, storedoc before
            // stordoc_item, the groups before their links. The same statements run on every
            // version, so they may name only columns that even the oldest fixture has. The
            // product, customer and user with id 1 come from the fixture.
            for (const char* sql :
                 {"INSERT INTO storage (stor_id, symbol, name, added_by) VALUES (1, 'MG', 'Magazyn', 1)",
                  "INSERT INTO storedocnum (stor_id, stordoc_type, rok_mies, num) VALUES (1, 1, 202601, 3)",
                  "INSERT INTO storeprod (storeprod_id, stor_id, prod_id, added_by, quantity) VALUES (1, 1, 1, 1, 5)",
                  "INSERT INTO kontr_adr (kontradr_id, kontr_id, nazwa, adres) VALUES (1, 1, 'Oddział', 'Boczna 1')",
                  "INSERT INTO storedoc (stordoc_id, stor_id, kontr_id, num_num, num_rok_mies, stordoc_type, "
                  "datawyst, currency, added_by) VALUES (1, 1, 1, 1, 202601, 1, '2026-01-02', 'PLN', 1)",
                  "INSERT INTO stordoc_item (stordoc_id, storprod_id, quantity, unit) VALUES (1, 1, 2, 'szt.')",
                  "INSERT INTO tow_cena (towar_id, cena, jestbrutto, waluta, stawkavat) VALUES (1, 9.5, 0, 'PLN', 23)",
                  "INSERT INTO tow_nazwa (towar_id, jezyk, nazwa) VALUES (1, 'EN', 'LED bulb')",
                  "INSERT INTO grupa (grupa_id, nazwa, data) VALUES (1, 'Stali', '2026-01-01')",
                  "INSERT INTO kontr_gr (grup_id, kontr_id) VALUES (1, 1)",
                  "INSERT INTO towgrupa (towgr_id, nazwa) VALUES (1, 'Oświetlenie')",
                  "INSERT INTO towar_towgrupa (towgr_id, towar_id) VALUES (1, 1)"})
                QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
            // SQLite's internal tables are left out, as their contents are not the program's data.
            QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
            QStringList tables;
            while (q.next())
                tables << q.value(0).toString();
            // Step 5 adds a VAT rate; the settings hold the version.
            for (const QString& t : tables)
                if (t != "vat" && t != "settings")
                    before[t] = Count(db, QStringLiteral("SELECT count(*) FROM `%1`").arg(t));
        }
        RemoveQtConnection("children");
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddSqliteDef(file));
        QSqlDatabase& db = f.module->MainADConnection().Db();
        QCOMPARE(f.DbMain()->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);
        // Putting the table name into both pairs ties a mismatch to its table. A table lost in the
        // upgrade counts as -1 and one emptied by a cascading delete as 0, so both differ from a
        // count of 1 taken before.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(qMakePair(it.key(), Count(db, QStringLiteral("SELECT count(*) FROM `%1`").arg(it.key()))),
                     qMakePair(it.key(), it.value()));
        QCOMPARE(Count(db, "PRAGMA foreign_key_check"), -1);
    }

    // Runs in three stages: make step 6 fail, check that the file still stands at version 5 with
    // its rows, then remove the obstacle and open the file again.
    void failedStepLeavesTheVersionAndResumes()
    {
        TModuleFixture f;
        const QString file = FromFixture(5, "fail.sqlite");
        {
            // The index name step 6 needs is taken by another table, so the step fails.
            QSqlDatabase db = OpenPlainSqlite(file, "break", false);
            QSqlQuery q(db);
            // SQLite index names are unique in the whole database, not for each table, so an index
            // on towar is enough to take the name.
            QVERIFY(q.exec("DROP INDEX kontr_symbol"));
            QVERIFY(q.exec("CREATE INDEX kontr_symbol ON towar (symbol)"));
        }
        RemoveQtConnection("break");
        // The same definition serves both openings, so the second attempt works on the file the
        // first one left.
        const QString def = f.AddSqliteDef(file);
        QString err;
        try {
            f.module->OpenDatabase(f.module->MainADConnection(), def);
        } catch (const KvError& e) {
            err = e.message();
        }
        // Two numbers appear in the message: the version the upgrade was heading for and, after
        // the line break, the step that failed.
        QVERIFY2(err.contains(QStringLiteral("UpdateTablesCallback: Nie udało się zmodyfikować struktur bazy danych do wersji: %1. "
                                             "Treść błędu:\r\nUpdate 6: ")
                                  .arg(TAppDataUpdater::AppDbVersion)),
                 qPrintable(err));
        QVERIFY(f.log.join('\n').contains("AppDataUpdater: Update 6 failed. "));
        {
            // The file is examined over a plain connection because opening it through the module
            // would start the upgrade again.
            QSqlDatabase db = OpenPlainSqlite(file, "check", false);
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT value FROM settings WHERE name = 'AppDbVersion'") && q.next());
            // The setting is stored as four bytes with the lowest first, here 5. The explicit
            // length is needed because a QByteArray made from the literal alone would stop at the
            // first zero byte.
            QCOMPARE(q.value(0).toByteArray(), QByteArray("\x05\x00\x00\x00", 4));
            QCOMPARE(Count(db, "SELECT count(*) FROM kontrahent"), 2);
            // Frees the name and gives it to an index on kontrahent again, so that step 6 can run.
            QVERIFY(q.exec("DROP INDEX kontr_symbol"));
            QVERIFY(q.exec("CREATE INDEX kontr_symbol ON kontrahent (symbol, kontr_id)"));
        }
        RemoveQtConnection("check");
        // The failed attempt also started step 6, so without clearing the log the check for "Begin
        // update 6." could pass on its old lines.
        f.log.clear();
        f.module->OpenDatabase(f.module->MainADConnection(), def);
        QCOMPARE(f.DbMain()->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);
        const QString log = f.log.join('\n');
        QVERIFY(log.contains("Begin update 6."));
        // Step 5 was complete before the failure and must not be repeated.
        QVERIFY(!log.contains("Begin update 5."));
        QCOMPARE(DescribeSchema(f.module->MainADConnection().Db(), true).columns, m_newShape.columns);
    }

    void currentDatabaseIsLeftAlone()
    {
        TModuleFixture f;
        f.module->Startup();
        const QString folder = QFileInfo(f.module->MainADConnection().Def().Database()).absolutePath();
        // Leaves only the lines of the second opening to judge.
        f.log.clear();
        f.module->OpenDatabase(f.module->MainADConnection(), QString());
        QVERIFY(!f.log.join('\n').contains("Updating started."));
        // A new database is not backed up: there is nothing in it yet.
        QVERIFY(!QDir(folder + "/kopie_zap").exists());
    }
};

QTEST_GUILESS_MAIN(TstDbUpgrade)
#include "tst_dbupgrade.moc"
