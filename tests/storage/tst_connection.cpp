/*
 * Checks how connection definitions are stored and how the module starts, opens, refuses, checks,
 * backs up and closes databases, mostly with real SQLite files in temporary folders. Most tests
 * build a TModuleFixture with its own module, settings and log. Their usual path is to open a
 * database, close it, change the file or a setting behind the module's back, and open it again.
 * The results are read from the error message, the log, the settings table or the file's bytes.
 * The umask and the collation locale belong to the whole process, so the tests that change them
 * put them back before comparing anything.
 */
#include <QtTest>

#include <sys/stat.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "document/kverror.h"
#include "storage/connbackup.h"
#include "storage/dbcheck.h"
#include "storage/dbupgrade.h"
#include "storage/integritycheck.h"
#include "storage/sqlitecollation.h"
#include "support/storagetest.h"

// Connection definitions, start-up, opening, refusals and the closing of SQLite connections.
class TstConnection : public QObject {
    Q_OBJECT

private:
    static QByteArray Bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    static QString Mode(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return QStringLiteral("<none>");
        return QString::number(st.st_mode & 07777, 8);
    }

    // An empty result means that f ended without a KvError, so a comparison with an expected
    // message also fails when nothing was refused.
    static QString ErrorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const KvError& e) {
            return e.message();
        }
        return {};
    }

