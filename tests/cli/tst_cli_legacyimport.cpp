/*
 * Runs the command-line program as a child process on a legacy folder built in a temporary
 * directory, then checks its exit status, its log and the rows left in the SQLite file. The rows
 * are collected first and written out as a folder, `db init` makes the target, and then
 * `import-legacy` runs on the two. The failure cases reuse that folder after one table file is
 * removed, so they must come last.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "legacyfolder.h"

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run cli(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kalvero2-cli"), args);
    p.waitForFinished(120000);
    // An exit code means something only after a normal exit; a crash gives -1, which matches none
    // of the expected 0, 1 and 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

int count(const QString& file, const QString& sql)
{
    // Stays -1 when the query fails or yields no row, so a broken query differs from a count of 0.
    int n = -1;
    {
        // The handle and the query must be gone before removeDatabase(), as Qt warns about a
        // connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return n;
}

} // namespace

class TestCliLegacyImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
    }

    // The log and the counts per table; a failed transfer ends with status 1 and stores nothing.
    void importLegacy()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.path() + QStringLiteral("/BazaDanych");
        TLegacyRows rows;
        rows.Add("kontrahent", {0, "ŁAD", "Ład i Skład", "Łąkowa 3", "", "", "", "", "", "", "", 0, "", QDate(2009, 1, 1), 7});
        rows.Add("kontrahent", {1, "B", "Bis", "x", "", "", "", "", "", "", "", 0, "", QDate(2009, 1, 1), 7});
        TDokLoader loader;
        loader.OpenNew(30);
        loader.Dok()->SetNumer(QStringLiteral("FV/1/2010"));
        loader.Dok()->SetDataWyst(QDate(2010, 1, 5));
        loader.Dok()->Nabywca().ID = 0;
        rows.Add("dokument", {1, 30, "FV/1/2010", QDate(2010, 1, 5), QDate(2010, 1, 5), QDate(), 0, "PLN", 0, 0, 0,
                              LegacyStoredValue(loader.XmlBytes(false)), loader.Dok()->GUID()});
        // This blob holds no document, so record 2 fails, yet the run still ends with status 0.
        rows.Add("dokument", {2, 30, "FV/2/2010", QDate(2010, 1, 5), QDate(2010, 1, 5), QDate(), 0, "PLN", 0, 0, 0,
                              QByteArray("123456nie ma tu dokumentu"), "{x}"});
        rows.Write(folder);
        const QString dbFile = tmp.path() + QStringLiteral("/nowa.sqlite");
        QCOMPARE(cli({"db", "init", dbFile}).status, 0);

        const Run r = cli({"import-legacy", folder, dbFile});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.startsWith("Transfer danych: Rozpoczęto.\n"));
        QVERIFY(r.out.contains("\nAppDataModule: 2: Dokument [FV/2/2010]: . Błąd: Plik dokument.dbf, rekord 2, pole FILEBLOB: "));
        QVERIFY(r.out.contains("\nTransfer danych: Zakończono.\n"));
        QVERIFY2(r.out.contains("\nkontrahent.dbf\t2\t2\t0\n"), qPrintable(r.out));
        // Two rows read: one document passes and the bad blob fails.
        QVERIFY(r.out.contains("\ndokument.dbf (przebieg I)\t2\t1\t1\n"));
        QVERIFY(r.out.contains("\ndokument.dbf (przebieg II)\t2\t0\t1\n"));
        QCOMPARE(count(dbFile, "SELECT `kontr_id` FROM `dokument`"), 1); // the customer key 0 raised
        QCOMPARE(count(dbFile, "SELECT COUNT(*) FROM `kontrahent`"), 2);

        // No row was added for jm, so this also shows that Write() creates its file regardless.
        QVERIFY(QFile::remove(folder + "/jm.dbf"));
        // Only `db init` makes a database; the transfer goes into one that exists.
        QCOMPARE(cli({"import-legacy", folder, tmp.path() + "/druga.sqlite"}).status, 1);
        // SQLite by default creates a missing file on opening, so status 1 alone would not prove
        // this.
        QVERIFY(!QFile::exists(tmp.path() + "/druga.sqlite"));
        QCOMPARE(cli({"db", "init", tmp.path() + "/druga.sqlite"}).status, 0);
        const Run bad = cli({"import-legacy", folder, tmp.path() + "/druga.sqlite"});
        QCOMPARE(bad.status, 1);
        QVERIFY(bad.out.contains("Transfer danych: Błąd: Wystąpił błąd w czasie otwierania pliku: jm.dbf Treść błędu: Plik nie istnieje.\n"));
        // kontrahent.dbf is still in the folder, so 0 shows that none of its rows stayed behind.
        QCOMPARE(count(tmp.path() + "/druga.sqlite", "SELECT COUNT(*) FROM `kontrahent`"), 0);

        // A missing argument gives 2, a failed transfer 1.
        QCOMPARE(cli({"import-legacy", folder}).status, 2);
    }
};

// cli() needs the QCoreApplication made here for applicationDirPath().
QTEST_GUILESS_MAIN(TestCliLegacyImport)
#include "tst_cli_legacyimport.moc"
