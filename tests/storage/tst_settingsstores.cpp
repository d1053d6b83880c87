/*
 * Tests the two stores behind the settings lists, the registry-like INI file and the database
 * table, at the level of single values. A helper fills a list with one item of each kind; it is
 * saved, loaded into a new list and compared by type, bytes and change mark. Other tests plant raw
 * values or broken rows directly and check what loading makes of them. The change mark is central:
 * saving writes only marked items, which lets several programs share one store, and a list with
 * unsaved changes also writes when it is destroyed.
 */
#include <sys/stat.h>

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "document/kverror.h"
#include "document/xmlvalues.h"
#include "storage/dbsettings.h"
#include "storage/regsettings.h"
#include "storage/settingssecrets.h"

namespace {

const QString kKey = QStringLiteral("Software\\Orvelt\\kalvero2\\Main");

// Fills a list with one item of every kind.
void fillAll(TVariableList& l)
{
    // Quotes, the equals sign, comma, semicolon and brackets all have a meaning in INI files, and
    // the Polish letters need proper encoding, so this text shows any slip in escaping.
    l.SetStr(QStringLiteral("Tekst"), QStringLiteral("Zażółć \"gęślą\" = jaźń, ; [x]"));
    l.SetInt(QStringLiteral("Liczba"), -123456);
    l.AddItemIfDoesntExists(QStringLiteral("Kwota"))->SetCurrency(Money::parse(QStringLiteral("-12.3456")));
    l.SetDouble(QStringLiteral("Ulamek"), 0.1);
    l.SetBool(QStringLiteral("Flaga"), true);
    // A zero byte and ff show whether the bytes pass through as they are, without being cut or
    // read as text.
    l.SetBinary(QStringLiteral("Bajty"), QByteArray::fromHex("00ff10"));
    l.SetDateTime(QStringLiteral("Kiedy"), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    l.SetStr(QStringLiteral("Pusta"), QString()); // assigned empty: stored as the type byte 0
}

// Expects the reference list first and the loaded one second. Items are matched by name, so their
// order may differ, and the equal counts rule out extra ones. Loaded items must not be marked as
// changed, or the next save would write them all again. A failed check returns only from this
// helper, though the test is still recorded as failed.
void compareAll(const TVariableList& a, const TVariableList& b)
{
    QCOMPARE(b.Count(), a.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const TData* x = a.Item(i);
        const TData* y = b.Find(x->SName());
        QVERIFY2(y, qPrintable(x->SName()));
        QCOMPARE(int(y->SType()), int(x->SType()));
        QCOMPARE(y->SData(), x->SData());
        QVERIFY(!y->SChanged());
    }
}

QSqlDatabase openDb(const QString& file, const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(file);
    if (!db.open())
        qFatal("cannot open %s", qPrintable(file));
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (sett_id INTEGER PRIMARY KEY, "
                          "name VARCHAR(100) NOT NULL COLLATE NOCASE, description VARCHAR(400), type INTEGER, "
                          "value BLOB)"));
    // With the NOCASE column above, names that differ only in case count as one.
    q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS settings_unique ON settings (name)"));
    return db;
}

// Writes a row without going through the settings list, so tests can plant types, lengths and
// nulls that must be coped with on loading.
void insertRow(QSqlDatabase& db, const QString& name, const QVariant& type, const QVariant& value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO settings (name, type, value) VALUES (?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(type);
    q.addBindValue(value);
    QVERIFY(q.exec());
}

// The condition is pasted into the statement as it stands, so pass only literal SQL; the default
// counts all rows.
int rowCount(QSqlDatabase& db, const QString& where = QStringLiteral("1=1"))
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT COUNT(*) FROM settings WHERE ") + where);
    q.next();
    return q.value(0).toInt();
}

} // namespace

