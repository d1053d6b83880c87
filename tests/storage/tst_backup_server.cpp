// Backups, restores and copies of server databases, against the test server.
#include <QtTest>

#include <csignal>
#include <random>

#include <QProcess>
#include <QSqlQuery>

#include "document/kverror.h"
#include "document/lang.h"
#include "storage/connbackup.h"
#include "storage/dbarchive.h"
#include "support/backuptest.h"
#include "support/storagetest.h"

namespace {

// Gives the message alone, so an empty result means that f ended without a KvError. Exceptions of
// other types pass through to the caller.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const KvError& e) {
        return e.message();
    }
    return {};
}

// The pattern goes into the statement as it is, so the caller escapes what LIKE would read as a
// wildcard. A failed query gives an empty list, the same as no match.
QStringList Databases(QSqlDatabase& db, const QString& like)
{
    QSqlQuery q(db);
    QStringList out;
    if (q.exec(QStringLiteral("SHOW DATABASES LIKE '%1'").arg(like)))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// The child of the kill test: restores the server database named in the environment.
int RunRestoreChild()
{
    // The child has no test object around it, so it makes a fixture of its own and learns the
    // server and the file from the environment alone.
    TModuleFixture f;
    TConnDef def;
    def.SetParam("DriverID", "SrvMariaDbDriver");
    def.SetParam("Server", qEnvironmentVariable("KV_MARIADB_HOST"));
    def.SetParam("Port", qEnvironmentVariable("KV_MARIADB_PORT"));
    def.SetParam("Database", qEnvironmentVariable("KV_RESTORE_DB"));
    def.SetParam("User_Name", qEnvironmentVariable("KV_MARIADB_USER"));
    def.SetParam("Password", qEnvironmentVariable("KV_MARIADB_PASSWORD"));
    def.SetParam("CharacterSet", "utf8");
    def.SetParam("CreateDatabase", "0");
    // The parent's definition in killedRestoreLeavesWholeDatabase() turns TLS off too, so both
    // processes reach the server in the same way.
    def.SetTlsMode(TTlsMode::Off);
    try {
        f.module->OpenDatabase(f.module->MainADConnection(), f.AddDef(def));
        f.module->RestoreBackupFile(qEnvironmentVariable("KV_RESTORE_FROM"));
    } catch (const KvError& e) {
        // The message goes to stderr and the exit code 2 tells a refused restore from a finished
        // one (0). run() reports a killed child as 9, so the three outcomes stay apart.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    return 0;
}

} // namespace

// Each test gets a new module fixture from init() and loses it in cleanup(), so no connection or
// log passes from one test to the next. The test bodies are lambdas given to guarded(). QVERIFY
// and QCOMPARE return only from the function they stand in, here the lambda; that still ends the
// test because the guarded() call is the slot's only statement.
class TstBackupServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    // Refers into the fixture, so it is valid only between init() and cleanup(). After
    // OpenDatabase() or RestoreBackupFile() the tests ask for it again instead of keeping a
    // QSqlDatabase.
    TDbConnection& main() { return f->module->MainADConnection(); }
    QSqlDatabase& db() { return main().Db(); }

    // Runs a test body; the program's errors fail the test with their text.
    void guarded(const std::function<void()>& body)
    {
        try {
            body();
        } catch (const KvError& e) {
            QFAIL(qPrintable(e.message() + " | " + e.detail()));
        }
    }

private slots:
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        // A failure here makes Qt Test skip all the test functions, so without a server there is
        // one clear message and not a failure from each test.
        QVERIFY2(ServerParams().valid(), "the test server is not running");
    }
    void init()
    {
        f = std::make_unique<TModuleFixture>();
        f->module->FPackServerBackups = true;
        // The handler gets the file name by reference and puts the archive's name in its place;
        // that is how MakeBackup() comes to return a .zip for a server database.
        f->module->FOnBackupMade = [](const QString& baseId, QString& file) {
            if (baseId == QLatin1String("MySQL"))
                file = PackBackupFile(file);
        };
    }
    void cleanup() { f.reset(); }

    // A server backup (a dump in a ZIP) restores every row of every table byte for byte, and
    // the databases the restore worked in are gone afterwards.
    void restoredDumpEqualsSource()
    {
        guarded([this] {
            TServerDatabase sdb("bkp");
            f->module->OpenDatabase(main(), f->AddDef(sdb.Def()));
            FillSampleData(db(), f->DbMain(), 3000);
            // Taken before the backup, with no writes in between, so these rows are what the
            // archive must bring back.
            const auto before = ExactRows(db(), TDbDialect::MySQL, OpeningSettings());
            const QString zip = f->module->MakeBackup(main());
            // The name joins the day, the server's address and the database name, so this holds
            // only when the test server is reached as 127.0.0.1.
            QCOMPARE(QFileInfo(zip).fileName(),
                     QDate::currentDate().toString("yyyy-MM-dd") + "_127.0.0.1-" + sdb.Name() + ".zip");
            QVERIFY(!QFile::exists(QFileInfo(zip).dir().filePath(QFileInfo(zip).completeBaseName() + ".sql")));
            QCOMPARE(QFile::permissions(zip) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
            // The archive packed while the dump was read holds the very dump written to a file.
            {
                const QString plain = f->DataPath() + "plain.sql";
                // Nothing has written to the database since MakeBackup(), so a second dump must
                // give the same bytes. This also demands that the dump holds nothing that differs
                // from run to run, such as the time it was made.
                ExportServerDump(db(), plain, {});
                // Unpacking works on a copy, which leaves the archive as it was made for the
                // restore below.
                const QString copy = f->DataPath() + "copy.zip";
                QVERIFY(QFile::copy(zip, copy));
                const QString unpacked = UnpackBackupFile(copy);
                QFile a(plain), b(unpacked);
                QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
                // 256 << 10 is 262144 bytes; a smaller dump would make the comparison a weak one.
                QVERIFY(a.size() > (256 << 10));
                qInfo("dump of %lld bytes", a.size());
                QVERIFY(a.readAll() == b.readAll());
            }

            // Rows are changed and deleted after the backup, and the check below makes sure that
            // the difference shows. Without it, a restore that did nothing would pass as well.
            FillSampleData(db(), f->DbMain(), 5, QStringLiteral("-później"));
            QSqlQuery(db()).exec("DELETE FROM uwaga WHERE typ = 2");
            QVERIFY(!FirstDifference(before, ExactRows(db(), TDbDialect::MySQL, OpeningSettings())).isEmpty());

            f->module->RestoreBackupFile(zip);
            QVERIFY(main().Connected());
            const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::MySQL, OpeningSettings()));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            // In LIKE a bare underscore matches any character; the backslash makes it a plain one,
            // so only names that go on with "_kv" are found.
            QCOMPARE(Databases(db(), sdb.Name() + "\\_kv%"), QStringList());
            QVERIFY(!QFile::exists(QFileInfo(zip).dir().filePath(QFileInfo(zip).completeBaseName() + ".sql")));
            QVERIFY(f->log.contains("MySQL/MariaDB database backup import finished."));
        });
    }

    // A server backup stopped halfway leaves no archive and no part of one.
    void cancelledBackupLeavesNoFile()
    {
        guarded([this] {
            TServerDatabase sdb("bkc");
            f->module->OpenDatabase(main(), f->AddDef(sdb.Def()));
            FillSampleData(db(), f->DbMain(), 2000);
            // Only calls in the ppProgress phase are counted, because || skips the increment for
            // the others. The first 39 return true and let the backup go on; the 40th returns
            // false and stops it.
            int steps = 0;
            f->module->FOnProgress = [&](TProgressKind, TProgressPhase phase, const QString&, qint64, qint64) {
                return phase != ppProgress || ++steps < 40;
            };
            QString error;
            try {
                f->module->MakeBackup(main());
            } catch (const KvError& e) {
                error = e.message();
            }
            QCOMPARE(error, CancelledMessage());
            // Shows that the backup was stopped by the callback partway, and not by an error
            // before any data was read.
            QVERIFY(steps >= 40);
            QCOMPARE(QDir(f->module->FSQLBackupFolder).entryList(QDir::Files), QStringList());
        });
    }

    // A dump holding a statement the program never writes is refused before the database in
    // use is touched.
    void foreignStatementIsRefused()
    {
        guarded([this] {
            TServerDatabase sdb("bkpbad");
            f->module->OpenDatabase(main(), f->AddDef(sdb.Def()));
            FillSampleData(db(), f->DbMain(), 10);
            const auto before = ExactRows(db(), TDbDialect::MySQL, OpeningSettings());
            const QString dump = f->DataPath() + "zly.sql";
            QFile out(dump);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The foreign statement comes last on purpose. If the dump were run statement by
            // statement on the database in use, the allowed DROP TABLE would already have removed
            // `vat` by then, and the comparison of rows below would show it.
            out.write("SET NAMES utf8;\r\nDROP TABLE IF EXISTS `vat`;\r\nDROP DATABASE `" + sdb.Name().toUtf8() + "`;\r\n");
            // Closing writes the buffered bytes out, so the restore reads the whole dump.
            out.close();
            const QString error = ErrorOf([&] { f->module->RestoreBackupFile(dump); });
            QVERIFY2(error.startsWith("Plik kopii zapasowej zawiera niedozwolone polecenie: "), qPrintable(error));
            QVERIFY(main().Connected());
            const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::MySQL, OpeningSettings()));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            QCOMPARE(Databases(db(), sdb.Name() + "\\_kv%"), QStringList());
        });
    }

    // A restore killed at any moment leaves the server database whole: its previous content or
    // the backup's, never a mixture, and every table passes the server's check.
    void killedRestoreLeavesWholeDatabase()
    {
        guarded([this] {
            TServerDatabase sdb("bkpkill");
            TConnDef def = sdb.Def();
            def.SetTlsMode(TTlsMode::Off);
            f->module->OpenDatabase(main(), f->AddDef(def));
            FillSampleData(db(), f->DbMain(), 10);
            // Two backups are made, each with a snapshot of the rows it holds: a small state
            // (before) and a large one (backup). After each kill the database must equal one of
            // the two snapshots.
            const QString before = f->module->MakeBackup(main());
            const auto beforeRows = ExactRows(db(), TDbDialect::MySQL, OpeningSettings());
            FillSampleData(db(), f->DbMain(), 3000, QStringLiteral("-kopia"));
            const QString backup = f->module->MakeBackup(main());
            const auto backupRows = ExactRows(db(), TDbDialect::MySQL, OpeningSettings());
            f->module->RestoreBackupFile(before);
            // The parent lets go of the database before a child starts, so the child's restore
            // meets no connection of this process.
            f->module->CloseDatabase(main());

            // The kills are drawn within the shortest whole run seen so far: on a loaded machine a
            // run's length varies, and a window longer than the run kills nothing.
            int whole = 0;
            // Runs one restore in a child process and returns 9 if it was killed, -1 if it did not
            // start, or else its exit code. A negative delay means no kill.
            auto run = [&](int killAfterMs) {
                QElapsedTimer clock;
                clock.start();
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                // This variable sends main() of the same executable into RunRestoreChild(). The
                // server's address and login reach the child through the inherited environment.
                env.insert("KV_RESTORE_CHILD", "1");
                env.insert("KV_RESTORE_DB", sdb.Name());
                env.insert("KV_RESTORE_FROM", backup);
                child.setProcessEnvironment(env);
                child.start(QCoreApplication::applicationFilePath(), {});
                if (!child.waitForStarted())
                    return -1;
                // A child that ends within the delay is not killed and is measured below as a
                // whole run. SIGKILL cannot be caught, so a killed child gets no chance to tidy
                // up.
                if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
                    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
                    child.waitForFinished(120000);
                    return 9;
                }
                child.waitForFinished(120000);
                if (child.exitStatus() != QProcess::NormalExit)
                    return 9;
                const int took = static_cast<int>(clock.elapsed());
                // Zero means that nothing was measured yet. Whole runs of 1200, 900 and 1500 ms
                // leave 900 here.
                whole = whole > 0 ? std::min(whole, took) : took;
                return child.exitCode();
            };
            // The run without a kill must come first: it proves that the child can restore at all,
            // and it sets the upper bound for the delays drawn below.
            QCOMPARE(run(-1), 0);
            // A fixed seed gives the same sequence of random numbers each time; the delays still
            // differ, since they scale with the measured run.
            std::mt19937 rng(3838);
            int killed = 0, restored = 0, untouched = 0;
            int runs = 0;
            // Makes at least 8 runs, then goes on up to 24 in all while fewer than 2 children have
            // been killed.
            for (int i = 0; i < 8 || (killed < 2 && i < 24); ++i, ++runs) {
                f->module->OpenDatabase(main(), QString());
                // A restore that finished has left the backup's rows. Each run has to start from
                // the earlier state, or "untouched" could not be told from "restored".
                if (FirstDifference(ExactRows(db(), TDbDialect::MySQL, OpeningSettings()), beforeRows) != QString())
                    f->module->RestoreBackupFile(before);
                // Closed again before the child starts. With a whole run of 1000 ms, even passes
                // then draw a delay from 750 to 1000 and odd ones from 0 to 1000.
                f->module->CloseDatabase(main());
                // Half the kills land in the last quarter, where the swap happens.
                const int at = i % 2 ? std::uniform_int_distribution<int>(0, whole)(rng)
                                     : std::uniform_int_distribution<int>(whole * 3 / 4, whole)(rng);
                if (run(at) == 9)
                    ++killed;
                // The server finishes a statement of a client that died; the check comes after it.
                {
                    QSqlDatabase watch = sdb.Open("watch");
                    // Waits 30 seconds at most, 300 times 100 ms, and stops early once no other
                    // busy connection names the database or one whose name begins with it.
                    for (int wait = 0; wait < 300; ++wait) {
                        QSqlQuery q(watch);
                        q.prepare("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                                  "AND COMMAND <> 'Sleep' AND (DB LIKE ? OR INFO LIKE ?)");
                        q.addBindValue(sdb.Name() + "%");
                        q.addBindValue("%" + sdb.Name() + "%");
                        if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
                            break;
                        QThread::msleep(100);
                    }
                    watch.close();
                }
                // Qt wants no QSqlDatabase or QSqlQuery of a connection left when it is removed,
                // hence the block above.
                RemoveQtConnection("watch");
                f->module->OpenDatabase(main(), QString());
                for (const QString& t : db().tables()) {
                    QSqlQuery q(db());
                    // Each result row of CHECK TABLE holds the table, the operation, the message
                    // type and the text, so column 2 is the type and column 3 the text.
                    QVERIFY(q.exec("CHECK TABLE `" + t + "`"));
                    while (q.next())
                        QVERIFY2(q.value(2).toString() != "error", qPrintable(t + ": " + q.value(3).toString()));
                }
                const auto rows = ExactRows(db(), TDbDialect::MySQL, OpeningSettings());
                if (FirstDifference(rows, backupRows).isEmpty())
                    ++restored;
                else if (FirstDifference(rows, beforeRows).isEmpty())
                    ++untouched;
                else
                    QFAIL(qPrintable(QStringLiteral("kill after %1 ms: neither state: %2").arg(at).arg(FirstDifference(rows, beforeRows))));
                f->module->CloseDatabase(main());
            }
            qInfo("killed %d of %d runs; %d restored, %d untouched", killed, runs, restored, untouched);
            // Runs without a kill prove nothing about interruption, so at least one must have
            // happened.
            QVERIFY(killed > 0);
        });
    }

    // SQLite → server → SQLite gives back the same database.
    void transferRoundTrip()
    {
        guarded([this] {
            TServerDatabase sdb("bkptr");
            const QString first = f->AddSqliteDef(f->DataPath() + "pierwsza.sqlite");
            const QString server = f->AddDef(sdb.Def());
            const QString second = f->AddSqliteDef(f->DataPath() + "druga.sqlite");
            f->module->OpenDatabase(main(), first, true);
            FillSampleData(db(), f->DbMain(), 3000);
            const auto source = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
            // Copies the database open on the main connection into the one named. Each copy is
            // then opened before the next step, so the second copy reads from the server.
            f->module->ReplicateDb(server);
            f->module->OpenDatabase(main(), server);
            QCOMPARE(QSqlQuery(db()).exec("SELECT 1"), true);
            f->module->ReplicateDb(second);
            f->module->OpenDatabase(main(), second);
            // Both snapshots are taken from SQLite, so types that a server stores in its own way
            // do not disturb the comparison.
            const QString diff = FirstDifference(source, ExactRows(db(), TDbDialect::SQLite, OpeningSettings()));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            // The document of 3000 lines came back whole.
            QSqlQuery q(db());
            QVERIFY(q.exec("SELECT length(fileblob) FROM dokument") && q.next());
            QVERIFY(q.value(0).toInt() > 10000);
        });
    }
};

int main(int argc, char** argv)
{
    // The application object comes before the branch because the child needs it too, for Qt's
    // database drivers.
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KV_RESTORE_CHILD"))
        return RunRestoreChild();
    TstBackupServer t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_backup_server.moc"
