/*
 * Checks TPathTool against real folders under one temporary home, m_home. The setup step points
 * the environment there before a tool is constructed; each constructed tool then makes its folders
 * on disk, and the tests compare its paths with the expected ones. The tests share this tree and
 * Qt Test runs the slots in order of declaration, so folders and files left by one test are still
 * there for the next. Name cleaning is static and needs no folders, so a data table drives it.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "document/kverror.h"
#include "storage/pathtool.h"

class TestPathTool : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    // Opening for writing creates the file empty but does not create its parent folder, so the
    // folder has to exist before the call.
    static void touch(const QString& path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        // Every folder of the tool under a throw-away home.
        qputenv("HOME", m_home.path().toLocal8Bit());
        // QDir::tempPath() reads TMPDIR on Unix, which keeps temporary files inside the throw-away
        // home too.
        qputenv("TMPDIR", (m_home.path() + QStringLiteral("/tmp")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toLocal8Bit());
        // A value inherited from the session must not take part in the test.
        qunsetenv("XDG_DESKTOP_DIR");
        QDir().mkpath(m_home.path() + QStringLiteral("/tmp"));
    }

    void folders()
    {
        TPathTool t(QStringLiteral("Orvelt"), QStringLiteral("kalVERO 2"));
        QCOMPARE(t.LocalAppDataPath, m_home.path() + QStringLiteral("/data/Orvelt/kalVERO 2/"));
        QCOMPARE(t.RoamingAppDataPath, m_home.path() + QStringLiteral("/config/Orvelt/kalVERO 2/"));
        QCOMPARE(t.TempPath, m_home.path() + QStringLiteral("/tmp/Orvelt/kalVERO 2/"));
        // The profile is the home itself, so neither the vendor nor the application name is
        // appended.
        QCOMPARE(t.ProfilePath, m_home.path() + QLatin1Char('/'));
        for (const QString& p : {t.AppPath, t.LocalAppDataPath, t.RoamingAppDataPath, t.TempPath, t.DesktopPath,
                                 t.DocumentsPath, t.DownloadsPath, t.ProgramDataPath}) {
            QVERIFY2(p.endsWith(QLatin1Char('/')), qPrintable(p));
        }
        QVERIFY(QDir(t.LocalAppDataPath).exists());
        QVERIFY(QDir(t.DocumentsPath).exists());
        QCOMPARE(QFileInfo(t.LocalAppDataPath).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

        // The setters rebuild the paths. An empty vendor drops its whole level instead of leaving
        // a double slash, while an empty application name is replaced by UnknownApplication.
        t.SetVendorName(QString());
        QCOMPARE(t.LocalAppDataPath, m_home.path() + QStringLiteral("/data/kalVERO 2/"));
        t.SetAppName(QString());
        QCOMPARE(t.LocalAppDataPath, m_home.path() + QStringLiteral("/data/UnknownApplication/"));
    }

    // The program's folders are narrowed to the user alone when something made them readable.
    void foldersMadeByOthersAreNarrowed()
    {
        const QString data = m_home.path() + QStringLiteral("/data/Orvelt/kalVERO 2");
        // Only the vendor level is made here; the tool still has to add the application folder
        // below it and narrow the level that was already there.
        const QString config = m_home.path() + QStringLiteral("/config/Orvelt");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(config));
        // These bits equal mode 0755, which lets group and others list and enter the folder.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
        for (const QString& p : {data, QFileInfo(data).path(), config})
            QVERIFY(QFile::setPermissions(p, open));
        TPathTool t(QStringLiteral("Orvelt"), QStringLiteral("kalVERO 2"));
        for (const QString& p : {data, QFileInfo(data).path(), config})
            QCOMPARE(QFileInfo(p).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                     QFileDevice::Permissions());
    }

    // The file is put into the data folder that tools in the earlier tests have made.
    void folderError()
    {
        // A file standing where the folder should be.
        touch(m_home.path() + QStringLiteral("/data/Zajete"));
        // Construction succeeds with a free name, so the error can come only from the setter,
        // which makes the folder for the new name.
        TPathTool t(QString(), QStringLiteral("Inna"));
        try {
            t.SetAppName(QStringLiteral("Zajete"));
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral("GetFolder: ")));
            QVERIFY(e.message().contains(QStringLiteral(": Error ")));
        }
    }

    void convertToFileName_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The colon becomes an underscore, the slash a hyphen, and the two question marks give two
        // underscores that collapse into one.
        QTest::newRow("example") << "a: b/c??" << "a_ b-c_";
        QTest::newRow("every replaced character") << "\"*+,:;<=>?[]" << "_";
        QTest::newRow("separators") << "a/b\\c|d" << "a-b-c-d";
        QTest::newRow("existing underscores collapse") << "a__b" << "a_b";
        QTest::newRow("dots and letters kept") << "FV 1.2024 Zażółć" << "FV 1.2024 Zażółć";
        // Dots stay, but without slashes the result is one plain file name.
        QTest::newRow("parent reference cannot climb") << "../../etc/passwd" << "..-..-etc-passwd";
        QTest::newRow("empty") << "" << "";
    }
    void convertToFileName()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(TPathTool::ConvertToFileName(in), out);
    }

    void makeNextFileName()
    {
        TPathTool t(QStringLiteral("Orvelt"), QStringLiteral("kalVERO 2"));
        const QString dir = m_home.path() + QStringLiteral("/kopie");
        QDir().mkpath(dir);
        const QString name = dir + QStringLiteral("/kopia.zip");
        QCOMPARE(t.MakeNextFileName(name), name);
        touch(name);
        // Numbering starts at 0 and goes before the extension; a name without one gets the number
        // at its end.
        QCOMPARE(t.MakeNextFileName(name), dir + QStringLiteral("/kopia(0).zip"));
        touch(dir + QStringLiteral("/kopia(0).zip"));
        QCOMPARE(t.MakeNextFileName(name), dir + QStringLiteral("/kopia(1).zip"));
        const QString noExt = dir + QStringLiteral("/README");
        touch(noExt);
        QCOMPARE(t.MakeNextFileName(noExt), dir + QStringLiteral("/README(0)"));
        // A bare name goes to the temporary folder.
        QDir::setCurrent(dir);
        // The name counts as taken because kopia.zip is in the current folder. The numbered
        // candidate is looked up in the temporary folder, so the result is (0) although
        // kopia(0).zip exists in the current one.
        QCOMPARE(t.MakeNextFileName(QStringLiteral("kopia.zip")), t.TempPath + QStringLiteral("kopia(0).zip"));
    }

    void makeTempFileName()
    {
        TPathTool t(QStringLiteral("Orvelt"), QStringLiteral("kalVERO 2"));
        const QString a = t.MakeTempFileName();
        QCOMPARE(a, t.TempPath + QStringLiteral("tmp0000.tmp"));
        QVERIFY(QFile::exists(a));
        QCOMPARE(QFileInfo(a).size(), 0);
        // The first call left an empty file, so 0000 is taken. Numbers count per prefix and
        // extension: dok starts at 0000 again.
        QCOMPARE(t.MakeTempFileName(), t.TempPath + QStringLiteral("tmp0001.tmp"));
        QCOMPARE(t.MakeTempFileName(QStringLiteral("dok"), QStringLiteral(".pdf")),
                 t.TempPath + QStringLiteral("dok0000.pdf"));
        // The folder is made again when it was removed.
        QDir(t.TempPath).removeRecursively();
        QCOMPARE(t.MakeTempFileName(QStringLiteral("../x"), QStringLiteral(".txt")),
                 t.TempPath + QStringLiteral("..-x0000.txt"));
    }
};

QTEST_GUILESS_MAIN(TestPathTool)
#include "tst_pathtool.moc"
