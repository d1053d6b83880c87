/*
 * Checks a local SQLite database through its life: creation at start, reopening, repair after
 * dropped tables and a creation script that fails. Each of these tests builds its own
 * TModuleFixture, lets the module open the database, then queries that connection directly and
 * reads the messages gathered in the fixture's log. Two further tests need no module: one sorts
 * names with the program's collation, the other compares the table scripts of SQLite and MySQL. No
 * state passes from one test to another.
 */
#include <QtTest>

#include <QSqlError>
#include <QSqlQuery>

#include "document/kverror.h"
#include "storage/dbupgrade.h"
#include "storage/sqlitecollation.h"
#include "support/storagetest.h"

// A new SQLite database: tables, seed rows, version, encoding and the collation.
class TstSchema : public QObject {
    Q_OBJECT

private:
    // Gives -1 when the query fails or has no row, so a broken query cannot pass where a count of
    // 0 is expected.
    static int Count(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    void newDatabaseAtStart()
    {
        TModuleFixture f;
        f.module->Startup();
        TDbConnection& main = f.module->MainADConnection();
        QVERIFY(main.Connected());
        const QString file = f.DataPath() + "data/kalvero2.sqlite";
        QCOMPARE(main.Def().Database(), file);
        QVERIFY(QFile::exists(file));
        QCOMPARE(main.Def().Name(), QStringLiteral("kalvero2.sqlite, Lokalna baza SQLite"));
        QCOMPARE(f.settings.RegMain().GetStr("DbConnDef"), main.Def().Name());

        QSqlDatabase& db = main.Db();
        // The 35 tables are the 27 application and 8 manager scripts counted in the last test.
        // SQLite's own sqlite_ tables are left out.
        QCOMPARE(Count(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), 35);
        // The base seed has 10 rows, as droppedTableIsCreatedAgain shows; the upgrade steps bring
        // it to 11.
        QCOMPARE(Count(db, "SELECT count(*) FROM vat"), 11);
        QCOMPARE(Count(db, "SELECT count(*) FROM vat WHERE stawka = -4 AND skrot = 'OO'"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM waluta"), 11);
        QCOMPARE(Count(db, "SELECT count(*) FROM jm"), 5);
        QCOMPARE(Count(db, "SELECT count(*) FROM jml"), 18);
        QCOMPARE(Count(db, "SELECT count(*) FROM formaplatn"), 2);
        QCOMPARE(Count(db, "SELECT count(*) FROM formatplatnl"), 6);
        QCOMPARE(Count(db, "SELECT count(*) FROM permission"), 13);
        // Role 1 holds as many permissions as the permission table has rows, so a new permission
        // changes both counts.
        QCOMPARE(Count(db, "SELECT count(*) FROM role_permission WHERE role_id = 1"), 13);
        QCOMPARE(Count(db, "SELECT count(*) FROM user WHERE user_id = 1 AND firstname = 'Administrator'"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM role"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM user_role"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM lang"), 3);
        QCOMPARE(f.DbMain()->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);
        QCOMPARE(f.DbMain()->GetBool("NewDbFirstRun"), true);
        // SQLite keeps this switch per connection, so it has to be asked on the module's own
        // connection.
        QCOMPARE(Count(db, "PRAGMA foreign_keys"), 1);

        QSqlQuery enc(db);
        QVERIFY(enc.exec("PRAGMA encoding") && enc.next());
        // SQLite answers UTF-16le or UTF-16be depending on the byte order, so only the common
        // start is compared.
        QVERIFY(enc.value(0).toString().startsWith("UTF-16"));

        // The separator of thousands survives as a space.
        QSqlQuery pln(db);
        QVERIFY(pln.exec("SELECT thousandsep, symbol FROM waluta WHERE oznaczenie = 'PLN'") && pln.next());
        QCOMPARE(pln.value(0).toString(), QStringLiteral(" "));
        QCOMPARE(pln.value(1).toString(), QStringLiteral("zł"));

        // Every upgrade step ran and was logged, in order; the file was compacted.
        const QString log = f.log.join('\n');
        int at = 0;
        for (int n = 1; n <= TAppDataUpdater::AppDbVersion; ++n) {
            // Each search starts where the previous message was found, so a step logged too early
            // is not found and gives -1. The check below then ends the test before -1 can serve as
            // a start position.
            at = log.indexOf(QStringLiteral("Update %1 done.").arg(n), at);
            QVERIFY2(at >= 0, qPrintable(QString::number(n)));
        }
        QVERIFY(log.contains("VACUUM finished."));
        QVERIFY(log.contains("Creating missing tables done."));
        QVERIFY(log.contains("MainADConnection: database connection established."));

        // Reopening finds nothing to do.
        f.log.clear();
        // The log was cleared first, so the messages searched for below could come only from this
        // second opening.
        f.module->OpenDatabase(main, QString());
        QVERIFY(!f.log.join('\n').contains("Creating missing tables."));
        QVERIFY(!f.log.join('\n').contains("Updating started."));
    }

    void droppedTableIsCreatedAgain()
    {
        TModuleFixture f;
        f.module->Startup();
        TDbConnection& main = f.module->MainADConnection();
        QSqlQuery(main.Db()).exec("DROP TABLE vat");
        QSqlQuery(main.Db()).exec("DROP TABLE role_permission");
        // Opening again makes the missing tables and fills them with their seed rows, but does not
        // repeat the upgrade steps, because the stored version is already current.
        f.module->OpenDatabase(main, QString());
        // The base seed only: the database is at version 9 already.
        QCOMPARE(Count(main.Db(), "SELECT count(*) FROM vat"), 10);
        QCOMPARE(Count(main.Db(), "SELECT count(*) FROM role_permission WHERE role_id = 1"), 13);
        QCOMPARE(f.DbMain()->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);
    }

    void failingCreationScriptCreatesNothing()
    {
        TModuleFixture f;
        const QString file = f.DataPath() + "blocked.sqlite";
        {
            // A view takes the name of a table the script makes.
            QSqlDatabase db = OpenPlainSqlite(file, "blocked");
            // Tables and views share one namespace in SQLite, so the script's CREATE TABLE for
            // bank must fail.
            QVERIFY(QSqlQuery(db).exec("CREATE VIEW bank AS SELECT 1 AS x"));
        }
        // The block above ends first because Qt wants no QSqlDatabase handle left when a
        // connection is removed.
        RemoveQtConnection("blocked");
        QString err;
        try {
            f.module->OpenDatabase(f.module->MainADConnection(), f.AddSqliteDef(file));
        } catch (const KvError& e) {
            err = e.message();
        }
        // The script's error arrives wrapped in a longer message, so only its end is compared. If
        // nothing is thrown, err stays empty and this check fails.
        QVERIFY2(err.endsWith("Treść błędu:\r\nSkrypt FCreateScriptComp zawiera błędy."), qPrintable(err));
        const QString log = f.log.join('\n');
        QVERIFY(log.contains("Script execution interrupted. Error count: 1"));
        QVERIFY(log.contains("Creating missing tables interrupted with error."));
        QVERIFY(!f.module->MainADConnection().Connected());
        QSqlDatabase db = OpenPlainSqlite(file, "check", false);
        // Zero means that tables the script made before reaching bank are gone too; the blocking
        // view is not of type table and does not count.
        QCOMPARE(Count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 0);
        db.close();
        db = QSqlDatabase();
        RemoveQtConnection("check");
    }

    void warehouseDocumentCanBeStored()
    {
        TModuleFixture f;
        f.module->Startup();
        QSqlDatabase& db = f.module->MainADConnection().Db();
        QSqlQuery q(db);
        // Rows go in from parent to child because foreign keys are on. The store gets no explicit
        // id; as the first row of a new table it becomes 1, which the later inserts refer to.
        QVERIFY(q.exec("INSERT INTO kontrahent (kontr_id, symbol, nazwa, adres) VALUES (1, 'A', 'A', 'A')"));
        QVERIFY(q.exec("INSERT INTO kontr_adr (kontr_id, nazwa, adres) VALUES (1, 'A', 'A')"));
        QVERIFY(q.exec("INSERT INTO storage (symbol, name, added_by) VALUES ('M1', 'Główny', 1)"));
        QVERIFY(q.exec("INSERT INTO towar (towar_id, nazwa) VALUES (1, 'Śruba')"));
        QVERIFY(q.exec("INSERT INTO storeprod (stor_id, prod_id, added_by, quantity) VALUES (1, 1, 1, 5)"));
        QVERIFY2(q.exec("INSERT INTO storedoc (stor_id, kontr_id, kontradr_id, related_doc, numer, num_num, num_rok_mies, "
                        "stordoc_type, datawyst, datawyk, currency, added_by, comments) VALUES "
                        "(1, 1, 1, NULL, 'PZ/1', 1, 2024, 1, '2024-05-03', '2024-05-03', 'PLN', 1, 'uwagi')"),
                 qPrintable(q.lastError().text()));
        QVERIFY2(q.exec("INSERT INTO stordoc_item (stordoc_id, storprod_id, quantity, `symbol`, `name`, `unit`, "
                        "`currency`, price, isbrutto, vatrate) VALUES (1, 1, 5, 'S', 'Śruba', 'szt.', 'PLN', 1, 0, 0.23)"),
                 qPrintable(q.lastError().text()));
        // References are enforced in normal work.
        QVERIFY(!q.exec("INSERT INTO storedoc (stor_id, num_num, num_rok_mies, stordoc_type, datawyst, currency, "
                        "added_by) VALUES (99, 1, 2024, 1, '2024-05-03', 'PLN', 1)"));
    }

    void collationOrdersPolishNames()
    {
        // Each accented letter follows its base letter as a letter of its own. Plain code point
        // order would put Ćma and Łukasz after Zenon.
        const QStringList expected = {"Adam", "ąbc", "Bogdan", "Cezary", "Ćma", "Ewa", "Ęka", "Łukasz", "Marek",
                                      "Nowak", "Ńa", "Ola", "Óla", "Stefan", "Śliwa", "Zenon", "Źrebię", "Żaneta"};
        QTemporaryDir dir;
        {
            QSqlDatabase db = OpenPlainSqlite(dir.filePath("c.sqlite"), "collation");
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE t (n TEXT COLLATE UTF16NoCase)"));
            QStringList shuffled = expected;
            // Reversing and then swapping Zenon with Marek ensures that neither the insertion
            // order nor its reverse equals the expected order.
            std::reverse(shuffled.begin(), shuffled.end());
            std::swap(shuffled[2], shuffled[9]);
            for (const QString& n : shuffled) {
                q.prepare("INSERT INTO t VALUES (?)");
                q.addBindValue(n);
                QVERIFY(q.exec());
            }
            // The order comes from the collation declared on the column, and so do the equality
            // tests below.
            QVERIFY(q.exec("SELECT n FROM t ORDER BY n"));
            QStringList got;
            while (q.next())
                got << q.value(0).toString();
            QCOMPARE(got, expected);
            // Case and symbols do not count.
            QVERIFY(q.exec("SELECT count(*) FROM t WHERE n = 'ŁUKASZ'") && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            QVERIFY(q.exec("SELECT count(*) FROM t WHERE n = 'ś-liwa'") && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        RemoveQtConnection("collation");
        QVERIFY(NoCaseCompare(u"Kowalski Jan", u"kowalski-jan") == 0);
        // The first letters decide, since z comes before ż. If the accent only broke ties, the
        // second letters would be compared and z after a would give the opposite result.
        QVERIFY(NoCaseCompare(u"zz", u"ża") < 0);
    }

    void scriptsOfBothDialectsDescribeTheSameTables()
    {
        for (const TScriptSet* pair : {&ManagerScripts(TDbDialect::SQLite), &AppScripts(TDbDialect::SQLite)}) {
            // The partner is chosen by comparing addresses, which relies on ManagerScripts
            // returning the same object at each call.
            const TScriptSet& other = pair == &ManagerScripts(TDbDialect::SQLite) ? ManagerScripts(TDbDialect::MySQL)
                                                                                   : AppScripts(TDbDialect::MySQL);
            // Equal sizes are required first, since the loop indexes both lists by the same i. The
            // comparison by position also fixes the order of the scripts.
            QCOMPARE(pair->Scripts().size(), other.Scripts().size());
            for (size_t i = 0; i < pair->Scripts().size(); ++i) {
                QCOMPARE(pair->Scripts()[i].name, other.Scripts()[i].name);
                QCOMPARE(pair->Scripts()[i].ColumnNames(), other.Scripts()[i].ColumnNames());
            }
        }
        QCOMPARE(AppScripts(TDbDialect::SQLite).Scripts().size(), size_t(27));
        QCOMPARE(ManagerScripts(TDbDialect::SQLite).Scripts().size(), size_t(8));
    }
};

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
