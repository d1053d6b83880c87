/*
 * Runs the storage module against a MariaDB server and holds the result to what SQLite gives. The
 * first comparison stores the shape and seed rows of a new server database in m_newShape and
 * m_newSeeds; the upgrade test, run once per old version, loads a dump, lets the module upgrade it
 * and compares with those two, so it has to come later. The other tests depend only on databases
 * of their own. Separate connections, each with its own name, load, kill or drop things behind the
 * module's back and are removed again by that name.
 */
#include <QtTest>

#include <QSqlError>
#include <QSqlQuery>

#include "document/kverror.h"
#include "storage/dbcheck.h"
#include "storage/dbupgrade.h"
#include "support/storagetest.h"

// Server databases on the private MariaDB of the build: the same schema as SQLite, upgrades of
// older versions, the keep-alive and connection loss, the dump and checked identifiers.
class TstSchemaServer : public QObject {
    Q_OBJECT

    TSchemaShape m_newShape;
    // Filled, like m_newShape, at the end of newDatabaseMatchesSqlite and only when its checks
    // pass.
    QMap<QString, QStringList> m_newSeeds;

    // These tables are compared row by row, both between the two engines and between a new and an
    // upgraded database, so an added name widens both comparisons.
    static QStringList SeedTables()
    {
        return {"vat", "waluta", "jm", "jml", "formaplatn", "formatplatnl", "permission", "role_permission", "lang",
                "role", "user_role", "user"};
    }

    // Gives -1 for a failed query, which keeps it apart from a true count of 0.
    static int Count(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    void initTestCase()
    {
        // When initTestCase fails, Qt Test runs none of the test functions, so a missing server
        // gives this one message instead of a failure per test.
        QVERIFY2(ServerParams().valid(), "the MariaDB test server is not configured: run through ctest");
    }

    void newDatabaseMatchesSqlite()
    {
        TModuleFixture local;
        local.module->Startup();
        QSqlDatabase& ldb = local.module->MainADConnection().Db();

        // Declared before the fixture and therefore destroyed after it, so the module is gone
        // before the database object it works on.
        TServerDatabase sdb("newdb");
        TModuleFixture f;
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddDef(sdb.Def()));
        QSqlDatabase& db = f.module->MainADConnection().Db();
        QCOMPARE(f.DbMain()->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);

        // The flag is false for comparing two engines; the shapes compared server to server are
        // taken with true.
        TSchemaShape server = DescribeSchema(db, false);
        TSchemaShape sqlite = DescribeSchema(ldb, false);
        QCOMPARE(server.columns.size(), 35);
        QCOMPARE(server.columns.keys(), sqlite.columns.keys());
        // dok_numer differs on purpose: SQLite keeps dok_typ in it (re-created by its table script).
        QCOMPARE(server.indexes["dokument"].take("dok_numer"), QStringLiteral("I:num_rok_mies,num_num,numer,dok_id"));
        QCOMPARE(sqlite.indexes["dokument"].take("dok_numer"),
                 QStringLiteral("I:num_rok_mies,dok_typ,num_num,numer,dok_id"));
        for (const QString& t : server.columns.keys()) {
            QCOMPARE(server.columns[t], sqlite.columns[t]);
            QCOMPARE(server.indexes[t], sqlite.indexes[t]);
        }
        // user.created is excepted because the two databases are made at different moments.
        const auto seeds = TableRows(db, SeedTables(), {"user.created"});
        QCOMPARE(seeds, TableRows(ldb, SeedTables(), {"user.created"}));
        // Without a fixed count, two equally empty results would also pass the comparison above.
        QCOMPARE(seeds["vat"].size(), 11);
        // The space separating thousands comes back as a space.
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT thousandsep FROM waluta WHERE oznaczenie = 'PLN'") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral(" "));

        m_newShape = DescribeSchema(db, true);
        m_newSeeds = seeds;
    }

    void upgradesFromOlderVersions_data()
    {
        QTest::addColumn<int>("version");
        // Version 9 is the current one, so the rows 0 to 8 cover each older version.
        for (int v = 0; v <= 8; ++v)
            QTest::addRow("version %d", v) << v;
    }

