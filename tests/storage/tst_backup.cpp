// Backups, restores and copies of SQLite databases; the dump reader's checks; the archives.
#include <QtTest>

#include <csignal>
#include <random>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QSqlQuery>

#include <zip.h>

#include "document/kverror.h"
#include "document/lang.h"
#include "storage/connbackup.h"
#include "storage/dbarchive.h"
#include "storage/dbupgrade.h"
#include "storage/dumpscript.h"
#include "storage/integritycheck.h"
#include "support/backuptest.h"
#include "support/storagetest.h"

namespace {

QString Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<none>");
    return QString::number(st.st_mode & 07777, 8);
}

// Runs f and turns a KvError into its message; an empty result means that none was thrown. Other
// exceptions pass through, so a test sees them as failures of their own.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const KvError& e) {
        return e.message();
    }
    return {};
}

// Throws with the statement itself as the message, so a failed preparation step ends the test
// instead of letting it go on with data it did not expect.
void Exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw KvError(sql);
}

// Reads a database file apart from the module, through a plain connection of its own. The
// connection name is fixed, so calls must not overlap; each call removes the name before it
// returns. With `problems` given, the integrity findings are collected as well.
QMap<QString, QStringList> RowsOfFile(const QString& file, QStringList* problems = nullptr)
{
    QMap<QString, QStringList> rows;
    {
        // The inner block ends the life of the handle before RemoveQtConnection, because Qt
        // expects no QSqlDatabase to refer to a connection that is being removed.
        QSqlDatabase db = OpenPlainSqlite(file, QStringLiteral("rowsOfFile"), false);
        if (problems)
            *problems = IntegrityProblems(db);
        rows = ExactRows(db, TDbDialect::SQLite, OpeningSettings());
        db.close();
    }
    RemoveQtConnection(QStringLiteral("rowsOfFile"));
    return rows;
}

// A zip file holding the given entries.
void WriteZip(const QString& file, const QList<QPair<QByteArray, QByteArray>>& entries)
{
    int err = 0;
    // ZIP_TRUNCATE makes the archive start empty even when the file exists, so it holds just the
    // entries given here.
    zip_t* za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(za);
    for (const auto& e : entries) {
        // The last argument 0 tells libzip not to free the buffer. It is not copied either and is
        // read only in zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, e.second.constData(), e.second.size(), 0);
        QVERIFY(zip_file_add(za, e.first.constData(), s, ZIP_FL_ENC_UTF_8) >= 0);
    }
    // The archive is written at this point; before it the entries are merely queued, so a failure
    // to write shows up here.
    QVERIFY(zip_close(za) == 0);
}

