// Backups, restores and copies of server databases, against the test server.
#include <QtTest>

#include <QSqlQuery>

#include "document/kverror.h"
#include "document/lang.h"
#include "storage/dbarchive.h"
#include "support/backuptest.h"
#include "support/storagetest.h"

namespace {

QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const KvError& e) {
        return e.message();
    }
    return {};
}

QStringList Databases(QSqlDatabase& db, const QString& like)
{
    QSqlQuery q(db);
    QStringList out;
    if (q.exec(QStringLiteral("SHOW DATABASES LIKE '%1'").arg(like)))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

} // namespace

class TstBackupServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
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
        QVERIFY2(ServerParams().valid(), "the test server is not running");
    }
    void init()
    {
        f = std::make_unique<TModuleFixture>();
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
            const auto before = ExactRows(db(), TDbDialect::MySQL, OpeningSettings());
            const QString zip = f->module->MakeBackup(main());
            QCOMPARE(QFileInfo(zip).fileName(),
                     QDate::currentDate().toString("yyyy-MM-dd") + "_127.0.0.1-" + sdb.Name() + ".zip");
            QVERIFY(!QFile::exists(QFileInfo(zip).dir().filePath(QFileInfo(zip).completeBaseName() + ".sql")));
            QCOMPARE(QFile::permissions(zip) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

            FillSampleData(db(), f->DbMain(), 5, QStringLiteral("-później"));
            QSqlQuery(db()).exec("DELETE FROM uwaga WHERE typ = 2");
            QVERIFY(!FirstDifference(before, ExactRows(db(), TDbDialect::MySQL, OpeningSettings())).isEmpty());

            f->module->RestoreBackupFile(zip);
            QVERIFY(main().Connected());
            const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::MySQL, OpeningSettings()));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            QCOMPARE(Databases(db(), sdb.Name() + "\\_kv%"), QStringList());
            QVERIFY(!QFile::exists(QFileInfo(zip).dir().filePath(QFileInfo(zip).completeBaseName() + ".sql")));
            QVERIFY(f->log.contains("MySQL/MariaDB database backup import finished."));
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
            out.write("SET NAMES utf8;\r\nDROP TABLE IF EXISTS `vat`;\r\nDROP DATABASE `" + sdb.Name().toUtf8() + "`;\r\n");
            out.close();
            const QString error = ErrorOf([&] { f->module->RestoreBackupFile(dump); });
            QVERIFY2(error.startsWith("Plik kopii zapasowej zawiera niedozwolone polecenie: "), qPrintable(error));
            QVERIFY(main().Connected());
            const QString diff = FirstDifference(before, ExactRows(db(), TDbDialect::MySQL, OpeningSettings()));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            QCOMPARE(Databases(db(), sdb.Name() + "\\_kv%"), QStringList());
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
            f->module->OpenDatabase(main(), first);
            FillSampleData(db(), f->DbMain(), 3000);
            const auto source = ExactRows(db(), TDbDialect::SQLite, OpeningSettings());
            f->module->ReplicateDb(server);
            f->module->OpenDatabase(main(), server);
            QCOMPARE(QSqlQuery(db()).exec("SELECT 1"), true);
            f->module->ReplicateDb(second);
            f->module->OpenDatabase(main(), second);
            const QString diff = FirstDifference(source, ExactRows(db(), TDbDialect::SQLite, OpeningSettings()));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            // The document of 3000 lines came back whole.
            QSqlQuery q(db());
            QVERIFY(q.exec("SELECT length(fileblob) FROM dokument") && q.next());
            QVERIFY(q.value(0).toInt() > 10000);
        });
    }
};

QTEST_GUILESS_MAIN(TstBackupServer)
#include "tst_backup_server.moc"