private slots:
    void definitionsFile()
    {
        QTemporaryDir dir;
        TConnDefs defs(dir.path());
        TConnDef sqlite;
        sqlite.SetParam("DriverID", "LocSQLiteDriver");
        sqlite.SetParam("Database", dir.filePath("data/kalvero2.sqlite"));
        // The name is built from the file name and the driver, and it depends on the definitions
        // already added. That is why it is made before each Add().
        sqlite.SetName(defs.MakeConnDefName(sqlite));
        QCOMPARE(sqlite.Name(), QStringLiteral("kalvero2.sqlite, Lokalna baza SQLite"));
        defs.Add(sqlite);
        // The same file and driver again: the first definition already holds the plain name, so
        // this one gets " (1)".
        sqlite.SetName(defs.MakeConnDefName(sqlite));
        QCOMPARE(sqlite.Name(), QStringLiteral("kalvero2.sqlite, Lokalna baza SQLite (1)"));
        defs.Add(sqlite);

        TConnDef server;
        server.SetParam("DriverID", "SrvMariaDbDriver");
        server.SetParam("Server", "localhost");
        server.SetParam("Port", "3307");
        server.SetParam("Database", "kalvero2db");
        server.SetParam("User_Name", "kasia");
        // The apostrophe and the letter outside ASCII must survive saving and loading; At(2) below
        // is compared with this very text.
        server.SetParam("Password", "tajne'hasło");
        server.SetName(defs.MakeConnDefName(server));
        QCOMPARE(server.Name(), QStringLiteral("kalvero2db na localhost, Serwer MariaDB"));
        defs.Add(server);
        server.SetParam("DriverID", "SrvMySQLDriver");
        // Only the driver has changed, but its name is part of the definition's name, so no number
        // is needed to keep the two apart.
        server.SetName(defs.MakeConnDefName(server));
        QCOMPARE(server.Name(), QStringLiteral("kalvero2db na localhost, Serwer MySQL"));
        defs.Add(server);

        // A fifth definition is refused.
        TConnDef fifth = sqlite;
        // A name of its own, so the refusal can only come from the number of definitions and not
        // from a repeated name.
        fifth.SetName("piąta");
        QCOMPARE(ErrorOf([&] { defs.Add(fifth); }),
                 QStringLiteral("Obecnie nie ma możliwości tworzenia większej liczby połączeń."));
        defs.Save();

        // The password never appears in the definitions file, and its own file is private.
        QFile ini(defs.FileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The raw bytes are searched for the ASCII beginning of the password, which is found in
        // any encoding of the letters after it that keeps ASCII.
        const QByteArray text = ini.readAll();
        QVERIFY(!text.contains("tajne"));
        QVERIFY(!text.contains("Password"));
        QVERIFY(text.contains("[kalvero2db na localhost, Serwer MariaDB]\r\nDriverID=SrvMariaDbDriver\r\n"));
        // In Qt's permission flags the last two hex digits stand for the group and for others, so
        // 0x0077 covers reading, writing and running by both. None of these may be set.
        QCOMPARE(QFile::permissions(defs.SecretFileName()) & 0x0077, QFileDevice::Permissions());
        QFile secret(defs.SecretFileName());
        QVERIFY(secret.open(QIODevice::ReadOnly));
        // Private permissions are not enough: the password must not stand in its own file as plain
        // text either.
        QVERIFY(!secret.readAll().contains("tajne"));

        // A new object knows only what the files hold, so this tests both Save() and Load().
        TConnDefs back(dir.path());
        back.Load();
        QCOMPARE(back.Count(), 4);
        // Definitions keep the order in which they were added: 0 and 1 are the SQLite ones, 2 is
        // MariaDB and 3 is MySQL.
        QCOMPARE(back.At(2).Password(), QStringLiteral("tajne'hasło"));
        QCOMPARE(back.At(2).Port(), 3307);
        QCOMPARE(back.At(0).Database(), dir.filePath("data/kalvero2.sqlite"));
        QVERIFY(back.Remove(back.At(1).Name()));
        back.Save();
        TConnDefs again(dir.path());
        again.Load();
        QCOMPARE(again.Count(), 3);
    }

    void tlsSettingsInFile_data()
    {
        QTest::addColumn<QString>("tls"); // value written into the file; null: no such line
        QTest::addColumn<QString>("ca");
        QTest::addColumn<int>("mode");
        // The mode travels as an int, so the enum needs no registration with Qt's type system.
        QTest::newRow("off") << "Off" << QString() << int(TTlsMode::Off);
        QTest::newRow("required") << "Required" << QString() << int(TTlsMode::Required);
        QTest::newRow("verified, CA path with blanks and Polish letters")
            << "VerifyCA" << "/home/zażółć/moje certyfikaty/ca.pem" << int(TTlsMode::VerifyCA);
        // Reading does not depend on the case of the value.
        QTest::newRow("written by hand in lower case") << "off" << QString() << int(TTlsMode::Off);
        // Nothing falls back to clear text unasked.
        QTest::newRow("definition older than TLS requires it") << QString() << QString() << int(TTlsMode::Required);
        QTest::newRow("unknown value requires it") << "Maybe" << QString() << int(TTlsMode::Required);
    }

    void tlsSettingsInFile()
    {
        QFETCH(QString, tls);
        QFETCH(QString, ca);
        QFETCH(int, mode);
        QTemporaryDir dir;
        TConnDefs defs(dir.path());
        QFile ini(defs.FileName());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The text is put together by hand, without Save(), so that a row can leave out the TLS
        // lines or hold a value the program would not write.
        QByteArray text = "[kalvero2db na serwer, Serwer MariaDB]\r\nDriverID=SrvMariaDbDriver\r\nServer=serwer\r\n";
        // Null and empty differ here: a null value writes no line at all, as in an older
        // definition.
        if (!tls.isNull())
            text += "TLS=" + tls.toUtf8() + "\r\n";
        if (!ca.isNull())
            text += "TLS_CA=" + ca.toUtf8() + "\r\n";
        ini.write(text);
        ini.close();
        defs.Load();
        QCOMPARE(int(defs.At(0).TlsMode()), mode);
        // QString compares null and empty as equal, so a row without a CA path expects an empty
        // one.
        QCOMPARE(defs.At(0).TlsCAFile(), ca);

        // Written back and read again, the choice stays.
        TConnDef def = defs.At(0);
        def.SetTlsMode(TTlsMode(mode));
        // Rows that had no TLS line, or an unknown value, now store the mode outright; reading it
        // back must give the same one.
        defs.Update(def.Name(), def);
        defs.Save();
        TConnDefs back(dir.path());
        back.Load();
        QCOMPARE(int(back.At(0).TlsMode()), mode);
        QCOMPARE(back.At(0).TlsCAFile(), ca);
    }

    void lostDefinitionIsReported()
    {
        TModuleFixture f;
        f.module->Startup();
        // The first module is destroyed before the second is built, as both use the same folder
        // and settings. The setting is changed after that, so the first module cannot overwrite it
        // while closing.
        f.module.reset();
        // The definition named last is gone from the file.
        f.settings.RegMain().SetStr("DbConnDef", "usunięta, Lokalna baza SQLite");
        f.module = std::make_unique<TAnyDacModule>(f.DataPath(), &f.settings);
        // A definition that was named but is gone must be an error and leave the connection
        // closed; Startup() must not quietly open something else.
        QCOMPARE(ErrorOf([&] { f.module->Startup(); }),
                 QStringLiteral("Połączenie z bazą danych zdefiniowane nieprawidłowo lub utracono definicję połączenia."
                                "\r\nOtwórz z menu polecenie Plik -> Baza danych aby wybrać lub zdefiniować połączenie "
                                "z bazą danych."));
        QVERIFY(!f.module->MainADConnection().Connected());
    }

    void startWithoutAutomaticDefinition()
    {
        TModuleFixture f;
        f.settings.RegMain().SetBool("DbCreateConnDef", false);
        bool asked = false;
        // The answer goes back through the bool reference. With false, Startup() makes no
        // definition and opens nothing, and it raises no error.
        f.module->FPrepareDefConnDefNotify = [&](bool& prepare) {
            asked = true;
            prepare = false;
        };
        f.module->Startup();
        QVERIFY(asked);
        QVERIFY(!f.module->MainADConnection().Connected());
        QCOMPARE(f.module->ConnDefs().Count(), 0);
    }

    void deletingTheOpenDefinition()
    {
        TModuleFixture f;
        f.module->Startup();
        // Copied before the deletion, because the definition they are read from is the one about
        // to go.
        const QString name = f.module->MainADConnection().Def().Name();
        const QString file = f.module->MainADConnection().Def().Database();
        f.module->DeleteConnDef(name);
        QVERIFY(!f.module->MainADConnection().Connected());
        // The remembered name is cleared as well; otherwise the next start would look for a
        // definition that no longer exists and report it as lost.
        QCOMPARE(f.settings.RegMain().GetStr("DbConnDef"), QString());
        QCOMPARE(f.module->ConnDefs().Count(), 0);
        // Deleting a definition forgets the connection only; the user's data file stays.
        QVERIFY(QFile::exists(file));
    }

    void damagedFileFailsTheIntegrityCheck()
    {
        TModuleFixture f;
        f.module->Startup();
        const QString file = f.module->MainADConnection().Def().Database();
        // Closed first, so the overwriting below does not meet an open connection.
        f.module->CloseDatabase(f.module->MainADConnection());
        {
            // Overwrite the middle of the file: pages of tables and indexes become garbage.
            QFile db(file);
            QVERIFY(db.open(QIODevice::ReadWrite));
            const qint64 size = db.size();
            // Garbage is written from byte 16384 over half of the file's length. That stays inside
            // the file only when it is longer than 32768 bytes: with 40960 bytes, 20480 are
            // written and the end is at 36864. The first 16384 bytes, with the SQLite header, stay
            // whole, so the damage lies deeper than the header.
            QVERIFY(size > 8 * 4096);
            db.seek(4 * 4096);
            db.write(QByteArray(int(size / 2), '\x5a'));
        }
        // The error comes wrapped in two layers, one for the connection and one for preparing the
        // structures. Only this beginning is compared, as the rest describes the damage found.
        const QString err = ErrorOf([&] { f.module->OpenDatabase(f.module->MainADConnection(), QString()); });
        QVERIFY2(err.startsWith("Nie udało się nawiązać połaczenia. Spróbuj skorygować ustawienia. Treść błędu:\r\n"
                                "Nie udało się przygotować struktur i początkowych danych dla bazy danych. Treść "
                                "błędu:\r\n"),
                 qPrintable(err));
        QVERIFY(!f.module->MainADConnection().Connected());
    }

    // The program's full check runs beside the open database on a connection of its own: a sound
    // file reports nothing, a damaged one its problems, back in the thread that started it; a
    // check dropped before it ends reports nothing.
    void backgroundIntegrityCheck()
    {
        TModuleFixture f;
        SetIntegrityCheckDeferred(true);
        f.module->Startup();
        const QString file = f.module->MainADConnection().Def().Database();
        // Starts as a text that no check gives, so the empty list expected below can only come
        // from a report.
        QStringList problems{"not run"};
        bool done = false;
        auto report = [&](const QStringList& p) {
            // If the thread is wrong, QCOMPARE leaves the lambda before done is set, and the wait
            // below fails too.
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            problems = p;
            done = true;
        };
        {
            TBackgroundIntegrityCheck check(file, report);
            // The wait runs the event loop, which lets the result reach this thread, and the check
            // object lives until it ends.
            QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        }
        QCOMPARE(problems, QStringList());
        done = false;
        {
            TBackgroundIntegrityCheck dropped(file, report);
        }
        // Delivers whatever the dropped check may still have queued for this thread; without it, a
        // late report would go unseen.
        QCoreApplication::processEvents();
        QVERIFY(!done);
        // The file is damaged only after the module has let go of it.
        f.module->CloseDatabase(f.module->MainADConnection());
        {
            QFile db(file);
            QVERIFY(db.open(QIODevice::ReadWrite));
            db.seek(4 * 4096);
            db.write(QByteArray(int(db.size() / 2), '\x5a'));
        }
        {
            TBackgroundIntegrityCheck check(file, report);
            QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        }
        // The same damage as in damagedFileFailsTheIntegrityCheck(), but here it arrives as a list
        // of problems and not as an exception.
        QVERIFY(!problems.isEmpty());
    }

    void newerDatabaseIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        // One above the version this program knows is enough to be refused, so the row stays right
        // when the version is raised.
        QTest::newRow("application version ahead") << "AppDbVersion" << TAppDataUpdater::AppDbVersion + 1;
        // A migrated database holds manager version 0, as olderSettingsTableIsMigrated() checks,
        // so 1 already counts as newer.
        QTest::newRow("manager version 1") << "ManagerDbVersion" << 1;
    }

    void newerDatabaseIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        TModuleFixture f;
        f.module->Startup();
        f.DbMain()->SetInt(name, value);
        // The version has to be in the file, because opening the database again reads the settings
        // anew.
        f.DbMain()->Save();
        const QString err = ErrorOf([&] { f.module->OpenDatabase(f.module->MainADConnection(), QString()); });
        // Opening puts its own text before the cause, so only the end of the message is compared.
        QVERIFY2(err.endsWith(NewerDatabaseMessage()), qPrintable(err));
        QVERIFY(!f.module->MainADConnection().Connected());
    }

    void olderSettingsTableIsMigrated()
    {
        TModuleFixture f;
        QDir().mkpath(f.DataPath() + "data");
        const QString file = f.DataPath() + "data/old.sqlite";
        {
            QSqlDatabase db = OpenPlainSqlite(file, "old");
            QSqlQuery q(db);
            // This table is made without the program, with one row, to stand for a settings table
            // in the old layout.
            QVERIFY(q.exec("CREATE TABLE settings (sett_id INTEGER PRIMARY KEY, name VARCHAR(100), value TEXT)"));
            QVERIFY(q.exec("CREATE UNIQUE INDEX settings_unique ON settings (name)"));
            QVERIFY(q.exec("INSERT INTO settings (name, value) VALUES ('SprzedNazwa', 'Stara firma')"));
        }
        RemoveQtConnection("old");
        const QString def = f.AddSqliteDef(file);
        f.module->OpenDatabase(f.module->MainADConnection(), def);
        TVariableList* s = f.DbMain();
        // These settings were not in the old table; the migration supplies them with their
        // starting values.
        QCOMPARE(s->GetInt("ManagerDbVersion"), 0);
        QCOMPARE(s->GetInt("LastUserId"), 1);
        QCOMPARE(s->GetBool("AutoLoginIfNoPass"), false);
        QVERIFY(s->Exists("LastUserLoginDate"));
        // The old row is not carried over into the new settings.
        QVERIFY(!s->Exists("SprzedNazwa"));
        QCOMPARE(s->GetInt("AppDbVersion"), TAppDataUpdater::AppDbVersion);
        // The migration wrote NewDbFirstRun false: not a newly made database.
        QCOMPARE(s->GetBool("NewDbFirstRun"), false);
    }

    void closingLogsAndClearsFirstRun()
    {
        // Declared before the fixture and so destroyed after it: the handler below writes here,
        // even if the module notifies while it is being destroyed.
        QStringList statuses;
        TModuleFixture f;
        // The fixture's handler is copied into the new one before the assignment replaces it, and
        // it is called first, so it goes on working.
        f.module->FConnectionNotify = [&, prev = f.module->FConnectionNotify](TDbConnection& c, TConnectionStatus s) {
            if (prev)
                prev(c, s);
            statuses << QString::number(int(s));
        };
        f.module->Startup();
        // The database is opened once: opening, then opened (no closing between two openings).
        QCOMPARE(statuses.join(QLatin1Char(',')), QStringLiteral("0,1"));
        // Emptied so that the first and last lines of the log belong to the closing alone.
        f.log.clear();
        f.module->CloseDatabase(f.module->MainADConnection());
        QCOMPARE(f.log.first(), QStringLiteral("MainADConnection: closing database connection."));
        QCOMPARE(f.log.last(), QStringLiteral("MainADConnection: database connection closed."));
        f.module->OpenDatabase(f.module->MainADConnection(), QString());
        QCOMPARE(f.DbMain()->GetBool("NewDbFirstRun"), false);
    }

    // Re-indexing the whole database costs seconds on a large one: it runs only when the
    // collation's order may have changed since the indexes were built.
    void reindexOnlyWhenTheCollationChanges()
    {
        TModuleFixture f;
        // Counts the log lines of re-indexing; reopen() empties the log first, so after it the
        // count is that of one opening.
        auto reindexed = [&] {
            return f.log.filter(QStringLiteral("re-indexed for the collation")).size();
        };
        f.module->Startup();
        // A new database has no collation version stored yet, so its first opening re-indexes once
        // and stores it.
        QCOMPARE(reindexed(), 1);
        QCOMPARE(f.DbMain()->GetStr("CollationVersion"), NoCaseCollationVersion());
        auto reopen = [&] {
            f.log.clear();
            f.module->CloseDatabase(f.module->MainADConnection());
            f.module->OpenDatabase(f.module->MainADConnection(), QString());
        };
        reopen();
        QCOMPARE(reindexed(), 0);
        const QLocale before = NoCaseCollationLocale();
        SetNoCaseCollationLocale(QLocale(QLocale::German, QLocale::Germany));
        reopen();
        // The locale is put back before the check, since a failing QCOMPARE leaves the function at
        // once and later tests would run with German order.
        SetNoCaseCollationLocale(before);
        QCOMPARE(reindexed(), 1);
        // The file was last indexed for the German order, so going back to the earlier locale is a
        // change too and needs one more re-indexing.
        reopen();
        QCOMPARE(reindexed(), 1);
        QCOMPARE(f.DbMain()->GetStr("CollationVersion"), NoCaseCollationVersion());
    }

    // A check opens the file read-only: whatever it finds, the file stays byte for byte as it
    // was, and a file that is not a database of the program is an error.
    void checkChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notOurs = QStringLiteral("To nie jest baza danych programu kalVERO 2. ");
        // An empty message stands for success; the test then expects a count of 0 documents.
        QTest::newRow("database of the program") << "ours" << "";
        QTest::newRow("text file") << "text" << notOurs + "Plik nie jest bazą danych SQLite albo nie można go odczytać.";
        QTest::newRow("empty file") << "empty" << notOurs + "Brak tabeli ustawień z wersją struktury.";
        QTest::newRow("database of another program") << "foreign" << notOurs + "Brak tabeli ustawień z wersją struktury.";
        QTest::newRow("documents table dropped") << "dropped" << "W bazie danych brakuje tabel: dokument.";
        QTest::newRow("newer structure") << "newer" << NewerDatabaseMessage();
    }
    void checkChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TModuleFixture f;
        const QString file = f.DataPath() + "check.sqlite";
        const QString def = f.AddSqliteDef(file);
        // These three kinds start from a database the program made itself; two of them are spoiled
        // afterwards.
        if (kind == "ours" || kind == "dropped" || kind == "newer") {
            f.module->OpenDatabase(f.module->MainADConnection(), def);
            if (kind == "newer") {
                f.DbMain()->SetInt("AppDbVersion", TAppDataUpdater::AppDbVersion + 1);
                f.DbMain()->Save();
            }
            f.module->CloseDatabase(f.module->MainADConnection());
        }
        if (kind == "text") {
            QFile t(file);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(QByteArray("To jest zwykły tekst, nie baza danych.\n").repeated(200));
        } else if (kind == "empty") {
            QFile t(file);
            // Opening for writing makes a file of zero length. SQLite takes such a file for an
            // empty database, so the message is about the missing settings table and not about an
            // unreadable file.
            QVERIFY(t.open(QIODevice::WriteOnly));
        } else if (kind == "foreign" || kind == "dropped") {
            {
                QSqlDatabase db = OpenPlainSqlite(file, "prep");
                QSqlQuery q(db);
                QVERIFY(kind == "dropped" ? q.exec("DROP TABLE `dokument`")
                                          : q.exec("CREATE TABLE faktury (id INTEGER PRIMARY KEY, numer TEXT)"));
            }
            RemoveQtConnection("prep");
        }
        const QByteArray before = Bytes(file);
        TDbConnection& conn = f.module->SecADConnection();
        QString error;
        // Stays at -1 when the opening or the check throws, so the comparison below also shows
        // that a refused file gave no count.
        int documents = -1;
        try {
            f.module->OpenDatabaseReadOnly(conn, def);
            documents = CheckDatabase(conn.Db()).documents;
        } catch (const KvError& e) {
            error = e.message();
        }
        // Closed before the bytes are compared, so that changes made while closing would be seen
        // as well.
        f.module->CloseDatabase(conn);
        QCOMPARE(error, message);
        QCOMPARE(documents, message.isEmpty() ? 0 : -1);
        QVERIFY(Bytes(file) == before);
        // A journal beside the file would be a sign that a write had been started.
        QVERIFY(!QFile::exists(file + "-journal"));
    }

    // The program's data is the user's alone, whatever the umask.
    void dataIsPrivate()
    {
        // With this umask ordinary files get 0644 (0666 without 022) and folders 0755. The
        // stricter modes expected below must therefore come from the program itself.
        const mode_t old = ::umask(022);
        TModuleFixture f;
        f.module->Startup();
        TDbConnection& main = f.module->MainADConnection();
        const QString db = main.Def().Database();
        const QString backup = f.module->MakeBackup(main);
        ::umask(old);
        QCOMPARE(Mode(QFileInfo(db).absolutePath()), QStringLiteral("700"));
        QCOMPARE(Mode(db), QStringLiteral("600"));
        QCOMPARE(Mode(QFileInfo(backup).absolutePath()), QStringLiteral("700"));
        QCOMPARE(Mode(backup), QStringLiteral("600"));
        QCOMPARE(Mode(f.module->ConnDefs().FileName()), QStringLiteral("600"));
    }

    void backupOfSqliteFile()
    {
        TModuleFixture f;
        f.module->Startup();
        TDbConnection& main = f.module->MainADConnection();
        const QString first = f.module->MakeBackup(main);
        const QString second = f.module->MakeBackup(main);
        const QString day = QDate::currentDate().toString("yyyy-MM-dd");
        QCOMPARE(QFileInfo(first).fileName(), day + "_kalvero2.sqlite");
        // The second backup of a day gets a number after the date, so the first is not
        // overwritten.
        QCOMPARE(QFileInfo(second).fileName(), day + "_1_kalvero2.sqlite");
        QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(main.Def().Database()).absolutePath() + "/kopie_zap");
        {
            // The copy is opened outside the module, which shows that the backup is a complete
            // SQLite database and not just a file with the right name.
            QSqlDatabase copy = OpenPlainSqlite(first, "copy", false);
            QSqlQuery q(copy);
            QVERIFY(q.exec("SELECT count(*) FROM vat") && q.next());
            QCOMPARE(q.value(0).toInt(), 11);
        }
        RemoveQtConnection("copy");
        // Making a backup also records its date in the settings of the open database.
        QCOMPARE(f.DbMain()->GetDateTime("LastDbBackupDate").date(), QDate::currentDate());
    }
};

// Runs the tests with a QCoreApplication, which the database drivers and the event loop of the
// background check need, and without any GUI.
QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