// Swaps the first two cells of a filled index's leaf page in `file`: the file opens and reads
// as before, and only SQLite's full integrity check finds the index out of step with its table.
void DamageAnIndex(const QString& file)
{
    // A page of 0 means that no suitable index was found; the check after the search then stops
    // the helper before the file is touched.
    qint64 page = 0, pageSize = 0;
    {
        QSqlDatabase db = OpenPlainSqlite(file, QStringLiteral("damage"), false);
        QSqlQuery q(db);
        QVERIFY(q.exec("PRAGMA page_size") && q.next());
        pageSize = q.value(0).toLongLong();
        // An index with no SQL text was made by SQLite itself for a constraint; those are left
        // out. Ordering by name makes the choice the same for the same schema.
        QVERIFY(q.exec("SELECT tbl_name, rootpage FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                       "AND tbl_name NOT IN ('dokument', 'settings') ORDER BY name"));
        QList<QPair<QString, qint64>> indexes;
        while (q.next())
            indexes.append({q.value(0).toString(), q.value(1).toLongLong()});
        for (const auto& [table, root] : indexes) {
            QSqlQuery n(db);
            QVERIFY(n.exec(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)) && n.next());
            // Three rows are asked for so that the index has at least two cells to swap. The root
            // page is taken directly, which works only while the whole index fits on that page;
            // the header check below confirms it.
            if (n.value(0).toInt() >= 3) {
                page = root;
                break;
            }
        }
        // Drops the statement before the connection closes, as a live query would keep the
        // database in use.
        q = QSqlQuery();
        db.close();
    }
    RemoveQtConnection(QStringLiteral("damage"));
    // Page 1 holds the file header and the root of the catalogue, so an index root is always a
    // later page.
    QVERIFY(page > 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so with a page size of 4096, page 5 starts at byte 4 * 4096 =
    // 16384.
    QVERIFY(f.seek((page - 1) * pageSize));
    QByteArray header = f.read(12);
    QCOMPARE(int(header[0]), 0x0A); // an index leaf: its cell pointers follow the 8-byte header
    QVERIFY(f.seek((page - 1) * pageSize + 8));
    const QByteArray pointers = f.read(4);
    QVERIFY(f.seek((page - 1) * pageSize + 8));
    // Each cell pointer takes two bytes, so the bytes A B C D become C D A B. The cells stay
    // intact and only their order is wrong, which leaves the index unsorted without making the
    // page unreadable.
    f.write(pointers.mid(2, 2) + pointers.left(2));
}

// The child of the kill test: restores the database named in the environment from the backup.
int RunRestoreChild()
{
    TModuleFixture f;
    const QString name = f.AddSqliteDef(qEnvironmentVariable("KV_RESTORE_DB"));
    try {
        f.module->OpenDatabase(f.module->MainADConnection(), name);
        f.module->RestoreBackupFile(qEnvironmentVariable("KV_RESTORE_FROM"));
    } catch (const KvError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    return 0;
}

} // namespace

// Most tests follow one pattern: fill the database, keep its rows from ExactRows, run an operation
// of the module, and expect FirstDifference to return an empty text. QtTest calls init and cleanup
// around each test function and each of its data rows, so every run starts with a fresh folder,
// database and log. Functions ending in _data supply the rows for the test of the same name.
class TstBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    // Asks the module at each use instead of keeping a reference across calls, since restores and
    // changes of database happen between uses.
    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }
    TDbConnection& main() { return f->module->MainADConnection(); }

private slots:
    // Runs once before the tests. The language files are needed because several tests compare the
    // wording of messages shown to the user.
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
    }
    // A failed check here makes QtTest skip the test function, so tests can rely on an open main
    // connection.
    void init()
    {
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(main().Connected());
    }
    // Also runs after a failed test; destroying the fixture removes its temporary folder with the
    // database and backups in it.
    void cleanup() { f.reset(); }

    // A restored backup holds exactly what the database held when it was made, in every column
    // of every row, and nothing of what came after; the files stay the user's alone.
    void restoredBackupEqualsSource()
    {
        FillSampleData(db(), f->DbMain(), 3000);
        const auto before = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
        const QString backup = f->module->MakeBackup(main());
        QVERIFY(!backup.isEmpty());
        QCOMPARE(Mode(backup), QStringLiteral("600"));
        QCOMPARE(Mode(QFileInfo(backup).absolutePath()), QStringLiteral("700"));
        QVERIFY(QDir(QFileInfo(backup).absolutePath()).entryList({"*.part"}, QDir::Files).isEmpty());
        // The backup's checksum beside it, as sha256sum writes and reads it.
        {
            QFile in(backup), sum(BackupChecksumFile(backup));
            QVERIFY(in.open(QIODevice::ReadOnly) && sum.open(QIODevice::ReadOnly));
            // The record is the hash in hexadecimal, two spaces, the bare file name and a newline.
            // With no folder in the name, the pair can be moved together and still be checked.
            QCOMPARE(sum.readAll(), QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256).toHex() + "  " +
                                        QFileInfo(backup).fileName().toUtf8() + "\n");
            QCOMPARE(Mode(sum.fileName()), QStringLiteral("600"));
        }

        // Both added and deleted rows are needed: a restore that merely put missing rows back
        // would leave the added ones, and one that merely removed extra rows would miss the
        // deleted ones.
        FillSampleData(db(), f->DbMain(), 5, QStringLiteral("-później"));
        Exec(db(), "DELETE FROM uwaga WHERE typ = 2");
        // Confirms that the database now differs from the snapshot; otherwise the equality after
        // the restore would prove nothing.
        QVERIFY(!FirstDifference(before, ExactRows(db(), TDbDialect::SQLite, OpeningSettings())).isEmpty());

        const QString file = main().Def().Database();
        f->module->RestoreBackupFile(backup);
        QVERIFY(main().Connected());
        const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::SQLite, OpeningSettings()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The restored file replaces the old one, so its permissions are checked again rather than
        // assumed to carry over.
        QCOMPARE(Mode(file), QStringLiteral("600"));
        for (const char* leftover : {".restore", ".old", ".restore-journal"})
            QVERIFY2(!QFile::exists(file + leftover), leftover);
        // QStringList::contains compares whole entries, so the log line must match exactly, not
        // just contain this text.
        QVERIFY(f->log.contains("BackupRestore: Done."));
        QVERIFY(f->log.contains("BackupRestore: The backup's checksum matches its record."));
    }

    // Only a file that is byte for byte the backup the program wrote skips the full integrity
    // check; one changed since (or brought from elsewhere, with no record) is checked page by page
    // and refused when damaged.
    void changedBackupIsCheckedInFull_data()
    {
        // In the first row the record stays but describes the bytes from before the damage; in the
        // second there is no record at all. Both must lead to the full check.
        QTest::addColumn<bool>("keepRecord");
        QTest::newRow("record of the unchanged file") << true;
        QTest::newRow("no record") << false;
    }
    void changedBackupIsCheckedInFull()
    {
        QFETCH(bool, keepRecord);
        FillSampleData(db(), f->DbMain(), 200);
        const auto before = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
        const QString backup = f->module->MakeBackup(main());
        QVERIFY(QFile::exists(BackupChecksumFile(backup)));
        if (!keepRecord)
            QVERIFY(QFile::remove(BackupChecksumFile(backup)));
        // The damage comes after MakeBackup has written the checksum, so a record that is kept no
        // longer matches the file.
        DamageAnIndex(backup);
        // A failed QVERIFY inside a helper returns from that helper only. Without this test the
        // function would go on with an undamaged backup and report a misleading failure.
        if (QTest::currentTestFailed())
            return;
        const QString error = ErrorOf([&] { f->module->RestoreBackupFile(backup); });
        QVERIFY2(error.contains("jest uszkodzona"), qPrintable(error));
        QVERIFY(f->log.contains("BackupRestore: No matching checksum record; checking the whole copy."));
        // The refusal must come before the database in use is given up: it is still connected and
        // holds the same rows as before.
        QVERIFY(main().Connected());
        const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::SQLite, OpeningSettings()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A connection inside a transaction of its own is copied by the online backup API; that
    // copy too gets the record of its bytes, and its restore is recognised by it.
    void backupInsideTransactionIsRecorded()
    {
        FillSampleData(db(), f->DbMain(), 100);
        const auto before = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
        // A plain BEGIN takes no lock in SQLite; the SELECT that follows starts the actual read
        // transaction, which stays open until COMMIT.
        Exec(db(), "BEGIN");
        Exec(db(), "SELECT COUNT(*) FROM dokument");
        const QString backup = f->module->MakeBackup(main());
        Exec(db(), "COMMIT");
        QVERIFY(!backup.isEmpty());
        QFile in(backup);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Compares raw digests, not hexadecimal text: the record is read back through
        // RecordedBackupChecksum and the file is hashed anew.
        QCOMPARE(RecordedBackupChecksum(backup), QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256));
        FillSampleData(db(), f->DbMain(), 5, QStringLiteral("-później"));
        f->module->RestoreBackupFile(backup);
        QVERIFY(f->log.contains("BackupRestore: The backup's checksum matches its record."));
        const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::SQLite, OpeningSettings()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The backup is the last committed state even while another connection is in the middle of
    // writing: the copy holds the file's shared lock, under which no writer reaches the file.
    void backupTakesCommittedStateBesideWriter()
    {
        FillSampleData(db(), f->DbMain(), 300);
        const auto before = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
        const QString file = main().Def().Database();
        QString backup;
        {
            QSqlDatabase writer = OpenPlainSqlite(file, QStringLiteral("writer"), false);
            // IMMEDIATE claims the write lock at once, so the writer is sure to be in
            // mid-transaction when the backup starts. Its changes are visible to no other
            // connection until COMMIT.
            Exec(writer, "BEGIN IMMEDIATE");
            Exec(writer, "DELETE FROM uwaga");
            Exec(writer, "UPDATE dokument SET numer = numer || '-w toku'");
            // Made between the writer's changes and its COMMIT, so the backup must equal the rows
            // in `before`: no deleted remarks and no changed numbers.
            backup = f->module->MakeBackup(main());
            // Exec throws if the commit fails, so this also shows that the backup has let go of
            // its lock by the time it returns.
            Exec(writer, "COMMIT");
            writer.close();
        }
        RemoveQtConnection(QStringLiteral("writer"));
        QVERIFY(!backup.isEmpty());
        QStringList problems;
        const auto rows = RowsOfFile(backup, &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        const QString diff = FirstDifference(before, rows);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // `kind` selects how the test prepares the file, and `message` is the part of the error that
    // must appear. A new kind needs a branch in the test, as an unknown one falls into the branch
    // for a missing file.
    void failedRestoreKeepsDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing" << "Plik kopii zapasowej nie istnieje: ";
        QTest::newRow("not a database") << "garbage" << "Plik nie jest bazą SQLite albo jest uszkodzony.";
        QTest::newRow("truncated copy") << "truncated" << "jest uszkodzona";
        QTest::newRow("another program's database") << "foreign" << "Wskazany plik nie jest kopią zapasową bazy danych programu.";
        QTest::newRow("newer program's database") << "newer" << "w nowszej wersji";
    }
    // Each branch prepares a different unusable backup; the checks after them are shared. Whatever
    // the reason for refusal, the main connection must be open, the rows unchanged and no working
    // file left beside the database.
    void failedRestoreKeepsDatabase()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        FillSampleData(db(), f->DbMain(), 20);
        const auto before = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
        const QString backupFolder = f->DataPath() + "other/";
        QDir().mkpath(backupFolder);
        QString backup = backupFolder + "copy.sqlite";
        if (kind == "garbage") {
            QFile out(backup);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(100000, 'x'));
        } else if (kind == "truncated") {
            const QString full = f->module->MakeBackup(main());
            QFile in(full);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QFile out(backup);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The first half keeps a valid SQLite header, so the file is recognised as a database
            // and must be refused for its missing pages, unlike the garbage file.
            out.write(in.read(in.size() / 2));
        } else if (kind == "foreign") {
            QSqlDatabase other = OpenPlainSqlite(backup, "foreign");
            Exec(other, "CREATE TABLE t (a INTEGER)");
            // Assigning an empty handle lets go of the connection, so that it can be removed by
            // name on the next line.
            other = QSqlDatabase();
            RemoveQtConnection("foreign");
        } else if (kind == "newer") {
            backup = f->module->MakeBackup(main());
            QSqlDatabase other = OpenPlainSqlite(backup, "newer", false);
            QSqlQuery q(other);
            q.prepare("UPDATE settings SET value = ? WHERE name = 'AppDbVersion'");
            TMemorySettings v;
            // The version goes through TMemorySettings to get the same stored form as a real
            // setting. For a current version of 7 the backup would claim 8.
            v.SetInt("x", TAppDataUpdater::AppDbVersion + 1);
            q.addBindValue(v.Find("x")->SData());
            QVERIFY(q.exec());
            q.finish();
            // The query and then the database handle are released before the connection is
            // removed; either one would still refer to it.
            q = QSqlQuery();
            other.close();
            other = QSqlDatabase();
            RemoveQtConnection("newer");
        } else {
            backup = backupFolder + "none.sqlite";
        }
        const QString error = ErrorOf([&] { f->module->RestoreBackupFile(backup); });
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(main().Connected());
        const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::SQLite, OpeningSettings()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        const QString file = main().Def().Database();
        QVERIFY(!QFile::exists(file + ".restore"));
        QVERIFY(!QFile::exists(file + ".old"));
    }

    // A restore killed at any moment leaves a database that passes the integrity check and
    // holds either its previous content or the backup's.
    void killedRestoreLeavesWholeDatabase()
    {
        FillSampleData(db(), f->DbMain(), 4000);
        const QString backup = f->module->MakeBackup(main());
        const auto backupRows = RowsOfFile(backup);
        // Leaves the database with clearly different content from the backup, since the test tells
        // the outcomes apart by their rows alone.
        Exec(db(), "DELETE FROM dokument");
        FillSampleData(db(), f->DbMain(), 10, QStringLiteral("-po"));
        const QString file = main().Def().Database();
        // The child processes work on the file from outside, so this process must not hold it open
        // or replace it under its own connection.
        f->module->CloseDatabase(main());
        const auto beforeRows = RowsOfFile(file);
        QVERIFY(FirstDifference(beforeRows, backupRows) != QString());

        // The kills are drawn within the shortest whole run seen so far: on a loaded machine a
        // run's length varies, and a window longer than the run kills nothing.
        int whole = 0;
        // Starts one restore in a child and returns its exit code, -1 if it did not start, or 9 if
        // it was killed or crashed. A negative delay lets it run to the end. Completed runs
        // shorten `whole`: after runs of 400 and 350 ms it is 350.
        auto run = [&](int killAfterMs) {
            QElapsedTimer clock;
            clock.start();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KV_RESTORE_CHILD", "1");
            env.insert("KV_RESTORE_DB", file);
            env.insert("KV_RESTORE_FROM", backup);
            child.setProcessEnvironment(env);
            // Starts this same test program; main sees KV_RESTORE_CHILD in the environment and
            // does the restore instead of the tests.
            child.start(QCoreApplication::applicationFilePath(), {});
            if (!child.waitForStarted())
                return -1;
            if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
                ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
                // Waits until the killed process is really gone, so nothing can still be writing
                // when the parent examines the file.
                child.waitForFinished(120000);
                return 9;
            }
            child.waitForFinished(60000);
            if (child.exitStatus() != QProcess::NormalExit)
                return 9;
            const int took = static_cast<int>(clock.elapsed());
            whole = whole > 0 ? std::min(whole, took) : took;
            return child.exitCode();
        };
        // Kept before the first run, because a completed restore overwrites the file and each
        // later run needs the previous content again.
        const QString beforeCopy = f->DataPath() + "before.sqlite";
        QVERIFY(QFile::copy(file, beforeCopy));
        // The uninterrupted run proves that the restore works in a child and sets `whole`, which
        // is the upper end of the range for the kills.
        QCOMPARE(run(-1), 0);
        QVERIFY(FirstDifference(RowsOfFile(file), backupRows).isEmpty());
        // A fixed seed repeats the same sequence of random numbers; the moments still vary with
        // the measured length of a run.
        std::mt19937 rng(38);
        int killed = 0, restored = 0, untouched = 0;
        int runs = 0;
        // Makes at least 16 runs and goes on to at most 48 while fewer than two were killed. With
        // one kill after 16 runs it continues until the second kill or the 48th run.
        for (int i = 0; i < 16 || (killed < 2 && i < 48); ++i, ++runs) {
            // Each run starts from the previous content; what a killed run left beside it stays.
            QFile::remove(file);
            // QFile::copy refuses to overwrite, hence the removal before it.
            QVERIFY(QFile::copy(beforeCopy, file));
            const int at = std::uniform_int_distribution<int>(0, whole)(rng);
            if (run(at) == 9)
                ++killed;
            QStringList problems;
            // Opening the file here lets SQLite complete any recovery a killed writer left to do,
            // so the rows are those the next user of the database would see.
            const auto rows = RowsOfFile(file, &problems);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
            if (FirstDifference(rows, backupRows).isEmpty())
                ++restored;
            else if (FirstDifference(rows, beforeRows).isEmpty())
                ++untouched;
            else
                QFAIL(qPrintable(QStringLiteral("kill after %1 ms: neither state: %2").arg(at).arg(FirstDifference(rows, beforeRows))));
        }
        qInfo("killed %d of %d runs; %d restored, %d untouched", killed, runs, restored, untouched);
        // If every child finished before its kill, the loop has shown nothing about interruption,
        // so that counts as a failure.
        QVERIFY(killed > 0);
    }

    // The allowed rows are forms a dump needs; the refused ones reach other databases, files,
    // servers or accounts, or put something other than a literal in a value list.
    void dumpStatementsAreChecked_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("set names") << "SET NAMES utf8" << true;
        QTest::newRow("drop own table") << "DROP TABLE IF EXISTS `dokument`" << true;
        QTest::newRow("disable keys") << "ALTER TABLE `vat` DISABLE KEYS" << true;
        QTest::newRow("create table")
            << "CREATE TABLE `uwaga` (\n  `uwaga_id` int(11) NOT NULL AUTO_INCREMENT,\n  `tekst` mediumtext NOT NULL "
               "DEFAULT 'a;b',\n  `added` timestamp NULL DEFAULT current_timestamp(),\n  PRIMARY KEY (`uwaga_id`)\n) "
               "ENGINE=InnoDB AUTO_INCREMENT=3 DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci"
            << true;
        // In the statement itself the text holds a doubled quote and an escaped backslash, and the
        // DROP DATABASE after the semicolon is still part of the literal. The check must therefore
        // read literals properly instead of searching for forbidden words.
        QTest::newRow("insert literals")
            << "INSERT INTO `uwaga` (`uwaga_id`, `tekst`, `typ`) VALUES\r\n\t(1, 'O''Brien\\\\x; DROP DATABASE x', -1.5e3),\r\n"
               "\t(2, NULL, True),\r\n\t(3, _binary X'00FF', False)"
            << true;
        QTest::newRow("drop database") << "DROP DATABASE `kvtest`" << false;
        QTest::newRow("grant") << "GRANT ALL PRIVILEGES ON *.* TO 'x'@'%'" << false;
        QTest::newRow("other database's table") << "DROP TABLE IF EXISTS `mysql`.`user`" << false;
        QTest::newRow("insert into another database") << "INSERT INTO `mysql`.`user` (`a`) VALUES (1)" << false;
        QTest::newRow("function in values") << "INSERT INTO `uwaga` (`tekst`) VALUES (LOAD_FILE('/etc/passwd'))" << false;
        QTest::newRow("subquery in values") << "INSERT INTO `uwaga` (`tekst`) VALUES ((SELECT 1))" << false;
        QTest::newRow("insert select") << "INSERT INTO `uwaga` (`tekst`) SELECT `password` FROM `mysql`.`user`" << false;
        QTest::newRow("create as select") << "CREATE TABLE `x` (a int) AS SELECT * FROM `mysql`.`user`" << false;
        QTest::newRow("table in a file elsewhere") << "CREATE TABLE `x` (a int) DATA DIRECTORY='/tmp'" << false;
        QTest::newRow("table on another server") << "CREATE TABLE `x` (a int) ENGINE=FEDERATED CONNECTION='mysql://h/db/t'" << false;
        QTest::newRow("other set") << "SET GLOBAL general_log = 1" << false;
        // NULLIF begins with NULL, so a check that compared only the start of the word would let a
        // function call through.
        QTest::newRow("function named like a literal") << "INSERT INTO `uwaga` (`typ`) VALUES (NULLIF(1, 1))" << false;
        QTest::newRow("bad hexadecimal") << "INSERT INTO `uwaga` (`b`) VALUES (_binary X'0G')" << false;
        // An exponent needs digits after the e: -1.5e3 above is a number, while 1e is not.
        QTest::newRow("half an exponent") << "INSERT INTO `uwaga` (`typ`) VALUES (1e)" << false;
        QTest::newRow("a name for a value") << "INSERT INTO `uwaga` (`typ`) VALUES (`typ`)" << false;
        QTest::newRow("select into file") << "SELECT 1 INTO OUTFILE '/tmp/x'" << false;
    }
    void dumpStatementsAreChecked()
    {
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        const QString error = ErrorOf([&] { CheckDumpStatement(statement); });
        // The error must be empty exactly when the statement is allowed, so one comparison covers
        // both kinds of row.
        QCOMPARE(error.isEmpty(), allowed);
        if (!allowed)
            QVERIFY(error.startsWith("Plik kopii zapasowej zawiera niedozwolone polecenie: "));
    }

    // Statements split at semicolons outside quotes, whatever a text holds.
    void dumpIsSplitIntoStatements()
    {
        // The reader sees 'x;y''z\\' with two backslashes: they form one escaped backslash and the
        // quote after them closes the text. Taking that quote as escaped would shift every later
        // boundary. Semicolons within backquotes must not split either.
        QByteArray text = "SET NAMES utf8;\r\nINSERT INTO `a` (`b`) VALUES\r\n\t('x;y''z\\\\', 'ż;\\n'),\r\n"
                          "\t(`q;`);\r\nALTER TABLE `a` ENABLE KEYS;\r\n";
        QBuffer buf(&text);
        buf.open(QIODevice::ReadOnly);
        TDumpReader r(buf);
        QStringList got;
        QString s;
        while (r.Next(s))
            got << s;
        // The closing semicolon and the line break between statements are dropped, while line
        // breaks inside a statement are kept.
        QCOMPARE(got, (QStringList{"SET NAMES utf8", "INSERT INTO `a` (`b`) VALUES\r\n\t('x;y''z\\\\', 'ż;\\n'),\r\n\t(`q;`)",
                                   "ALTER TABLE `a` ENABLE KEYS"}));
        QByteArray open = "INSERT INTO `a` (`b`) VALUES ('never closed;";
        QBuffer b2(&open);
        b2.open(QIODevice::ReadOnly);
        TDumpReader r2(b2);
        // A text still open at the end of input must raise an error; returning the fragment would
        // pass off a cut dump as a complete one.
        QVERIFY(!ErrorOf([&] { r2.Next(s); }).isEmpty());
    }

    // Each name would, on some system, place the file outside the archive's folder or in a
    // subfolder of it.
    void archiveEntriesAreConfined_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("parent folder") << QByteArray("../evil.sql");
        QTest::newRow("absolute path") << QByteArray("/tmp/kv_evil.sql");
        QTest::newRow("subfolder") << QByteArray("a/b.sql");
        QTest::newRow("backslash") << QByteArray("..\\evil.sql");
    }
    void archiveEntriesAreConfined()
    {
        QFETCH(QByteArray, entry);
        const QString folder = f->DataPath() + "arch/";
        QDir().mkpath(folder);
        const QString zip = folder + "2024-05-03_localhost-kalvero2db.zip";
        // The first entry is proper and named like the archive, so the refusal can only be due to
        // the second.
        WriteZip(zip, {{"2024-05-03_localhost-kalvero2db.sql", "SET NAMES utf8;\r\n"}, {entry, "GRANT ALL;"}});
        const QString error = ErrorOf([&] { UnpackBackupFile(zip); });
        QVERIFY2(error.startsWith("Wystąpił błąd podczas dekompresowania pliku "), qPrintable(error));
        QVERIFY(!QFile::exists(f->DataPath() + "evil.sql"));
        QVERIFY(!QFile::exists("/tmp/kv_evil.sql"));
        // The proper entry must not be left behind either: after a refusal the folder holds the
        // archive and nothing else.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"2024-05-03_localhost-kalvero2db.zip"});
    }

    // The archive of a dump: one entry named like it, the dump gone, back byte for byte.
    void archiveRoundTrip()
    {
        const QString folder = f->DataPath() + "arch/";
        QDir().mkpath(folder);
        const QString dump = folder + "2024-05-03_localhost-kalvero2db.sql";
        QByteArray content = "SET NAMES utf8;\r\n";
        for (int i = 0; i < 1000; ++i)
            content += "INSERT INTO `a` (`b`) VALUES\r\n\t('Zażółć gęślą jaźń');\r\n";
        // The archive of the first round stays, so the second has to choose a free name and gets
        // "(0)" before the extension. Unpacking then follows the archive's name, not the name of
        // the original dump.
        for (int round = 0; round < 2; ++round) {
            QFile out(dump);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
            // Closing writes out what is still buffered, so that the packer reads the whole
            // content.
            out.close();
            const QString zip = PackBackupFile(dump);
            QCOMPARE(QFileInfo(zip).fileName(), round == 0 ? QStringLiteral("2024-05-03_localhost-kalvero2db.zip")
                                                            : QStringLiteral("2024-05-03_localhost-kalvero2db(0).zip"));
            QVERIFY(!QFile::exists(dump));
            QCOMPARE(Mode(zip), QStringLiteral("600"));
            const QString back = UnpackBackupFile(zip);
            QCOMPARE(QFileInfo(back).completeBaseName(), QFileInfo(zip).completeBaseName());
            QFile in(back);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QVERIFY(in.readAll() == content);
            QCOMPARE(Mode(back), QStringLiteral("600"));
            QFile::remove(back);
        }
    }

    // A copy into another database is complete or leaves the target as it was.
    void transferIsAllOrNothing()
    {
        FillSampleData(db(), f->DbMain(), 300);
        const QString target = f->AddSqliteDef(f->DataPath() + "kopia.sqlite");
        // The target's own content first.
        const QString source = main().Def().Name();
        // The main connection is switched to the target to fill it and record its rows, then back
        // to the source, as ReplicateDb copies from the main connection.
        f->module->OpenDatabase(main(), target, true);
        FillSampleData(db(), f->DbMain(), 3, QStringLiteral("-cel"));
        const auto targetBefore = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
        f->module->OpenDatabase(main(), source);
        const auto sourceRows = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());

        // Stopped in the middle of the documents.
        int events = 0;
        f->module->FOnProgress = [&](TProgressKind, TProgressPhase phase, const QString& name, qint64, qint64) {
            ++events;
            // Returning false asks the module to stop. This happens only when the stage for
            // dokument begins, so the copy has already started by then.
            return !(phase == ppStageBegin && name == "dokument");
        };
        const QString error = ErrorOf([&] { f->module->ReplicateDb(target); });
        QCOMPARE(error, CancelledMessage());
        // A cancelled copy must also close the second connection; the target is then opened as the
        // main one to check its rows.
        QVERIFY(!f->module->SecADConnection().Connected());
        f->module->FOnProgress = {};
        f->module->OpenDatabase(main(), target);
        QString diff = FirstDifference(targetBefore, ExactRows(db(), TDbDialect::SQLite, OpeningSettings()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        f->module->OpenDatabase(main(), source);
        f->module->ReplicateDb(target);
        QVERIFY(main().Connected());
        // The copy must leave the main connection on the source, although the target was opened
        // along the way.
        QCOMPARE(main().Def().Name(), source);
        f->module->OpenDatabase(main(), target);
        // Every row of the source; of the target's own only the settings the source lacks.
        diff = FirstDifference(sourceRows,
                               ExactRows(db(), TDbDialect::SQLite, OpeningSettings() << QStringLiteral("TestBajty-cel")));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(f->DbMain()->Exists("TestBajty-cel"));
        QVERIFY(f->log.contains("ReplicateDb: Replikacja bazy danych zakończona powodzeniem."));
    }

    void transferRefusals()
    {
        const QString source = main().Def().Name();
        QCOMPARE(ErrorOf([&] { f->module->ReplicateDb(source); }),
                 QStringLiteral("Połączenie docelowe jest takie samo jak źródłowe. Wskaż inne połączenie docelowe."));
        QCOMPARE(ErrorOf([&] { f->module->ReplicateDb("nie ma"); }),
                 QStringLiteral("Połączenie z bazą danych o tej nazwie nie istnieje. Wskaż inne połączenie docelowe."));
        // Another definition of the same file.
        TConnDef same = *f->module->ConnDefs().Find(source);
        const QString alias = f->AddDef(same);
        QCOMPARE(ErrorOf([&] { f->module->ReplicateDb(alias); }),
                 QStringLiteral("Połączenie docelowe jest takie samo jak źródłowe. Wskaż inne połączenie docelowe."));
        const QString other = f->AddSqliteDef(f->DataPath() + "x.sqlite");
        // With the source closed, even a valid target must be refused, and the message has to
        // speak of the source.
        f->module->CloseDatabase(main());
        QCOMPARE(ErrorOf([&] { f->module->ReplicateDb(other); }),
                 QStringLiteral("Nie otwarto połączenia źródłowego. Otwórz najpierw połączenie które będzie użyte jako "
                                "źródłowe."));
    }

    // Compacting shows that it works and can be stopped, leaving the file as it was.
    void compactingCanBeStopped()
    {
        FillSampleData(db(), f->DbMain(), 3000);
        // Deleting leaves free pages inside the file without shrinking it, which gives compacting
        // something to reclaim.
        Exec(db(), "DELETE FROM dokument");
        const QString file = main().Def().Database();
        const qint64 before = QFileInfo(file).size();
        int events = 0;
        f->module->FOnProgress = [&](TProgressKind kind, TProgressPhase phase, const QString&, qint64, qint64) {
            if (kind == pkCompact && phase == ppProgress)
                ++events;
            // Returns false at the first progress report, so the work is stopped after it has
            // begun, not before.
            return phase != ppProgress;
        };
        f->module->SweepSqliteDb();
        QVERIFY(events > 0);
        // SweepSqliteDb reports the cancellation in the log and does not throw, unlike MakeBackup
        // and ReplicateDb, so the test looks for the message there.
        QVERIFY(f->log.contains("SweepSqliteDb: Failed: " + CancelledMessage()));
        QCOMPARE(QFileInfo(file).size(), before);
        QStringList problems = IntegrityProblems(db());
        QVERIFY(problems.isEmpty());
        f->module->FOnProgress = {};
        f->module->SweepSqliteDb();
        QVERIFY(f->log.contains("SweepSqliteDb: Done."));
        // The second run, with no callback to stop it, shows that the earlier unchanged size came
        // from the cancellation and not from a lack of free space.
        QVERIFY(QFileInfo(file).size() < before);
    }

    // A backup stopped halfway leaves no file that could pass for a backup.
    void cancelledBackupLeavesNoFile()
    {
        FillSampleData(db(), f->DbMain(), 2000);
        f->module->FOnProgress = [](TProgressKind, TProgressPhase phase, const QString&, qint64, qint64) {
            return phase != ppProgress;
        };
        const QString error = ErrorOf([&] { f->module->MakeBackup(main()); });
        QCOMPARE(error, CancelledMessage());
        const QString folder = QFileInfo(main().Def().Database()).absolutePath() + "/kopie_zap";
        // Expects no files of any name in the backup folder, which covers a partial copy and a
        // checksum record as well as a finished backup.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }
};

int main(int argc, char** argv)
{
    // Must come before the tests are started: a child that ran them would reach the kill test
    // itself and start further children.
    if (qEnvironmentVariableIsSet("KV_RESTORE_CHILD")) {
        QCoreApplication app(argc, argv);
        return RunRestoreChild();
    }
    QCoreApplication app(argc, argv);
    TstBackup t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backup.moc"
