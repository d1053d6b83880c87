/*
 * Runs the settings manager, the program settings and the fixed catalogues against INI files and
 * an SQLite file in a temporary folder. A test usually builds a manager, changes something, saves
 * or closes, and then reads the outcome back through the registry class, plain SQL or a second
 * manager. Building another manager on the same INI file stands for the next program start. A
 * workstation name picks the INI, key and secrets files, while the database file is common to both
 * workstations, so one process can play two users. INI files and the database are deleted before
 * each test.
 */
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "document/kverror.h"
#include "document/xmlvalues.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "storage/settingsmanager.h"
#include "storage/settingssecrets.h"
#include "masterdata/taxoffices.h"

namespace {

// Registry-style path with backslashes, as the manager and TRegistry take it. Tests that write
// through QSettings spell the same path with slashes, because there the slash separates groups.
const QString kRoot = QStringLiteral("Software\\Orvelt\\kalvero2");

// Opens the file under a named connection, so two connections to one file can act as two
// workstations. The IF NOT EXISTS clauses let the second call keep the rows of the first. The
// connection stays registered under its name until init() removes it.
QSqlDatabase openDb(const QString& file, const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(file);
    // qFatal ends the whole run; QVERIFY cannot be used here because it returns without a value.
    if (!db.open())
        qFatal("cannot open %s", qPrintable(file));
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (sett_id INTEGER PRIMARY KEY, "
                          "name VARCHAR(100) NOT NULL COLLATE NOCASE, description VARCHAR(400), type INTEGER, "
                          "value BLOB)"));
    // The name column collates NOCASE, so this index also refuses a second row whose name differs
    // only in letter case.
    q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS settings_unique ON settings (name)"));
    return db;
}

} // namespace

class TestSettingsManager : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString ini(const char* ws = "ws1") const { return m_dir.filePath(QLatin1String(ws) + QStringLiteral(".ini")); }
    QString dbFile() const { return m_dir.filePath(QStringLiteral("shared.sqlite")); }

    // Each call counts as a program start on that workstation: the first on a fresh INI file gives
    // StartsCount 1, the next gives 2. Keep this in mind before adding another call to a test that
    // checks the counter.
    std::unique_ptr<TDbSettingsManager> manager(const char* ws = "ws1")
    {
        auto m = std::make_unique<TDbSettingsManager>(kRoot, QString(), ini(ws));
        // Key and data files carry the workstation name, so two managers do not share secrets, and
        // they lie in the temporary folder rather than among the user's own files. init() does not
        // delete them.
        m->SetSecretStore(std::make_unique<TSecretStore>(m_dir.filePath(QLatin1String(ws) + QStringLiteral(".key")),
                                                         m_dir.filePath(QLatin1String(ws) + QStringLiteral(".dat"))));
        return m;
    }

    // Stores a value as raw text in the form the registry file uses, for example dword:00000007
    // for the number 7 or sz: before a text. The QSettings object writes the file when it goes out
    // of scope, so a manager created afterwards sees the value.
    void writeRaw(const char* ws, const QString& key, const QString& value)
    {
        QSettings s(ini(ws), QSettings::IniFormat);
        s.setValue(key, value);
    }

