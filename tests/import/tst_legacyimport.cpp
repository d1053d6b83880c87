/*
 * Tests the transfer of a legacy dBASE folder into the current database, and the table reader
 * beneath it, on data the tests make themselves. The transfer tests share one path:
 * freshDatabase() replaces the fixture, fullFolder() and addDok() gather rows,
 * TLegacyRows::Write() puts them on disk, run() does the transfer and collects its log, and query
 * results compared as text show the outcome. The members f and numbering outlive a single test, so
 * each transfer test calls freshDatabase() before it touches the database. The reader tests need
 * no database and hand their bytes straight to TDbfTable::OpenBytes().
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "document/dokcontainer.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/money.h"
#include "import/dbftable.h"
#include "import/legacyimport.h"
#include "legacyfolder.h"
#include "storage/dokservices.h"
#include "storage/numbering.h"
#include "support/storagetest.h"

namespace {

Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// A document as the previous generation stored it: its XML in the legacy stored form.
struct TLegacyDok {
    QByteArray blob;
    // The GUID and number inside the blob, repeated here so that addDok() can build a row that
    // agrees with them.
    QString guid;
    QString numer;
};

// Fills a new document of the given type through TDokLoader and packs its XML with
// LegacyStoredValue(). Without a guid the document's own GUID() is handed back, so the caller can
// still match the table row to the file. A buyerId of -1 stands for a buyer who is not in the
// customer table; fullTransfer() expects no customer link for it.
TLegacyDok legacyDok(int typ, const QString& numer, int buyerId, const QString& buyerName, const QString& guid = {})
{
    TDokLoader loader;
    loader.OpenNew(typ);
    TDokSprzedazy& d = *loader.Dok();
    d.SetNumer(numer);
    if (!guid.isEmpty())
        d.SetGUID(guid);
    d.SetDataWyst(QDate(2010, 5, 14));
    d.SetDataSprz(QDate(2010, 5, 14));
    // The typographic quotes, the ampersand and the Polish letters must survive XML, deflate and
    // the transfer; fullTransfer() reads this name back.
    d.Sprzedawca().SetName(QStringLiteral("Sklep „Żuraw” & syn"));
    d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1, Łódź"));
    d.Nabywca().SetName(buyerName);
    d.Nabywca().SetAddress(QStringLiteral("Długa 2"));
    d.Nabywca().ID = buyerId;
    d.Towary().NewTowar(QStringLiteral("A1"), QStringLiteral("Papier ścierny"), QString(), QString(),
                        QStringLiteral("ryza"), QString(), QString(), -1, 2, m("40.65"), false, false, 0, m("0.22"),
                        Money(), 0, Money(), QString(), QString(), ZeroDate(), Money(), false);
    return {LegacyStoredValue(loader.XmlBytes(false)), d.GUID(), numer};
}

// Every file of a folder with its bytes' hash and its modification time.
QMap<QString, QString> folderState(const QString& folder)
{
    QMap<QString, QString> out;
    QDir dir(folder);
    // Hidden files count too, and the permissions go into the text, so comparing two of these maps
    // also shows a file that was added, removed or had its mode changed.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(fi.filePath());
        f.open(QIODevice::ReadOnly);
        out.insert(fi.fileName(), QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()) +
                                      QLatin1Char(' ') + QString::number(fi.lastModified().toMSecsSinceEpoch()) +
                                      QLatin1Char(' ') + QString::number(int(fi.permissions())));
    }
    return out;
}

// Returns the first cell of the first row. A failed statement and an empty result both give an
// invalid QVariant, which toInt() reads as 0.
QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// Writes each row as one text of cells joined by '|', so a whole result compares with a list of
// texts. NULL is spelled out to tell it from empty text: in '6|NN|<bez nazwy>||szt.|NULL' the
// pkwiu is empty and the ilosc is NULL.
QStringList column(QSqlDatabase& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Names in the new database, which are not all those of the old files: platnosc.dbf fills
// formaplatn and platnoscl.dbf fills formatplatnl.
const QStringList kTables{"kontrahent", "grupa",   "kontr_gr", "numer",      "bank",     "waluta",   "vat",
                          "uwaga",      "jm",      "jml",      "formaplatn", "formatplatnl", "towar", "tow_nazwa",
                          "tow_cena",   "dokument"};

QMap<QString, int> rowCounts(QSqlDatabase& db)
{
    QMap<QString, int> out;
    for (const QString& t : kTables)
        out.insert(t, scalar(db, QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(t)).toInt());
    return out;
}

// Adds one row to dokument.dbf, its values in the order of LegacyLayout(). rowGuid and rowNumer
// replace the blob's own GUID and number, which gives a row that disagrees with its document.
// NABID is 0 in each row, so the customer link that fullTransfer() expects with key 1 has to come
// from the buyer's ID inside the document.
void addDok(TLegacyRows& r, int id, int typ, const TLegacyDok& d, double pozDoZapl, const QString& rowGuid = {},
                   const QString& rowNumer = {}, bool deleted = false)
{
    r.Add("dokument", {id, typ, rowNumer.isEmpty() ? d.numer : rowNumer, QDate(2010, 5, 14), QDate(2010, 5, 14),
                       QDate(2010, 5, 28), 0, "PLN", 0, 99.18, pozDoZapl, d.blob, rowGuid.isEmpty() ? d.guid : rowGuid},
          deleted);
}

// A row whose stored document does not inflate.
void addBadBlob(TLegacyRows& rows)
{
    // The length is given because the bytes begin with zeros, where a plain C string would end. It
    // counts the six leading bytes, 29 characters of text and the closing zero.
    TLegacyDok bad{QByteArray("\0\0\0\0\0\0garbage that does not inflate", 36), "{00000000-0000-0000-0000-000000000001}",
                   "ZEPSUTY/1"};
    // Row 6 must also be the sixth record added, since fullTransfer() looks for both the ID 6 and
    // 'rekord 6' in the log.
    addDok(rows, 6, 30, bad, 0);
}

} // namespace

class TestLegacyImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    // Built on the connection of f and declared after it, so it is destroyed first;
    // freshDatabase() keeps the same order when it resets numbering before it replaces f.
    std::unique_ptr<TNumbering> numbering;
    QSqlDatabase db() { return f->module->MainADConnection().Db(); }

    // A fresh database for every test.
    void freshDatabase()
    {
        numbering.reset();
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(db().isOpen());
        numbering = std::make_unique<TNumbering>(db());
    }

    // Runs one transfer of the folder on the current fixture, so freshDatabase() must have run.
    // Each log entry becomes 'caption: text', the form in which the tests search it; without a log
    // the entries are dropped.
    TLegacyImportResult run(const QString& folder, QStringList* log = nullptr, std::function<bool()> cancel = {})
    {
        TLegacyImportEvents ev;
        ev.Log = [log](const QString& caption, const QString& text) {
            if (log)
                *log << caption + QStringLiteral(": ") + text;
        };
        ev.Cancelled = std::move(cancel);
        auto services = std::make_shared<TDbDokServices>(f->DbMain(), nullptr, numbering.get(), db());
        TLegacyImport imp(db(), services, ev, 1);
        return imp.Run(folder);
    }

    // Every table and field the transfer reads, with the cases that matter.
    static TLegacyRows fullFolder(int firstCustomerKey)
    {
        TLegacyRows r;
        const int k0 = firstCustomerKey;
        r.Add("kontrahent", {k0, "ŻUK", "Żółć i Spółka", "ul. Świętokrzyska 5", "PL5260250274", "Łucja", "22 1", "22 2",
                             "biuro@zuk.pl", "PL61109010140000071219812874", "zuk.pl", 5.5, "Płaci w terminie",
                             QDate(2009, 3, 1), 14});
        // The deleted row takes the key between its neighbours, so the new table must show a gap
        // there and no USUN.
        r.Add("kontrahent", {k0 + 1, "USUN", "Usunięty", "x", "", "", "", "", "", "", "", 0, "", QDate(), QVariant()},
              true);
        // Blank RABAT and TERMIN must arrive as NULL and not as 0.
        r.Add("kontrahent", {k0 + 2, "BEZ", "Bez terminu", "Polna 1", "", "", "", "", "", "", "", QVariant(), "",
                             QDate(), QVariant()});
        r.Add("grupa", {3, "Hurtownie", "Grupa dla hurtowni – rabat 5%", QDate(2009, 1, 2)});
        r.Add("kontr_gr", {1, 3, k0});
        r.Add("kontr_gr", {2, 3, k0 + 2});
        // The order of the two rows for type 30 matters: the transfer keeps the later one. The
        // blank tenth value fills the ID column.
        r.Add("numer", {30, "FV/", 7, 4, "/2010", true, false, 5, 2010, QVariant(), 7});
        r.Add("numer", {30, "FVB/", 2, 3, "", false, true, 5, 2010, QVariant(), 2});
        r.Add("numer", {0, "X", 1, 1, "", false, false, 0, 0, QVariant(), 0});
        r.Add("bank", {"Główny", "Bank Śląski", "12 3456"});
        // The old table has no column for a currency's name. PLN is expected under 'Złoty polski',
        // which no legacy row supplies, and XAU under its own code.
        r.Add("waluta", {"PLN", "zł", 3, 8, " ", ","});
        r.Add("waluta", {"XAU", "uncja", 3, 8, ".", ","});
        // The two rates show two outcomes: 0.22 ends with the description '22%' and disabled, not
        // with the text given here, while 0.19 arrives as written and enabled.
        r.Add("vat", {0.22, "22%", "dwadzieścia dwa"});
        r.Add("vat", {0.19, "19%", "dziewiętnaście"});
        r.Add("uwaga", {"Dziękujemy za zakupy – zapraszamy ponownie!", 1});
        r.Add("uwaga", {"", 2});
        r.Add("jm", {1, "PL", "sztuka"});
        r.Add("jm", {2, "PL", "ryza"});
        r.Add("jml", {1, "EN", "piece"});
        r.Add("jml", {2, "EN", "ream"});
        r.Add("jml", {2, "DE", "Ries"});
        r.Add("platnosc", {1, "przelew"});
        r.Add("platnosc", {2, "karta płatnicza"});
        r.Add("platnoscl", {1, "EN", "transfer"});
        r.Add("platnoscl", {2, "EN", "card"});
        r.Add("towar", {5, "PAP", "Papier ścierny", "17.12", "ryza", 12.5, 2, QDate(2009, 6, 1)});
        // The empty name is expected as '<bez nazwy>', and so is the empty translation of this
        // record in tow_nazwa.
        r.Add("towar", {6, "NN", "", "", "szt.", QVariant(), QVariant(), QDate()});
        r.Add("tow_nazwa", {5, "DE", "Schleifpapier"});
        r.Add("tow_nazwa", {6, "EN", ""});
        r.Add("tow_cena", {1, 5, 12.345, false, "PLN", 0.22, "detal"});
        r.Add("tow_cena", {2, 5, 15.0, true, "EUR", 0.22, "hurt"});
        return r;
    }

private slots:
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
    }

    // Every value type the reader knows, written by our own writer and read back.
    void readerValues()
    {
        TDbfWriter w({{"TXT", 'C', 12, 0},
                      {"NUM", 'N', 10, 2},
                      {"FLT", 'F', 20, 4},
                      {"LOG", 'L', 1, 0},
                      {"DAT", 'D', 8, 0},
                      {"LNG", 'I', 4, 0},
                      {"AUT", '+', 4, 0},
                      {"DBL", 'O', 8, 0},
                      {"MEM", 'M', 10, 0},
                      {"BLB", 'B', 10, 0}});
        const QByteArray big(1500, 'x'); // spans three memo blocks
        // The values try the encodings where they could slip: negative numbers in NUM, LNG and
        // DBL, Polish letters in text and memo, and a 0 in AUT that must not read as blank.
        w.AddRow({"Zażółć gęślą", -12.5, 12.345, true, QDate(2010, 2, 28), -7, 0, -0.25, "Notatka – ąę", big});
        // Blank and deleted at once; the reader still counts the record. AUT and DBL get values
        // here, so they are left out of the blank check below.
        w.AddRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 1, 1e10, QVariant(), QVariant()},
                 true);
        TDbfTable t;
        t.OpenBytes(w.DbfBytes(), w.MemoBytes(), QStringLiteral("test.dbf"));
        QCOMPARE(t.RecordCount(), 2);
        QCOMPARE(t.Text(0, "TXT"), QStringLiteral("Zażółć gęślą"));
        QCOMPARE(t.Number(0, "NUM"), -12.5);
        QCOMPARE(t.Number(0, "FLT"), 12.345);
        QCOMPARE(t.Bool(0, "LOG"), true);
        QCOMPARE(t.Date(0, "DAT"), QDate(2010, 2, 28));
        QCOMPARE(t.Int(0, "LNG"), -7);
        QCOMPARE(t.Value(0, t.FieldIndex("AUT")), QVariant(0));
        QCOMPARE(t.Number(0, "DBL"), -0.25);
        QCOMPARE(t.Text(0, "MEM"), QStringLiteral("Notatka – ąę"));
        QCOMPARE(t.Blob(0, "BLB"), big);
        QVERIFY(!t.IsDeleted(0));
        QVERIFY(t.IsDeleted(1));
        // A blank may show through IsBlank() or as empty text; either is accepted.
        for (const char* blank : {"TXT", "NUM", "FLT", "LOG", "DAT", "LNG", "MEM", "BLB"})
            QVERIFY2(t.IsBlank(1, blank) || t.Text(1, blank).isEmpty(), blank);
        QCOMPARE(t.Number(1, "DBL"), 1e10);
        QVERIFY(t.IsBlank(0, "NOSUCHFIELD")); // an older layout without the field
    }

    // A table of the older levels (32-byte header and field descriptors) reads as well.
    void readerOlderLevel()
    {
        // Built by hand, because TDbfWriter writes just the level 7 layout. In a 32-byte
        // descriptor the type stands at offset 11 and the length at 16, against 32 and 33 at level
        // 7.
        QByteArray b(32, '\0');
        b[0] = 0x03;
        b[4] = 1;
        b[8] = char(32 + 32 + 1);
        b[10] = 1 + 8 + 3;
        QByteArray field(32, '\0');
        field.replace(0, 5, "NAZWA");
        field[11] = 'C';
        field[16] = 8;
        QByteArray num(32, '\0');
        num.replace(0, 3, "ILE");
        num[11] = 'N';
        num[16] = 3;
        b += field + num;
        // Two descriptors now, so the header is 97 bytes; this replaces the 65 set above.
        b[8] = char(32 + 64 + 1);
        b += '\x0D';
        // A space as the deleted flag, four Windows-1250 bytes padded to 8, then ' 42' in its
        // three characters.
        b += " " + Cp1250(QStringLiteral("Łódź")).leftJustified(8, ' ') + " 42";
        b += '\x1A';
        TDbfTable t;
        t.OpenBytes(b, QByteArray(), QStringLiteral("stary.dbf"));
        QCOMPARE(t.RecordCount(), 1);
        QCOMPARE(t.Text(0, "NAZWA"), QStringLiteral("Łódź"));
        QCOMPARE(t.Int(0, "ILE"), 42);
    }

    // Damaged files: a bad header stops with the file named; a bad value names file, record
    // and field. Never a crash.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("dbf");
        QTest::addColumn<QByteArray>("memo");
        QTest::addColumn<int>("badRecord"); // -1: the header is refused
        QTest::addColumn<QString>("message");

        // The cases down to the impossible date each start from a copy of this table or its memo
        // file and break it in one place.
        TDbfWriter w({{"ID", 'I', 4, 0}, {"NAZWA", 'C', 10, 0}, {"UW", 'M', 10, 0}, {"D", 'D', 8, 0}});
        w.AddRow({1, "jeden", "notatka", QDate(2010, 1, 1)});
        w.AddRow({2, "dwa", "druga", QDate(2010, 1, 2)});
        const QByteArray good = w.DbfBytes();
        const QByteArray memo = w.MemoBytes();
        // Four columns put the first record at 68 + 192 + 1 = 261, and each record takes 33 bytes.
        // The record offsets below are counted from these.
        const int rec0 = 68 + 4 * 48 + 1;
        const int recLen = 1 + 4 + 10 + 10 + 8;

        QTest::newRow("short header") << good.left(40) << memo << -1 << "niepełny nagłówek";
        QByteArray count = good;
        count[4] = char(0xFF);
        count[5] = char(0xFF);
        QTest::newRow("record count beyond the file") << count << memo << -1 << "przekracza rozmiar pliku";
        QByteArray huge = good;
        // Only the top byte of the count changes: 0x7F000002 is 2130706434 records, which times 33
        // bytes does not fit in 32 bits, so a size check done in int would overflow.
        huge[7] = char(0x7F);
        QTest::newRow("record count near 2^31") << huge << memo << -1 << "przekracza rozmiar pliku";
        QByteArray len = good;
        len[68 + 33] = 3; // ID as a 3-byte long
        QTest::newRow("impossible field length") << len << memo << -1 << "nieprawidłową długość";
        QByteArray type = good;
        // Byte 32 of the second descriptor, the type of NAZWA.
        type[68 + 48 + 32] = 'Q';
        QTest::newRow("unknown field type") << type << memo << -1 << "nieznany typ";
        QByteArray hdr = good;
        hdr[8] = char(0xFF);
        hdr[9] = char(0x7F);
        QTest::newRow("header longer than the file") << hdr << memo << -1 << "długość nagłówka";
        QByteArray noEnd = good;
        noEnd[68 + 4 * 48] = 'X';
        QTest::newRow("no end of the field list") << noEnd << memo << -1 << "końca opisu pól";
        QByteArray ptr = good;
        // Skips the first record, then the flag, ID and NAZWA of the second, to reach its memo
        // pointer. The replacement is again 10 characters, so nothing after it moves.
        ptr.replace(rec0 + recLen + 1 + 4 + 10, 10, QByteArray("    999999"));
        QTest::newRow("memo pointer out of range") << ptr << memo << 1 << "poza plikiem notatek";
        QByteArray memoLen = memo;
        // The first memo starts at byte 512, in block 1, with its length in bytes 4 to 7. The two
        // low bytes become FF, so it claims 65535 bytes.
        memoLen[512 + 4] = char(0xFF);
        memoLen[512 + 5] = char(0xFF);
        QTest::newRow("memo length beyond the file") << good << memoLen << 0 << "wykracza poza plik notatek";
        QByteArray date = good;
        date.replace(rec0 + 1 + 4 + 10 + 10, 8, QByteArray("20101341"));
        QTest::newRow("impossible date") << date << memo << 0 << "nieprawidłowa data";
        // Found by the fuzz target: a number field reading as "nan" must not reach an integer.
        TDbfWriter n({{"ILE", 'N', 5, 0}});
        n.AddRow({1});
        QByteArray nan = n.DbfBytes();
        // With one column the record starts at 68 + 48 + 1 = 117, and the field follows its flag
        // byte.
        nan.replace(68 + 48 + 1 + 1, 5, QByteArray("  nan"));
        QTest::newRow("number that is not a number") << nan << QByteArray() << 0 << "nieprawidłowa liczba";
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, dbf);
        QFETCH(QByteArray, memo);
        QFETCH(int, badRecord);
        QFETCH(QString, message);
        TDbfTable t;
        // An error from OpenBytes() is right only where badRecord is -1, and then the test ends in
        // this handler.
        try {
            t.OpenBytes(dbf, memo, QStringLiteral("grupa.dbf"));
        } catch (const KvError& e) {
            QCOMPARE(badRecord, -1);
            QVERIFY2(e.message().startsWith(QStringLiteral("Plik grupa.dbf jest uszkodzony")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            return;
        }
        QVERIFY2(badRecord >= 0, "the header was accepted");
        try {
            // A bad value shows itself when it is read, not at opening, so the fields are read
            // record by record until one throws. Where badRecord is 1, record 0 has to read
            // without an error first.
            for (int r = 0; r < t.RecordCount(); ++r)
                for (int i = 0; i < int(t.Fields().size()); ++i)
                    t.Value(r, i);
            QFAIL("no error");
        } catch (const KvError& e) {
            // The message counts records from 1, badRecord from 0.
            QVERIFY2(e.message().startsWith(QStringLiteral("Plik grupa.dbf, rekord %1, pole ").arg(badRecord + 1)),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // The whole folder: every table with its mapping, the customer keys raised when the first is
    // 0 and kept otherwise, documents converted to the current format, the log, and the legacy
    // folder left byte for byte as it was.
    void fullTransfer_data()
    {
        QTest::addColumn<int>("firstKey");
        QTest::newRow("customers from key 0: raised by 1") << 0;
        QTest::newRow("customers from key 1: kept") << 1;
    }

    void fullTransfer()
    {
        QFETCH(int, firstKey);
        // With firstKey 0 the live customers 0 and 2 must become 1 and 3; with firstKey 1 the keys
        // 1 and 3 stay as they are.
        const int shift = firstKey == 0 ? 1 : 0;
        freshDatabase();
        QTemporaryDir tmp;
        const QString folder = tmp.path() + QStringLiteral("/BazaDanych");
        TLegacyRows rows = fullFolder(firstKey);
        // The blob holds the customer key before any raising, so the transfer has to raise it
        // inside the document as well as in the tables.
        const TLegacyDok inv = legacyDok(30, QStringLiteral("FV/0001/05/2010"), firstKey, QStringLiteral("Żółć i Spółka"));
        const TLegacyDok kor = legacyDok(230, QStringLiteral("KOR/1/2010"), firstKey, QStringLiteral("Żółć i Spółka"));
        const TLegacyDok mar = legacyDok(32, QStringLiteral("FM/1/2010"), -1, QStringLiteral("Jan Kowalski"));
        const TLegacyDok par = legacyDok(10, QStringLiteral("PAR/1/2010"), -1, QString());
        addDok(rows, 1, 30, inv, 12.5);
        addDok(rows, 2, 230, kor, 0);
        addDok(rows, 3, 32, mar, 0);
        addDok(rows, 4, 10, par, 0);
        // A deleted row, which must be passed over, and after it, as record 6, a document that
        // cannot be read.
        addDok(rows, 5, 30, legacyDok(30, QStringLiteral("FV/9/2010"), -1, QStringLiteral("x")), 0, {}, {}, true);
        addBadBlob(rows);
        rows.Write(folder);
        // Index files of the old program stay where they are.
        for (const char* idx : {"kontrahent.mdx", "numer.mdx"}) {
            QFile mdx(folder + QLatin1Char('/') + QLatin1String(idx));
            QVERIFY(mdx.open(QIODevice::WriteOnly));
            mdx.write("index");
        }
        // Taken after the last write to the folder and before the transfer, so a difference found
        // later is the transfer's doing.
        const auto before = folderState(folder);
        QSqlDatabase d0 = db();
        const int docsBefore = scalar(d0, "SELECT COUNT(*) FROM `dokument`").toInt();

        QStringList log;
        const TLegacyImportResult res = run(folder, &log);
        // One unreadable document does not make the transfer fail: Ok stays true, and the row is
        // logged and counted.
        QVERIFY2(res.Ok, qPrintable(res.Error + log.join('\n')));
        QCOMPARE(folderState(folder), before);

        QSqlDatabase d = db();
        QCOMPARE(column(d, "SELECT `kontr_id`, `symbol`, `nazwa`, `adres`, `nip`, `osoba`, `email`, `konto`, `stronawww`, "
                           "`rabat`, `uwagi`, `data`, `termin`, `kraj` FROM `kontrahent` ORDER BY `kontr_id`"),
                 (QStringList{QStringLiteral("%1|ŻUK|Żółć i Spółka|ul. Świętokrzyska 5|PL5260250274|Łucja|biuro@zuk.pl|"
                                             "PL61109010140000071219812874|zuk.pl|5.5|Płaci w terminie|2009-03-01|14|NULL")
                                  .arg(firstKey + shift),
                              QStringLiteral("%1|BEZ|Bez terminu|Polna 1||||||NULL||NULL|NULL|NULL").arg(firstKey + 2 + shift)}));
        QCOMPARE(column(d, "SELECT `grupa_id`, `nazwa`, `uwagi`, `data` FROM `grupa`"),
                 QStringList{"3|Hurtownie|Grupa dla hurtowni – rabat 5%|2009-01-02"});
        // The links must follow the raised customer keys, while the group keeps its key 3.
        QCOMPARE(column(d, "SELECT `grup_id`, `kontr_id` FROM `kontr_gr` ORDER BY `kontr_id`"),
                 (QStringList{QStringLiteral("3|%1").arg(firstKey + shift), QStringLiteral("3|%1").arg(firstKey + 2 + shift)}));
        // The second scheme of type 30 replaces the first; type 0 is always added; names filled.
        QCOMPARE(column(d, "SELECT `dok_typ`, `prefix`, `numer`, `size`, `sufix`, `reset_month`, `reset_year`, "
                           "`last_month`, `last_year`, `last_month_num` FROM `numer` ORDER BY `dok_typ`"),
                 (QStringList{"0|X|1|1||0|0|0|0|0", "30|FVB/|2|3||0|1|5|2010|2"}));
        QCOMPARE(scalar(d, "SELECT COUNT(*) FROM `numer` WHERE `symbol` IS NULL OR `symbol` = ''").toInt(), 0);
        QCOMPARE(column(d, "SELECT `nazwa`, `bank`, `konto` FROM `bank`"), QStringList{"Główny|Bank Śląski|12 3456"});
        QCOMPARE(column(d, "SELECT `oznaczenie`, `nazwa`, `symbol`, `thousandsep`, `decimalsep` FROM `waluta` "
                           "WHERE `oznaczenie` IN ('PLN', 'XAU') ORDER BY 1"),
                 (QStringList{"PLN|Złoty polski|zł| |,", "XAU|XAU|uncja|.|,"}));
        QCOMPARE(column(d, "SELECT `stawka`, `skrot`, `opis`, `enabled` FROM `vat` WHERE `stawka` IN (0.19, 0.22) ORDER BY 1"),
                 (QStringList{"0.19|19%|dziewiętnaście|1", "0.22|22%|22%|0"}));
        QCOMPARE(column(d, "SELECT `typ`, `symbol`, `tekst` FROM `uwaga` ORDER BY `typ`"),
                 (QStringList{"1|Dziękujemy za zakupy – zaprasz...|Dziękujemy za zakupy – zapraszamy ponownie!",
                              "2|...|"}));
        // "sztuka" is there already (its translations are not copied); "ryza" comes with its own.
        QCOMPARE(column(d, "SELECT `jm`.`tekst`, `jml`.`jezyk`, `jml`.`tekst` FROM `jm` JOIN `jml` ON `jml`.`jm_id` = "
                           "`jm`.`jm_id` WHERE `jm`.`tekst` IN ('sztuka', 'ryza') AND `jml`.`jezyk` IN ('EN', 'DE') "
                           "ORDER BY 1, 2"),
                 (QStringList{"ryza|DE|Ries", "ryza|EN|ream", "sztuka|DE|Stück", "sztuka|EN|piece"}));
        QCOMPARE(column(d, "SELECT `f`.`tekst`, `l`.`jezyk`, `l`.`tekst` FROM `formaplatn` `f` JOIN `formatplatnl` `l` ON "
                           "`l`.`forma_id` = `f`.`forma_id` WHERE `l`.`jezyk` = 'EN' ORDER BY 1"),
                 (QStringList{"gotówka|EN|cash", "karta płatnicza|EN|card", "przelew|EN|transfer"}));
        QCOMPARE(column(d, "SELECT `towar_id`, `symbol`, `nazwa`, `pkwiu`, `jm`, `ilosc`, `limit`, `data`, `usluga`, `gtu` "
                           "FROM `towar` ORDER BY 1"),
                 (QStringList{"5|PAP|Papier ścierny|17.12|ryza|12.5|2|2009-06-01|0|0", "6|NN|<bez nazwy>||szt.|NULL|NULL|NULL|0|0"}));
        QCOMPARE(column(d, "SELECT `towar_id`, `jezyk`, `nazwa` FROM `tow_nazwa` ORDER BY 1"),
                 (QStringList{"5|DE|Schleifpapier", "6|EN|<bez nazwy>"}));
        // printf() gives both prices four decimals, so the comparison does not hang on how the
        // database renders a number.
        QCOMPARE(column(d, "SELECT `towar_id`, printf('%.4f', `cena`), `jestbrutto`, `waluta`, `stawkavat`, `opis` FROM `tow_cena` ORDER BY `cena_id`"),
                 (QStringList{"5|12.3450|0|PLN|0.22|detal", "5|15.0000|1|EUR|0.22|hurt"}));

        // Documents: four kinds stored in the current format, the deleted one and the one that
        // does not read are not.
        QCOMPARE(scalar(d, "SELECT COUNT(*) FROM `dokument`").toInt() - docsBefore, 4);
        // Opens each stored document again and holds it against its own row. kinds maps number to
        // type and is compared as a whole at the end, which also catches a document that is
        // missing or one too many.
        QSqlQuery q(d);
        QVERIFY(q.exec("SELECT `dok_id`, `dok_typ`, `numer`, `guid`, `kontr_id`, `pozdozapl`, `num_rok_mies`, `termin`, "
                       "`fileblob`, `user_id` FROM `dokument` ORDER BY `dok_id`"));
        QMap<QString, int> kinds;
        while (q.next()) {
            TDokLoader back;
            back.OpenFromStream(q.value(8).toByteArray()); // the current stored form
            QCOMPARE(back.Dok()->ID(), q.value(0).toInt());
            QCOMPARE(back.Dok()->GUID(), q.value(3).toString());
            QCOMPARE(back.Dok()->Numer(), q.value(2).toString());
            // Year times 100 plus month: May 2010 gives 201005.
            QCOMPARE(q.value(6).toInt(), 201005);
            QCOMPARE(q.value(9).toInt(), 1);
            kinds[q.value(2).toString()] = q.value(1).toInt();
            if (q.value(2).toString() == inv.numer) {
                QCOMPARE(q.value(3).toString(), inv.guid);
                QCOMPARE(q.value(4).toInt(), firstKey + shift);
                QCOMPARE(back.Dok()->Nabywca().ID, firstKey + shift);
                QCOMPARE(q.value(5).toString(), QStringLiteral("12.5")); // the legacy remaining amount
                QCOMPARE(back.Dok()->Sprzedawca().Name(), QStringLiteral("Sklep „Żuraw” & syn"));
            }
            if (q.value(2).toString() == mar.numer)
                QVERIFY(q.value(4).isNull());
        }
        QCOMPARE(kinds, (QMap<QString, int>{{inv.numer, 30}, {kor.numer, 230}, {mar.numer, 32}, {par.numer, 10}}));

        // The log names what failed and how each table ended.
        QVERIFY(log.first().endsWith("Transfer danych: Rozpoczęto."));
        QVERIFY(log.contains("Kontrahent: Tabela zaimportowana."));
        QVERIFY(log.contains("Dokument: Przebieg I."));
        QVERIFY(log.contains("Dokument: Przebieg II."));
        // The label is made of the row's ID and number, since the document itself cannot be read.
        const QStringList bad = log.filter("AppDataModule: 6: Dokument [ZEPSUTY/1]: . Błąd: Plik dokument.dbf, rekord 6, pole FILEBLOB: ");
        QCOMPARE(bad.size(), 2); // both passes
        QCOMPARE(log.last(), QStringLiteral("Transfer danych: Zakończono."));
        QCOMPARE(res.Tables.back().File, QStringLiteral("dokument.dbf (przebieg II)"));
        // The last entry covers just the second pass, so it counts one failure although the log
        // has two.
        QCOMPARE(res.Tables.back().Failed, 1);
    }

    // The two passes: a file whose GUID differs from its row waits for the second pass; two
    // documents with one GUID and different numbers are both stored, the second under a new
    // GUID; one already stored with the same number is not stored twice.
    void documentPasses()
    {
        freshDatabase();
        QTemporaryDir tmp;
        TLegacyRows rows = fullFolder(1);
        const TLegacyDok a = legacyDok(30, QStringLiteral("FV/1/2010"), 1, QStringLiteral("A"));
        const TLegacyDok otherGuid = legacyDok(30, QStringLiteral("FV/2/2010"), 1, QStringLiteral("B"));
        const TLegacyDok sameGuid = legacyDok(30, QStringLiteral("FV/3/2010"), 1, QStringLiteral("C"), a.guid);
        // Row 1 is in order. Row 2 carries a GUID other than its file's, row 3 shares the GUID of
        // row 1 under another number, row 4 repeats row 1, and row 5 has a number other than its
        // file's.
        addDok(rows, 1, 30, a, 0);
        addDok(rows, 2, 30, otherGuid, 0, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
        addDok(rows, 3, 30, sameGuid, 0);
        addDok(rows, 4, 30, a, 0); // the same document twice
        addDok(rows, 5, 30, legacyDok(30, QStringLiteral("FV/5/2010"), 1, QStringLiteral("E")), 0, {},
               QStringLiteral("FV/inny/2010"));
        rows.Write(tmp.path());
        QStringList log;
        const TLegacyImportResult res = run(tmp.path(), &log);
        QVERIFY2(res.Ok, qPrintable(res.Error));
        QSqlDatabase d = db();
        // Row 4 adds nothing. Rows 2 and 5 are stored despite their mismatch, row 5 under the
        // number in its file and not as FV/inny/2010.
        QCOMPARE(column(d, "SELECT `numer` FROM `dokument` ORDER BY `dok_id`"),
                 (QStringList{"FV/1/2010", "FV/2/2010", "FV/3/2010", "FV/5/2010"}));
        QCOMPARE(scalar(d, "SELECT `guid` FROM `dokument` WHERE `numer` = 'FV/1/2010'").toString(), a.guid);
        // The GUID inside the file wins over the one in the row.
        QCOMPARE(scalar(d, "SELECT `guid` FROM `dokument` WHERE `numer` = 'FV/2/2010'").toString(), otherGuid.guid);
        const QString third = scalar(d, "SELECT `guid` FROM `dokument` WHERE `numer` = 'FV/3/2010'").toString();
        QVERIFY(third != a.guid && third.startsWith('{'));
        TDokLoader back;
        back.OpenFromStream(scalar(d, "SELECT `fileblob` FROM `dokument` WHERE `numer` = 'FV/3/2010'").toByteArray());
        // The replacement GUID must be in the stored file as well as in the guid column, or the
        // two would disagree when the document is opened.
        QCOMPARE(back.Dok()->GUID(), third);
        QVERIFY(log.contains("AppDataModule: 2: Dokument [FV/2/2010]: . Błąd: Nieprawidłowa pozycja. GUID niezgodny."));
        QVERIFY(log.contains("AppDataModule: 4: Dokument [FV/1/2010]: . Błąd: Dokument o takim GUID już jest w bazie. Pomijam."));
        QVERIFY(log.contains("AppDataModule: 5: Dokument [FV/inny/2010]: . Błąd: Nieprawidłowa pozycja. Numer niezgodny."));
    }

    // A cancel, a missing table or a bad table header: the database stays as it was, the result
    // says why, and the folder is untouched.
    void failureLeavesDatabase_data()
    {
        // The part before the colon says what to do to the folder and the part after it names the
        // file. An empty text damages nothing, and 'folder' points the transfer at a folder that
        // does not exist.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("cancelAt"); // the row at which "Anuluj" is pressed; 0: never
        QTest::addColumn<QString>("error");
        // The folder has 31 rows in the other tables and 30 documents, so at one question per row,
        // with the documents last, the fortieth falls among the documents, when there is already
        // much to undo.
        QTest::newRow("cancel during the documents") << QString() << 40 << "Zadanie anulowane przez użytkownika.";
        QTest::newRow("cancel at the first row") << QString() << 1 << "Zadanie anulowane przez użytkownika.";
        QTest::newRow("missing table") << "remove:towar.dbf" << 0
                                       << "Wystąpił błąd w czasie otwierania pliku: towar.dbf Treść błędu:\r\nPlik nie istnieje.";
        QTest::newRow("missing memo file") << "remove:grupa.dbt" << 0
                                           << "Wystąpił błąd w czasie otwierania pliku: grupa.dbf Treść błędu:\r\n"
                                              "Plik grupa.dbf jest uszkodzony: brak pliku notatek grupa.dbt.";
        QTest::newRow("bad header") << "truncate:dokument.dbf" << 0
                                    << "Wystąpił błąd w czasie otwierania pliku: dokument.dbf Treść błędu:\r\n"
                                       "Plik dokument.dbf jest uszkodzony: niepełny nagłówek.";
        QTest::newRow("no folder") << "folder" << 0 << "Folder bazy danych nie istnieje";
    }

    void failureLeavesDatabase()
    {
        QFETCH(QString, damage);
        QFETCH(int, cancelAt);
        QFETCH(QString, error);
        freshDatabase();
        QTemporaryDir tmp;
        TLegacyRows rows = fullFolder(0);
        for (int i = 1; i <= 30; ++i)
            addDok(rows, i, 30, legacyDok(30, QStringLiteral("FV/%1/2010").arg(i), 0, QStringLiteral("K")), 0);
        rows.Write(tmp.path());
        QString folder = tmp.path();
        const QString what = damage.section(':', 1);
        if (damage.startsWith("remove:"))
            QVERIFY(QFile::remove(tmp.path() + '/' + what));
        if (damage.startsWith("truncate:"))
            QVERIFY(QFile(tmp.path() + '/' + what).resize(20));
        if (damage == "folder")
            folder += QStringLiteral("/nie-ma");
        // Taken once the damage is done, and of the temporary folder itself, since folder may name
        // a place that does not exist.
        const auto before = folderState(tmp.path());
        QSqlDatabase d = db();
        const auto countsBefore = rowCounts(d);
        int calls = 0;
        QStringList log;
        // With cancelAt 0 the answer is no each time. Otherwise it turns to yes at call number
        // cancelAt and stays so, however often it is asked again.
        const TLegacyImportResult res = run(folder, &log, [&] { return cancelAt > 0 && ++calls >= cancelAt; });
        QVERIFY(!res.Ok);
        QVERIFY2(res.Error.startsWith(error), qPrintable(res.Error));
        // Equal counts show that rows written before the stop were taken back too.
        QCOMPARE(rowCounts(d), countsBefore);
        QCOMPARE(folderState(tmp.path()), before);
        QVERIFY(log.contains(QStringLiteral("Transfer danych: Błąd: ") + res.Error));
        // The log closes with the same line after a failure as after a success.
        QCOMPARE(log.last(), QStringLiteral("Transfer danych: Zakończono."));
        // The database takes further work: no transaction was left open.
        QSqlQuery q(d);
        QVERIFY(q.exec("INSERT INTO `bank` (`nazwa`, `bank`, `konto`) VALUES ('a', 'b', 'c')"));
    }

    // A row that fails is logged with its label and skipped; the rest of its table goes on.
    void badRowsAreSkipped()
    {
        freshDatabase();
        QTemporaryDir tmp;
        TLegacyRows rows = fullFolder(1);
        // Key 1 is already taken by the first customer of fullFolder(1).
        rows.Add("kontrahent", {1, "DUBEL", "Ten sam klucz", "x", "", "", "", "", "", "", "", 0, "", QDate(), QVariant()});
        rows.Add("towar", {7, "MEM", "Towar z ceną", "", "", QVariant(), QVariant(), QDate()});
        rows.Add("tow_cena", {3, 7, 1.0, false, "PLN", 0.23, "ok"});
        // The field is 20 characters wide, so the file holds the first 20 digits, a number near
        // 1e19, which is still out of range for a price. It is the fourth price row, hence 'rekord
        // 4' in the expected message.
        rows.Add("tow_cena", {4, 7, 1e300, false, "PLN", 0.23, "za duża"});
        rows.Write(tmp.path());
        QStringList log;
        const TLegacyImportResult res = run(tmp.path(), &log);
        QVERIFY2(res.Ok, qPrintable(res.Error));
        QSqlDatabase d = db();
        QCOMPARE(scalar(d, "SELECT COUNT(*) FROM `kontrahent` WHERE `kontr_id` = 1").toInt(), 1);
        QVERIFY(!log.filter(QRegularExpression("^Kontrahent: kontr_id:1\\. Błąd: ")).isEmpty());
        // The goods record and its first price went back with the price that failed.
        QCOMPARE(scalar(d, "SELECT COUNT(*) FROM `towar` WHERE `towar_id` = 7").toInt(), 0);
        QCOMPARE(scalar(d, "SELECT COUNT(*) FROM `tow_cena` WHERE `towar_id` = 7").toInt(), 0);
        QVERIFY(log.contains("Towar: MEM. Błąd: Plik tow_cena.dbf, rekord 4, pole CENA: cena poza zakresem."));
        // Goods record 5 comes from the same table and must be there, which shows that the undoing
        // did not reach beyond the failed record.
        QCOMPARE(scalar(d, "SELECT COUNT(*) FROM `towar` WHERE `towar_id` = 5").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLegacyImport)
#include "tst_legacyimport.moc"