class TestSettingsStores : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Not reset between tests, so each connection name is used once in the whole run.
    int m_conn = 0;

    QString ini() const { return m_dir.filePath(QStringLiteral("reg.ini")); }
    QString dbFile() const { return m_dir.filePath(QStringLiteral("db.sqlite")); }
    QString nextConn() { return QStringLiteral("c%1").arg(++m_conn); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        SetDecimalSeparator(QLatin1Char(','));
    }
    void init()
    {
        QFile::remove(ini());
        // Connections go before the file, so that it is closed when it is deleted.
        for (const QString& c : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(c);
        QFile::remove(dbFile());
    }

    // ---- registry store ----

    void registryRoundTrip()
    {
        {
            // The second argument is the old-style flag that registryLoadMapping varies. False
            // means binary values start with a type byte.
            TRegSettings out(kKey, false, ini());
            fillAll(out);
            out.Save();
            QVERIFY(!out.Item(0)->SChanged());
        }
        TRegSettings in(kKey, false, ini());
        // The file keeps booleans as 32-bit numbers, so the loader cannot tell them from integers.
        // Only an item already declared boolean makes the value load as one; without this line
        // Flaga would come back as an integer and the type comparison would fail.
        in.AddEmptyItem(QStringLiteral("Flaga"))->SetBoolean(false); // declared boolean
        in.Load();
        TRegSettings ref(kKey, false, ini());
        fillAll(ref);
        compareAll(ref, in);
    }

    // The per-user file and its new folder are the user's alone, also a file an older version left
    // readable by others.
    void registryFileIsPrivate()
    {
        // The subfolder does not exist yet, so saving has to create it, and its mode can be
        // checked too.
        const QString file = m_dir.filePath(QStringLiteral("nowy/kalvero2.ini"));
        {
            TRegSettings out(kKey, false, file);
            fillAll(out);
            out.Save();
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(file).path()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Widens the file to 0644, as if it came from an earlier run.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            TRegSettings out(kKey, false, file);
            // Loading alone must narrow the mode again; nothing in this list has changed, so a
            // save could not be relied on to do it.
            out.Load();
        }
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // Kinds in the file: text, 32-bit number for integers and booleans, binary with a type byte.
    void registryKinds()
    {
        {
            TRegSettings out(kKey, false, ini());
            fillAll(out);
            out.Save();
        }
        TRegistry reg(ini());
        reg.OpenKey(QStringLiteral("software\\ORVELT\\KALVERO2\\main")); // paths ignore case
        QCOMPARE(reg.GetDataType(QStringLiteral("Tekst")), TRegistry::rkString);
        QCOMPARE(reg.GetDataType(QStringLiteral("liczba")), TRegistry::rkDword);
        QCOMPARE(reg.GetDataType(QStringLiteral("Flaga")), TRegistry::rkDword);
        QCOMPARE(reg.ReadInteger(QStringLiteral("Flaga")), 1);
        // 06 is the type byte for binary data, followed by the three bytes that were set.
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("Bajty")), QByteArray::fromHex("0600ff10"));
        // An assigned empty value is stored as the single type byte 0, so it stays distinct from a
        // value that is missing.
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("Pusta")), QByteArray(1, '\0'));
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("Ulamek")).at(0), char(stDouble));
        // One type byte and eight bytes of date and time.
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("Kiedy")).size(), 9);
    }

    // Each row gives the raw text in the file, the type the list holds beforehand, and the type
    // and bytes expected after loading.
    void registryLoadMapping_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("declared"); // type the list holds before loading, -1 none
        QTest::addColumn<bool>("oldStyle");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        // The number 5 loads into a declared boolean as the single byte 1: other non-zero numbers
        // are not kept as they are.
        QTest::newRow("dword into declared boolean") << "dword:00000005" << int(stBool) << false << int(stBool)
                                                     << QByteArray(1, 1);
        // Without a declaration the number stays an integer, its four bytes lowest first: 05 00 00
        // 00.
        QTest::newRow("dword into unknown name") << "dword:00000005" << -1 << false << int(stInteger)
                                                 << QByteArray::fromHex("05000000");
        // Only a boolean declaration changes how a number loads. Here the integer replaces the
        // declared text and its type as well.
        QTest::newRow("dword into declared text") << "dword:ffffffff" << int(stString) << false << int(stInteger)
                                                  << QByteArray::fromHex("ffffffff");
        QTest::newRow("binary one zero byte is empty") << "hex:00" << int(stString) << false << int(stEmpty)
                                                       << QByteArray();
        QTest::newRow("binary no bytes is empty") << "hex:" << int(stString) << false << int(stEmpty) << QByteArray();
        // The first byte 02 says integer and is removed; the remaining 01 00 00 00 is the number
        // 1.
        QTest::newRow("binary with type byte") << "hex:0201000000" << -1 << false << int(stInteger)
                                               << QByteArray::fromHex("01000000");
        // The same five bytes in old style: there is no type byte to strip, so 02 remains part of
        // the data and the type is binary.
        QTest::newRow("old style binary whole") << "hex:0201000000" << -1 << true << int(stBinary)
                                                << QByteArray::fromHex("0201000000");
        // The variable is not expanded. Text is held as two bytes per character, so the six
        // characters of %HOME% make 12 bytes.
        QTest::newRow("expandable text") << "expand_sz:%HOME%" << -1 << false << int(stString)
                                         << QByteArray("%\0H\0O\0M\0E\0%\0", 12);
        // Text without a kind in front, as someone might type it into the file, is taken whole.
        // The expected bytes are UTF-8 here, which is why the test compares this row as text.
        QTest::newRow("hand-written text") << "plain, with comma" << -1 << false << int(stString)
                                           << QStringLiteral("plain, with comma").toUtf8();
        // A colon alone does not mark a kind: http is not one the loader knows, so the whole
        // address is the value.
        QTest::newRow("text with a colon") << "http://example.com" << -1 << false << int(stString)
                                           << QStringLiteral("http://example.com").toUtf8();
        // A kind the lists do not use leaves the item as it was. The test checks this row by its
        // text alone and returns early.
        QTest::newRow("other kind ignored") << "qword:1" << int(stString) << false << int(stString)
                                            << QByteArray("x\0", 2);
    }
    void registryLoadMapping()
    {
        QFETCH(QString, raw);
        QFETCH(int, declared);
        QFETCH(bool, oldStyle);
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        {
            // The block makes QSettings write the file before the list loads it.
            QSettings s(ini(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Software/Orvelt/kalvero2/Main/Wartosc"), raw);
        }
        TRegSettings l(kKey, oldStyle, ini());
        // Declared in lower case but stored and looked up as Wartosc, so each declared row also
        // checks that names ignore case.
        if (declared == int(stBool))
            l.SetBool(QStringLiteral("wartosc"), false);
        else if (declared == int(stString))
            l.SetStr(QStringLiteral("wartosc"), QStringLiteral("x"));
        l.Load();
        const TData* d = l.Find(QStringLiteral("Wartosc"));
        if (QTest::currentDataTag() == QByteArray("other kind ignored")) {
            QCOMPARE(d->GetAsString(), QStringLiteral("x"));
            return;
        }
        QVERIFY(d);
        QCOMPARE(int(d->SType()), type);
        // These two rows expect UTF-8, while the item holds two bytes per character, so the
        // decoded texts are compared.
        if (QTest::currentDataTag() == QByteArray("hand-written text") ||
            QTest::currentDataTag() == QByteArray("text with a colon"))
            QCOMPARE(d->GetAsString(), QString::fromUtf8(bytes));
        else
            QCOMPARE(d->SData(), bytes);
        QVERIFY(!d->SChanged());
    }

    // Values before a bad one stay loaded; the error names the store.
    void registryLoadError()
    {
        {
            QSettings s(ini(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Software/Orvelt/kalvero2/Main/A"), QStringLiteral("sz:dobre"));
            // Type byte 02 promises an integer of four bytes, but only two follow, so loading B
            // fails on its size.
            s.setValue(QStringLiteral("Software/Orvelt/kalvero2/Main/B"), QStringLiteral("hex:020102"));
        }
        TRegSettings l(kKey, false, ini());
        try {
            l.Load();
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral(
                "TRegSettings.Load: Błąd w trakcie ładowania ustawień z rejestru systemu. Treść błędu:\r\n")));
            QVERIFY(e.message().contains(QStringLiteral("Nieprawidłowy rozmiar zmiennej")));
        }
        // Loading is not all or nothing: A was read before B failed and remains usable.
        QCOMPARE(l.GetStr(QStringLiteral("A")), QStringLiteral("dobre"));
    }

    void registryOnlyChangedAndDelete()
    {
        {
            TRegSettings a(kKey, false, ini());
            a.SetInt(QStringLiteral("X"), 1);
            a.SetInt(QStringLiteral("Y"), 1);
            a.Save();
        }
        // This list loads X = 1 and Y = 1, and its copy of Y goes stale when the other list stores
        // 2.
        TRegSettings mine(kKey, false, ini());
        mine.Load();
        {
            TRegSettings other(kKey, false, ini());
            other.Load();
            other.SetInt(QStringLiteral("Y"), 2);
            other.Save();
        }
        mine.SetInt(QStringLiteral("X"), 3);
        // Writes only X, the one item changed here. Writing the whole list would put the old Y = 1
        // back over the 2.
        mine.Save();
        // Removes the value from the file at once, without a save, and finds X despite the
        // lower-case name.
        mine.Delete(QStringLiteral("x"));
        TRegSettings check(kKey, false, ini());
        check.Load();
        QVERIFY(!check.Exists(QStringLiteral("X")));
        QCOMPARE(check.GetInt(QStringLiteral("Y")), 2);
    }

    void listSavesOnDestroy()
    {
        {
            // No Save() call here: the destructor writes the pending change. Any list left with
            // changed items does this at the end of its scope, which matters when tests share a
            // file.
            TRegSettings l(kKey, false, ini());
            l.SetStr(QStringLiteral("Z"), QStringLiteral("zapisane"));
        }
        TRegSettings l(kKey, false, ini());
        l.Load();
        QCOMPARE(l.GetStr(QStringLiteral("Z")), QStringLiteral("zapisane"));
    }

    // ---- database store ----

    void databaseRoundTrip()
    {
        QSqlDatabase db = openDb(dbFile(), nextConn());
        {
            TDBSettings out(db, QStringLiteral("settings"));
            fillAll(out);
            out.Save();
        }
        // One row for each item of fillAll(), the empty one included.
        QCOMPARE(rowCount(db), 8);
        TDBSettings in(db, QStringLiteral("settings"));
        in.Load();
        TDBSettings ref(db, QStringLiteral("settings"));
        fillAll(ref);
        // The reference list was filled by hand, so its items are marked as changed. Clearing the
        // marks leaves it nothing to write to the table under test.
        for (int i = 0; i < ref.Count(); ++i)
            ref.Item(i)->SetChanged(false);
        compareAll(ref, in);
        ref.NeedSave();
        QCOMPARE(in.GetStr(QStringLiteral("tekst")), QStringLiteral("Zażółć \"gęślą\" = jaźń, ; [x]"));
    }

    // Broken rows must not stop the load. A row with a name yields an empty item, and a row
    // without one is skipped.
    void databaseBadRows()
    {
        QSqlDatabase db = openDb(dbFile(), nextConn());
        insertRow(db, QStringLiteral(""), 2, QByteArray(4, 1));
        // Type 2 is an integer and needs four bytes; this row has three.
        insertRow(db, QStringLiteral("KrotkaLiczba"), 2, QByteArray(3, 1));
        insertRow(db, QStringLiteral("Nullowa"), 1, QVariant(QMetaType(QMetaType::QByteArray)));
        insertRow(db, QStringLiteral("ZlyTyp"), 42, QByteArray(4, 1));
        insertRow(db, QStringLiteral("BezTypu"), QVariant(QMetaType(QMetaType::Int)), QByteArray(4, 1));
        insertRow(db, QStringLiteral("DobraFlaga"), 5, QByteArray(1, 1));
        TDBSettings l(db, QStringLiteral("settings"));
        // The default does not survive a broken row: the item ends up empty, not 99.
        l.SetInt(QStringLiteral("KrotkaLiczba"), 99); // default overridden by the stored row
        l.Load();
        // Six rows were inserted and the nameless one is dropped; KrotkaLiczba was already in the
        // list and is not counted twice.
        QCOMPARE(l.Count(), 5);
        for (const char* n : {"KrotkaLiczba", "Nullowa", "ZlyTyp", "BezTypu"})
            QVERIFY2(l.IsEmpty(QLatin1String(n)), n);
        QVERIFY(l.GetBool(QStringLiteral("DobraFlaga")));
        QVERIFY(l.NeedSave()); // loading counts as a change of the list
    }

    // Two workstations change different names: neither undoes the other.
    void databaseTwoWorkstations()
    {
        QSqlDatabase db1 = openDb(dbFile(), nextConn());
        QSqlDatabase db2 = openDb(dbFile(), nextConn());
        {
            TDBSettings seed(db1, QStringLiteral("settings"));
            seed.SetInt(QStringLiteral("A"), 1);
            seed.SetInt(QStringLiteral("B"), 1);
            seed.Save();
        }
        TDBSettings ws1(db1, QStringLiteral("settings"));
        TDBSettings ws2(db2, QStringLiteral("settings"));
        // Both lists load before either saves, so each holds an old copy of the value the other is
        // about to change. Saving only changed items keeps A = 10 and B = 20.
        ws1.Load();
        ws2.Load();
        ws1.SetInt(QStringLiteral("A"), 10);
        ws2.SetInt(QStringLiteral("B"), 20);
        ws1.Save();
        ws2.Save();
        TDBSettings check(db1, QStringLiteral("settings"));
        check.Load();
        QCOMPARE(check.GetInt(QStringLiteral("A")), 10);
        QCOMPARE(check.GetInt(QStringLiteral("B")), 20);
    }

    // A default never stored is inserted once; a workstation that saves later with the same
    // unstored default takes the stored value instead of overwriting it.
    void databaseDefaultsDoNotOverwrite()
    {
        QSqlDatabase db1 = openDb(dbFile(), nextConn());
        QSqlDatabase db2 = openDb(dbFile(), nextConn());
        TDBSettings ws1(db1, QStringLiteral("settings"));
        TDBSettings ws2(db2, QStringLiteral("settings"));
        ws1.SetInt(QStringLiteral("DokTerminPlatnosci"), 14);
        ws2.SetInt(QStringLiteral("DokTerminPlatnosci"), 14);
        // The table is still empty, so loading finds nothing to replace the 14 and the item stays
        // marked as changed in both lists.
        ws1.Load();
        ws2.Load();
        QVERIFY(ws1.Item(0)->SChanged()); // a default without a stored value
        ws1.SetInt(QStringLiteral("DokTerminPlatnosci"), 21);
        ws1.Save();
        // The second list still holds an unstored 14, but a row with 21 exists by now. Saving must
        // find that row, leave it alone and take its value into the list.
        ws2.Save();
        QCOMPARE(ws2.GetInt(QStringLiteral("DokTerminPlatnosci")), 21);
        TDBSettings check(db1, QStringLiteral("settings"));
        check.Load();
        QCOMPARE(check.GetInt(QStringLiteral("DokTerminPlatnosci")), 21);
        QCOMPARE(rowCount(db1), 1);
    }

    void databaseSaveFailureIsReported()
    {
        QSqlDatabase db = openDb(dbFile(), nextConn());
        TDBSettings l(db, QStringLiteral("settings"));
        l.Load();
        l.SetStr(QStringLiteral("A"), QStringLiteral("x"));
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE settings"));
        QVERIFY_THROWS_EXCEPTION(KvError, l.Save());
        // The mark must outlive the failed save; if it were cleared, the retry below would find
        // nothing to write and the value would be lost.
        QVERIFY(l.Item(0)->SChanged());
        // With the table back, the next save writes what the failed one could not.
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE settings (sett_id INTEGER PRIMARY KEY, name VARCHAR(100) "
                                          "NOT NULL, description VARCHAR(400), type INTEGER, value BLOB)"));
        l.Save();
        QVERIFY(!l.Item(0)->SChanged());
        QCOMPARE(rowCount(db), 1);
    }

    void databaseDeleteStoredAndOddNames()
    {
        QSqlDatabase db = openDb(dbFile(), nextConn());
        TDBSettings l(db, QStringLiteral("settings"));
        // A quote and a semicolon in a name must be treated as data. Pasted into the statement,
        // this text would break it or drop the table.
        const QString odd = QStringLiteral("O'Brien\"; DROP TABLE settings; --");
        l.SetStr(odd, QStringLiteral("v"));
        l.SetStr(QStringLiteral("Inna"), QStringLiteral("w"));
        l.Save();
        QCOMPARE(rowCount(db), 2);
        // Deleting acts on the table immediately, as the row count shows without a save.
        l.Delete(odd);
        QCOMPARE(rowCount(db), 1);
        // Stored as Inna and deleted as INNA: names ignore case here too.
        l.Delete(QStringLiteral("INNA"));
        QCOMPARE(rowCount(db), 0);
        // The constructor itself refuses a table name that is not a plain identifier, before any
        // statement is built from it.
        QVERIFY_THROWS_EXCEPTION(KvError, TDBSettings(db, QStringLiteral("settings; drop")));
    }

    void databaseLoadWithoutConnection()
    {
        // A default-constructed QSqlDatabase has no driver. Loading must raise an error naming the
        // store, since an empty list would look like a database without settings.
        TDBSettings l(QSqlDatabase(), QStringLiteral("settings"));
        try {
            l.Load();
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral("TDBSettings.Load: ")));
        }
    }

    // Passwords go to the secret store, never into the table; an old clear-text row moves there.
    void databaseSecrets()
    {
        QSqlDatabase db = openDb(dbFile(), nextConn());
        // The lists receive only a pointer to this store, so it is declared before them and is
        // destroyed after them.
        TSecretStore secrets(m_dir.filePath(QStringLiteral("k.key")), m_dir.filePath(QStringLiteral("s.dat")));
        // Used only to turn the text into the bytes a stored row of type 1 holds.
        TData old(QStringLiteral("MailSMTPPass"));
        old.SetString(QStringLiteral("stare-haslo"));
        insertRow(db, QStringLiteral("MailSMTPPass"), 1, old.SData());
        // The scope becomes part of the id under which the secret is filed, so both lists below
        // must use the same one to find the password again.
        const QString scope = TDBSettings::SecretScope(db);
        {
            TDBSettings l(db, QStringLiteral("settings"));
            // Must come before Load(): the list has to know which names are secret to move their
            // rows out of the table.
            l.SetSecrets(&secrets, scope, {QStringLiteral("MailSMTPPass")});
            l.AddEmptyItem(QStringLiteral("MailSMTPPass"));
            l.Load();
            QCOMPARE(l.GetStr(QStringLiteral("mailsmtppass")), QStringLiteral("stare-haslo"));
            // Loading alone has already moved the password and deleted its clear-text row; no save
            // was needed.
            QCOMPARE(rowCount(db), 0);
            l.SetStr(QStringLiteral("MailSMTPPass"), QStringLiteral("nowe-haslo"));
            l.Save();
            QCOMPARE(rowCount(db), 0);
        }
        QFile f(m_dir.filePath(QStringLiteral("s.dat")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The password is plain ASCII, so it would show up here if the file were not sealed.
        QVERIFY(!f.readAll().contains("nowe-haslo"));
        TDBSettings l(db, QStringLiteral("settings"));
        l.SetSecrets(&secrets, scope, {QStringLiteral("MailSMTPPass")});
        l.AddEmptyItem(QStringLiteral("MailSMTPPass"));
        l.Load();
        QCOMPARE(l.GetStr(QStringLiteral("MailSMTPPass")), QStringLiteral("nowe-haslo"));
        l.Delete(QStringLiteral("MailSMTPPass"));
        // Deleting the setting also removes the secret. Its id is built from db, the scope and the
        // name in upper case, which keeps lookups independent of case.
        QVERIFY(!secrets.Contains(QStringLiteral("db|") + scope + QStringLiteral("|MAILSMTPPASS")));
    }
};

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestSettingsStores)
#include "tst_settingsstores.moc"