    void upgradesFromOlderVersions()
    {
        QFETCH(int, version);
        // Stops here when the new database test did not store its shape, since there is nothing to
        // compare with.
        QVERIFY(!m_newShape.columns.isEmpty());
        TServerDatabase sdb(QStringLiteral("upg%1").arg(version));
        {
            QFile f(FixturePath(TDbDialect::MySQL, version));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QSqlDatabase db = sdb.Open("load");
            // The old data goes in over a plain connection, which is closed before the module sees
            // the database, so the upgrade happens on the module's first opening.
            LoadDump(db, QString::fromUtf8(f.readAll()));
        }
        RemoveQtConnection("load");
        TModuleFixture f;
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddDef(sdb.Def()));
        QSqlDatabase& db = f.module->MainADConnection().Db();
        QCOMPARE(f.DbMain()->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);
        const TSchemaShape shape = DescribeSchema(db, true);
        QCOMPARE(shape.columns.keys(), m_newShape.columns.keys());
        for (const QString& t : m_newShape.columns.keys()) {
            QCOMPARE(shape.columns[t], m_newShape.columns[t]);
            QCOMPARE(shape.indexes[t], m_newShape.indexes[t]);
        }
        QCOMPARE(TableRows(db, SeedTables(), {"user.created"}), m_newSeeds);
        const QString log = f.log.join('\n');
        // A dump of version 3, for example, has to start with update 4.
        QVERIFY(log.contains(QStringLiteral("Begin update %1.").arg(version + 1)));
        QVERIFY(log.contains("MakeBackup: Data saved."));
        // These rows came with the dump. They must survive the upgrade and hold the values
        // expected in the columns tested here.
        QCOMPARE(Count(db, "SELECT count(*) FROM dokument WHERE user_id = 1 AND data_dost_dok = datawyst"), 2);
        QCOMPARE(Count(db, "SELECT count(*) FROM towar WHERE usluga = 0 AND gtu = 0 AND ukryty = 0"), 2);
        QCOMPARE(Count(db, "SELECT count(*) FROM towar WHERE nazwa = 'Żarówka LED 10W'"), 1);
        QCOMPARE(Count(db, "SELECT count(*) FROM kontrahent WHERE kraj IS NULL"), 2);
    }

    void keepAliveAndConnectionLoss()
    {
        TServerDatabase sdb("ping");
        TModuleFixture f;
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddDef(sdb.Def()));
        QSqlDatabase& db = f.module->MainADConnection().Db();
        f.log.clear();
        f.module->Ping();
        QVERIFY(f.log.isEmpty());
        // Asked over the module's own connection, so the id is that of the session to be killed.
        const int id = Count(db, "SELECT CONNECTION_ID()");
        QVERIFY(id > 0);
        {
            QSqlDatabase admin = sdb.Open("killer");
            QVERIFY(QSqlQuery(admin).exec(QStringLiteral("KILL %1").arg(id)));
        }
        RemoveQtConnection("killer");
        f.module->Ping();
        // The whole log is compared, so a lost connection gives exactly one message and Ping
        // raises no exception.
        QCOMPARE(f.log, QStringList{"MainADConnection: Połaczenie z bazą danych zostało zerwane."});
    }

    void dumpOfServerDatabase()
    {
        TServerDatabase sdb("dump");
        TModuleFixture f;
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddDef(sdb.Def()));
        // After C++ unescaping, the SQL has a doubled quote, a doubled backslash and a real tab,
        // so the stored text is O'Brien, one backslash, x, a tab and tab.
        QSqlQuery(f.module->MainADConnection().Db())
            .exec("INSERT INTO uwaga (symbol, tekst, typ) VALUES ('a', 'O''Brien\\\\x\ttab', 1)");
        const QString file = f.module->MakeBackup(f.module->MainADConnection());
        QCOMPARE(QFileInfo(file).fileName(),
                 QDate::currentDate().toString("yyyy-MM-dd") + "_127.0.0.1-" + sdb.Name() + ".sql");
        QFile dump(file);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(dump.readAll());
        QVERIFY(text.startsWith("SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT;\r\n"));
        QVERIFY(text.contains("DROP TABLE IF EXISTS `vat`;\r\n"));
        // In the dump the quote and the backslash are doubled and the tab is written as a
        // backslash and t.
        QVERIFY(text.contains("'O''Brien\\\\x\\ttab'"));
        QCOMPARE(f.DbMain()->GetDateTime("LastDbBackupDate").date(), QDate::currentDate());
        // The dump holds the business's data: the user's alone.
        QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                              QFileDevice::WriteUser),
                 QFileDevice::Permissions());

        // The dump loads back into an empty database.
        TServerDatabase back("dumpback");
        QSqlDatabase db = back.Open("back");
        // The dump ends its statements with a semicolon and CRLF. They all run on one connection
        // because the variables set at its start, such as @OLD_CHARACTER_SET_CLIENT, live only in
        // that session.
        for (const QString& stmt : text.split(";\r\n", Qt::SkipEmptyParts))
            QVERIFY2(QSqlQuery(db).exec(stmt), qPrintable(stmt.left(200)));
        QCOMPARE(Count(db, "SELECT count(*) FROM vat"), 11);
        QCOMPARE(Count(db, "SELECT count(*) FROM uwaga WHERE tekst = 'O''Brien\\\\x\ttab'"), 1);
        db.close();
        db = QSqlDatabase();
        RemoveQtConnection("back");
    }

    // A check reads a server database in a read-only session: a missing table is reported, not
    // made again.
    void checkChangesNothing()
    {
        TServerDatabase sdb("check");
        TModuleFixture f;
        const QString def = f.AddDef(sdb.Def());
        // This normal opening makes the tables; the check afterwards uses the second connection,
        // opened read-only.
        f.module->OpenDatabase(f.module->MainADConnection(), def);
        f.module->CloseDatabase(f.module->MainADConnection());
        TDbConnection& conn = f.module->SecADConnection();
        f.module->OpenDatabaseReadOnly(conn, def);
        QCOMPARE(CheckDatabase(conn.Db()).documents, 0);
        // The server itself must refuse the write.
        QVERIFY(!QSqlQuery(conn.Db()).exec("INSERT INTO uwaga (symbol, tekst, typ) VALUES ('a', 'b', 1)"));
        f.module->CloseDatabase(conn);
        {
            QSqlDatabase db = sdb.Open("drop");
            QVERIFY(QSqlQuery(db).exec("DROP TABLE `dokument`"));
        }
        RemoveQtConnection("drop");
        f.module->OpenDatabaseReadOnly(conn, def);
        QString error;
        try {
            CheckDatabase(conn.Db());
        } catch (const KvError& e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("W bazie danych brakuje tabel: dokument."));
        f.module->CloseDatabase(conn);
        // A new plain connection looks at the server directly, so the table would show up here if
        // the check had made it again.
        QSqlDatabase db = sdb.Open("after");
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                           "TABLE_NAME = 'dokument'"),
                 0);
        db.close();
        db = QSqlDatabase();
        RemoveQtConnection("after");
    }

    void databaseNamesAreCheckedAndQuoted()
    {
        QCOMPARE(QuoteServerIdentifier("kalvero2db"), QStringLiteral("`kalvero2db`"));
        // The names fail for a backquote, a statement separator, being empty, a space and letters
        // outside ASCII.
        for (const char* bad : {"a`b", "x; DROP DATABASE kvtest", "", "baza danych", "żółw"})
            QVERIFY_THROWS_EXCEPTION(KvError, QuoteServerIdentifier(QString::fromUtf8(bad)));

        TServerDatabase sdb("names");
        TConnDef def = sdb.Def();
        QVERIFY(TAnyDacModule::ServerDatabaseExists(def));
        // The process id keeps test runs going on at the same time from using one name.
        const QString fresh = QStringLiteral("kvt_created_%1").arg(QCoreApplication::applicationPid());
        def.SetParam("Database", fresh);
        QVERIFY(!TAnyDacModule::ServerDatabaseExists(def));
        TAnyDacModule::CreateServerDatabase(def);
        QVERIFY(TAnyDacModule::ServerDatabaseExists(def));
        {
            QSqlDatabase db = sdb.Open("dropper");
            // This database was made through the module and not by TServerDatabase, so the test
            // drops it itself.
            QVERIFY(QSqlQuery(db).exec("DROP DATABASE `" + fresh + "`"));
        }
        RemoveQtConnection("dropper");
        def.SetParam("Database", "kvt`x");
        QVERIFY_THROWS_EXCEPTION(KvError, TAnyDacModule::CreateServerDatabase(def));
    }
};

QTEST_GUILESS_MAIN(TstSchemaServer)
#include "tst_schema_server.moc"