private slots:
    // Test mode points QStandardPaths at separate test folders, away from the real configuration
    // of whoever runs this.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // QTest calls this before each test function and before each data row. Connections are dropped
    // by name first, which closes the database file before it is deleted and frees names that a
    // later test may use again.
    void init()
    {
        for (const char* ws : {"ws1", "ws2"})
            QFile::remove(ini(ws));
        for (const QString& c : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(c);
        QFile::remove(dbFile());
    }

    // The inner block ends the first manager before the file is read back, so the checks below it
    // see what was saved and not what is still in memory.
    void creationDefaultsAndStartsCount()
    {
        {
            auto m = manager();
            QVERIFY(m->LoadErrors().isEmpty());
            QCOMPARE(m->RegMain().GetInt(QStringLiteral("StartsCount")), 1);
            QCOMPARE(m->RegMain().GetInt(QStringLiteral("BgColor")), 9667123);
            QVERIFY(m->RegMain().GetBool(QStringLiteral("DbAutoConnect")));
            QVERIFY(m->RegMain().IsEmpty(QStringLiteral("DbConnDef")));
            QVERIFY(!m->RegMain().Exists(QStringLiteral("SelectedSkinIndex")));
            m->RegMain().SetBool(QStringLiteral("DbAutoConnect"), false);
            m->SaveAll();
        }
        // Defaults were written at the first save; the stored value overrides the default.
        TRegistry reg(ini());
        reg.OpenKey(kRoot + QStringLiteral("\\Main"));
        QCOMPARE(reg.GetDataType(QStringLiteral("BgColor")), TRegistry::rkDword);
        // The second start finds the stored 1 and makes it 2, and the stored false wins over the
        // default true.
        auto m = manager();
        QCOMPARE(m->RegMain().GetInt(QStringLiteral("StartsCount")), 2);
        QVERIFY(!m->RegMain().GetBool(QStringLiteral("DbAutoConnect")));
    }

    // One unreadable value must not stop the manager from being built. The error raised while
    // loading is caught and kept, with the name of the failing store in front, for the caller to
    // show later.
    void loadErrorsAreKept()
    {
        writeRaw("ws1", QStringLiteral("Software/Orvelt/kalvero2/Forms/Zepsute"), QStringLiteral("hex:09"));
        auto m = manager();
        QCOMPARE(m->LoadErrors().size(), 1);
        QVERIFY(m->LoadErrors().first().startsWith(QStringLiteral("TRegSettings.Load: ")));
    }

    void formBounds_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("onlyPosition");
        QTest::addColumn<QRect>("expected");
        const QRect current(5, 5, 300, 200);
        Q_UNUSED(current);
        QTest::newRow("inside stays") << QRect(100, 50, 800, 600) << false << QRect(100, 50, 800, 600);
        // Size is cut first: 2500 becomes 1920 and 1400 becomes 1080. A window as large as the
        // desktop then fits only at 0,0.
        QTest::newRow("larger screen shrunk and moved") << QRect(1500, 900, 2500, 1400) << false
                                                        << QRect(0, 0, 1920, 1080);
        // 1500 + 800 = 2300 lies past the right edge at 1920, so x becomes 1920 - 800 = 1120. The
        // height fits (100 + 600 = 700), so y stays.
        QTest::newRow("off right edge moved left") << QRect(1500, 100, 800, 600) << false
                                                   << QRect(1120, 100, 800, 600);
        QTest::newRow("negative raised") << QRect(-50, -20, 400, 300) << false << QRect(0, 0, 400, 300);
        // The position 100,50 comes from the saved rectangle and the size 300 x 200 from the
        // current bounds that formBounds() passes in.
        QTest::newRow("only position keeps size") << QRect(100, 50, 800, 600) << true << QRect(100, 50, 300, 200);
    }
    void formBounds()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, onlyPosition);
        QFETCH(QRect, expected);
        const QRect desktop(0, 0, 1920, 1080);
        {
            auto m = manager();
            // Nothing is stored for this form yet, so the result is empty and the caller keeps the
            // bounds it has.
            QVERIFY(!m->LoadFormBounds(QStringLiteral("TfrmNumery"), QRect(), desktop, false));
            m->SaveFormBounds(QStringLiteral("TfrmNumery"), saved);
            m->SaveAll();
        }
        TRegistry reg(ini());
        reg.OpenKey(kRoot + QStringLiteral("\\Forms"));
        const QByteArray raw = reg.ReadBinaryData(QStringLiteral("TfrmNumeryBounds"));
        // One type byte and 16 bytes for the rectangle. The value name is the form name with
        // Bounds added.
        QCOMPARE(raw.size(), 17);
        QCOMPARE(raw.at(0), char(stBinary));
        auto m = manager();
        const auto r = m->LoadFormBounds(QStringLiteral("TfrmNumery"), QRect(5, 5, 300, 200), desktop, onlyPosition);
        QVERIFY(r);
        QCOMPARE(*r, expected);
    }

    // A new database on a workstation without earlier program settings.
    void databaseDefaultsFromCatalogue()
    {
        QSqlDatabase db = openDb(dbFile(), QStringLiteral("a"));
        TSettings program(ini());
        program.Load();
        auto m = manager();
        // Defaults are installed before the database is opened, since the list is expected to hold
        // them as soon as it is open.
        InstallApplicationDbDefaults(*m, program);
        m->OpenDbSettings(db, true);
        TDBSettings* l = m->GetDbMain();
        QVERIFY(l);
        QCOMPARE(l->GetInt(QStringLiteral("DokTerminPlatnosci")), 14);
        QCOMPARE(l->GetStr(QStringLiteral("DokStalaUwaga")), QStringLiteral("Dziękujemy i zapraszamy ponownie"));
        QCOMPARE(l->GetInt(QStringLiteral("NewDokTyp")), 30);
        QCOMPARE(l->GetStr(QStringLiteral("NewDokWaluta")), QStringLiteral("PLN"));
        QVERIFY(l->GetBool(QStringLiteral("ShowToolTips")));
        QCOMPARE(l->GetDateTime(QStringLiteral("LastDbBackupDate")).date(), QDate::currentDate());
        QCOMPARE(l->GetInt(QStringLiteral("ManagerDbVersion")), 0);
        QVERIFY(!l->Exists(QStringLiteral("NewDbFirstRun")));
        QVERIFY(l->IsEmpty(QStringLiteral("TipNewDok")));
        // A new database prints no seller information until the seller writes one.
        QVERIFY(l->GetStr(QStringLiteral("SprzedInfo")).isEmpty());
        // Closing with true saves and closes the main list. DbMainIfOpen() returns null from then
        // on, so l is not used below.
        m->CloseDbSettings(true);
        QVERIFY(!m->DbMainIfOpen());
        // Every default reached the table at the first save.
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM settings WHERE name='DokTerminPlatnosci'"));
        q.next();
        QCOMPARE(q.value(0).toInt(), 1);
        // The password setting never does.
        q.exec(QStringLiteral("SELECT COUNT(*) FROM settings WHERE name='MailSMTPPass'"));
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // Earlier program settings seed the database; afterwards the database value rules on every
    // workstation.
    void legacyProgramSettingsSeedTheDatabase()
    {
        // The path differs from kRoot in letter case on purpose: keys must be found regardless of
        // case. The 7 stored here is to appear as DokTerminPlatnosci in place of the catalogue's
        // 14.
        writeRaw("ws1", QStringLiteral("Software/ORVELT/kalVERO2/Settings/TerminPlatnosci"), QStringLiteral("dword:00000007"));
        writeRaw("ws1", QStringLiteral("Software/ORVELT/kalVERO2/Settings/CurrencyConvert"), QStringLiteral("dword:00000000"));
        writeRaw("ws1", QStringLiteral("Software/ORVELT/kalVERO2/Settings/SellerName"), QStringLiteral("sz:Firma Sp. z o.o."));
        // Hexadecimal bb8 is 3000; creating the manager for ws2 counts one more start and makes it
        // 3001.
        writeRaw("ws2", QStringLiteral("Software/Orvelt/kalvero2/Main/StartsCount"), QStringLiteral("dword:00000bb8"));
        QSqlDatabase db1 = openDb(dbFile(), QStringLiteral("ws1"));
        QSqlDatabase db2 = openDb(dbFile(), QStringLiteral("ws2"));

        TSettings p1(ini("ws1"));
        p1.Load();
        auto m1 = manager("ws1");
        InstallApplicationDbDefaults(*m1, p1);
        m1->OpenDbSettings(db1, true);
        TDBSettings* l1 = m1->GetDbMain();
        QCOMPARE(l1->GetInt(QStringLiteral("DokTerminPlatnosci")), 7);
        QVERIFY(!l1->GetBool(QStringLiteral("DokCurrEnableConvert")));
        QCOMPARE(l1->GetStr(QStringLiteral("SprzedNazwa")), QStringLiteral("Firma Sp. z o.o."));
        // Puts the seeded values into the table. The INI file of ws2 has no TerminPlatnosci, so
        // the 7 it shows later can only come from the shared database.
        m1->SaveAll();

        // ShowToolTips as if never stored, to see the second user's own start count decide.
        QSqlQuery(db2).exec(QStringLiteral("DELETE FROM settings WHERE name='ShowToolTips'"));
        TSettings p2(ini("ws2"));
        p2.Load();
        auto m2 = manager("ws2");
        InstallApplicationDbDefaults(*m2, p2);
        m2->OpenDbSettings(db2, true);
        TDBSettings* l2 = m2->GetDbMain();
        QCOMPARE(l2->GetInt(QStringLiteral("DokTerminPlatnosci")), 7);
        QVERIFY(!l2->GetBool(QStringLiteral("ShowToolTips"))); // StartsCount 3001 on this workstation

        // The second manager still holds the 7 it loaded, as an unchanged item. Its save must skip
        // that item, or it would overwrite the 21 stored here; closing and reopening then reads 21
        // from the table.
        l1->SetInt(QStringLiteral("DokTerminPlatnosci"), 21);
        m1->SaveAll();
        m2->SaveAll(); // must not bring 7 back
        m2->CloseDbSettings(true);
        m2->OpenDbSettings(db2, true);
        QCOMPARE(m2->GetDbMain()->GetInt(QStringLiteral("DokTerminPlatnosci")), 21);
    }

    void secondaryListAndTableName()
    {
        QSqlDatabase db = openDb(dbFile(), QStringLiteral("sec"));
        auto m = manager();
        int calls = 0;
        m->OnDefineDbSettings = [&](TDbSettingsManager&, TVariableList&) { ++calls; };
        QVERIFY(!m->GetDbSec()); // no connection yet
        // The flag false opens the secondary list and leaves the main one closed; the callback
        // that defines its settings has run once by the time the list is in use.
        m->OpenDbSettings(db, false);
        QVERIFY(m->GetDbSec());
        QCOMPARE(calls, 1);
        QVERIFY(!m->DbMainIfOpen());
        m->GetDbSec()->SetStr(QStringLiteral("X"), QStringLiteral("y"));
        m->SetTableName(QStringLiteral("settings")); // closes and saves
        QVERIFY(!m->DbSecIfOpen());
        // SQL cannot take a table name as a bound parameter, so a name with a space is refused
        // with an error instead of reaching a statement.
        QVERIFY_THROWS_EXCEPTION(KvError, m->SetTableName(QStringLiteral("bad name")));
    }

    void closeReportsSaveFailure()
    {
        QSqlDatabase db = openDb(dbFile(), QStringLiteral("fail"));
        auto m = manager();
        m->OpenDbSettings(db, true);
        // Without a changed item the close would have nothing to write, and the missing table
        // would go unnoticed.
        m->GetDbMain()->SetInt(QStringLiteral("X"), 1);
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE settings"));
        QVERIFY_THROWS_EXCEPTION(KvError, m->CloseDbSettings(true));
        // The list is closed even though saving threw, so a caller that catches the error cannot
        // save again through the same list.
        QVERIFY(!m->DbMainIfOpen());
    }

    void programSettingsRoundTrip()
    {
        {
            TSettings s(ini());
            s.Load();
            QCOMPARE(s.IloscUruchomien, 1);
            QCOMPARE(s.LogoWidth, 50);
            QCOMPARE(s.FontName, QStringLiteral("Arial"));
            QCOMPARE(s.LastNumerId, -1);
            QCOMPARE(s.PageMargin[2], 15.0);
            QVERIFY(s.PierwszeUruchomienie.isValid());
            s.PageMargin = {10.0, 11.5, 12.0, 13.0};
            s.AutoAddTowar = false;
            s.LogoFileName = QStringLiteral("/home/u/logo.jpg");
            s.Save();
        }
        TRegistry reg(ini());
        reg.OpenKey(TSettings::DefaultKey());
        QCOMPARE(reg.GetDataType(QStringLiteral("AutoAddTowar")), TRegistry::rkDword);
        // Four margins of 8 bytes each. Unlike the binary values of the manager's lists, there is
        // no leading type byte, which would make 33.
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("PageMargin")).size(), 32);
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("PierwszeUruchomienie")).size(), 8);
        // This default is not written to the file, yet the second load below still returns its
        // text.
        QVERIFY(!reg.ValueExists(QStringLiteral("ColumnWWWName")));
        TSettings s(ini());
        s.Load();
        QCOMPARE(s.IloscUruchomien, 2);
        QCOMPARE(s.PageMargin[1], 11.5);
        QVERIFY(!s.AutoAddTowar);
        QCOMPARE(s.LogoFileName, QStringLiteral("/home/u/logo.jpg"));
        QCOMPARE(s.ColumnWWWName, QStringLiteral("Strona WWW"));
    }

    void catalogue()
    {
        // Every name is unique within its store and typed.
        QSet<QString> seen;
        for (const TSettingDef& d : SettingsCatalogue()) {
            // The store number is part of the key, so the same name may occur in two stores. Upper
            // case makes names that differ only in case collide, as lookups ignore case.
            const QString key = QString::number(int(d.Store)) + d.Name.toUpper();
            QVERIFY2(!seen.contains(key), qPrintable(d.Name));
            seen.insert(key);
        }
        // Lists compare in order, so moving a secret setting within the catalogue also breaks this
        // check.
        QCOMPARE(SecretSettingNames(), (QStringList{QStringLiteral("KsefOfflineKeyPass"), QStringLiteral("MailSMTPPass"),
                                                QStringLiteral("KsefToken")}));
        const TSettingDef* port = FindSetting(TSettingStore::DbMain, QStringLiteral("mailsmtpport"));
        QVERIFY(port);
        QCOMPARE(port->Default.toInt(), 587);
        QCOMPARE(port->From, QStringLiteral("SMTPPort"));
    }

    void taxOffices()
    {
        QCOMPARE(TaxOffices().size(), 400);
        QCOMPARE(TaxOfficeName(202), QStringLiteral("Urząd Skarbowy w Bolesławcu"));
        QCOMPARE(TaxOfficeName(3271), QStringLiteral("Zachodniopomorski Urząd Skarbowy w Szczecinie"));
        QCOMPARE(TaxOfficeName(3210), QStringLiteral("Pierwszy Urząd Skarbowy w Koszalinie"));
        QCOMPARE(TaxOfficeName(412), QStringLiteral("Urząd Skarbowy w Nakle nad Notecią"));
        // The index is a position in the list, so 0 is a valid hit and only -1 means an unknown
        // code.
        QCOMPARE(TaxOfficeIndex(202), 0);
        QCOMPARE(TaxOfficeIndex(9999), -1);
        // Codes are held as numbers and lose the leading zero; the text form pads them to four
        // digits, so 202 gives 0202.
        QCOMPARE(TaxOfficeCodeText(202), QStringLiteral("0202"));
    }
};

// The guiless main creates no GUI application, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSettingsManager)
#include "tst_settingsmanager.moc"
