/*
 * Checks that sales documents survive being written as XML, packed into a container and opened
 * again through TDokLoader, and that the document classes compute the expected amounts, titles and
 * labels. Builder functions make fixed documents, which the tests serialise, compare with stored
 * reference files, wrap as a database value, a legacy value or a kv2 archive, and read back.
 * Expected titles come from the language tables loaded once in initTestCase, and the currency
 * format is reset before each test, since both are shared by the whole process. Broken input is
 * fed in through errorOf, which turns the thrown KvError into text to compare.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include "document/currencyformat.h"
#include "document/dokcontainer.h"
#include "document/dokkorekta.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/dokprolog.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/notaksiegowa.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/xmlvalues.h"

namespace {

// Takes the amount as text so that a value such as 0.1234 reaches Money::parse without passing
// through a double.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// Reads language table 0, so it gives useful text only after initTestCase has loaded the tables.
// Comparing a title with L(key) proves which key the document chose, not how the entry is worded.
QString L(const char* key)
{
    return LangTables().table(0).value(QLatin1String(key));
}

// Appends one line to the after-state list of the document and returns it, so that a caller can go
// on setting fields, as in add(...)->SetRabat(...). The rate is a fraction in text form: "0.23"
// stands for 23 %. Symbol and unit are the same for all lines, so tests tell lines apart by name
// or position.
TTowar* add(TDokSprzedazy& d, const char* name, const char* cena, double ilosc, const char* stawka,
            bool service = false)
{
    return d.Towary().NewTowar(QStringLiteral("SYM-1"), QString::fromUtf8(name), QString(), QString(),
                               QStringLiteral("szt."), QString(), QString(), 3, ilosc, m(cena), false, service, 0,
                               m(stawka), Money(), 0, Money(), QString(), QString(), ZeroDate(), Money(), false);
}

// Fills the fields shared by the reference documents. Dates are constants rather than today's
// date, because the result is compared byte for byte with stored files. Builders call this first
// and then override single fields.
void fillCommon(TDokSprzedazy& d, const char* guid)
{
    d.SetGUID(QString::fromLatin1(guid));
    d.SetNumer(QStringLiteral("12/2026"));
    d.NumerId = 2;
    d.Num_num = 12;
    d.Num_size = 0;
    d.Num_sufix = QStringLiteral("/2026");
    d.SetDataWyst(QDate(2026, 3, 2));
    d.SetDataSprz(QDate(2026, 3, 1));
    d.SetDataSprzKonc(QDate(2026, 3, 1));
    d.SetTerminPlatnosci(QDate(2026, 3, 16));
    d.SetMiejsceWyst(QStringLiteral("Łódź"));
    // Quotes, an ampersand and, in the buyer's name, angle brackets have to be escaped in XML; the
    // line breaks inside the addresses have to survive as well. These values put both into the
    // reference files.
    d.Sprzedawca().SetName(QStringLiteral("Hurtownia \"Żuraw\" & Syn"));
    d.Sprzedawca().SetAddress(QStringLiteral("ul. Piotrkowska 1\r\n90-001 Łódź"));
    d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
    d.Sprzedawca().SetNIP(QStringLiteral("123-456-32-18"));
    d.Sprzedawca().SetInfoText(QStringLiteral("Konto: 11 2222 3333"));
    d.Sprzedawca().SetPrintInfo(true);
    d.Nabywca().SetName(QStringLiteral("Klient <GmbH>"));
    d.Nabywca().SetAddress(QStringLiteral("Hauptstr. 5\r\n10115 Berlin"));
    d.Nabywca().SetCountryCode(QStringLiteral("DE"));
    d.Nabywca().SetNIP(QStringLiteral("DE123456789"));
    d.Nabywca().ID = 17;
    d.SetFormaPl(1, QStringLiteral("przelew"));
    d.SetFormaPl(2, QStringLiteral("Überweisung"));
    d.SetWystawil(QStringLiteral("Anna Nowak"));
    d.SetUwagi(QStringLiteral("Płatne w terminie"));
    d.SetStalaUwaga(QStringLiteral("Dziękujemy"));
    d.SetKontoBankowe(QStringLiteral("PL11 2222 3333 4444"));
    d.SetNumerZamow(QStringLiteral("ZAM/7"));
    DefaultDocSettings(d.Stngs());
}

// Sets as many optional fields as it can, so that the reference file covers elements a plain
// invoice would leave at their defaults: second currency, continuous sale, previous price data and
// a second language name.
std::unique_ptr<TDokSprzedazy> goldenInvoice()
{
    auto d = std::make_unique<TDokFakturaVAT>();
    fillCommon(*d, "{11111111-2222-3333-4444-555555555555}");
    d->SetJezyk(1);
    d->SetWaluta(QStringLiteral("EUR"));
    d->SetKurs(m("4.2985"));
    d->SetTabelaWalut(QStringLiteral("041/A/NBP/2026"));
    d->SetDataWaluty(QDate(2026, 2, 27));
    d->SetOdCenBrutto(false);
    d->SetZaplacono(m("100"));
    d->SetDwieWaluty(true);
    d->SetZaplaconoB(m("20.5"));
    d->SetSprzedazCiagla(true);
    // Overrides the 1 March end date from fillCommon, so the sale runs from 1 to 31 March.
    // newAndSimilar relies on this span of 30 days.
    d->SetDataSprzKonc(QDate(2026, 3, 31));
    d->SetTypRabatu(1);
    d->SetMechPodzielPlatn(true);
    d->SetVatInfo(QStringLiteral("Art. 43"));
    d->SetVatInfo2(QStringLiteral("§ 4"));
    d->SetIsMP(true);
    // A price with four decimals: 0.1234 times 1000 is 123.40, while a price cut to two places
    // would give 120.00.
    TTowar* t = add(*d, "Śruba M6 'ocynk'", "0.1234", 1000, "0.23");
    t->SetNazwa(2, QStringLiteral("Schraube M6"));
    t->SetGTU(6);
    t->SetStoreID(2);
    t->SetPrevWaluta(QStringLiteral("PLN"));
    t->SetPrevKurs(m("0.2326"));
    t->SetPrevCena(m("0.53"));
    t->SetPrevNumerTabeli(QStringLiteral("041/A/NBP/2026"));
    t->SetPrevDataPublikacji(QDate(2026, 2, 27));
    t->SetPrevPrintInTowar(true);
    // A service line with a fractional quantity, a negative rate value and a discount of its own,
    // none of which the first line has.
    add(*d, "Montaż", "250", 1.5, "-4", true)->SetRabat(m("10"));
    d->SetModified(false);
    return d;
}

std::unique_ptr<TDokSprzedazy> goldenMargin()
{
    auto d = std::make_unique<TDokFakturaMarza>();
    fillCommon(*d, "{22222222-2222-3333-4444-555555555555}");
    d->SetProceduraMarzy(1);
    d->SetOdCenBrutto(true);
    add(*d, "Rower używany", "1200", 1, "0.23");
    return d;
}

// Builds an invoice with two lines, then a correction that halves the first quantity and drops the
// second line. The before list keeps both lines and the after list has one, which
// similarToCorrection counts on.
std::unique_ptr<TDokSprzedazy> goldenCorrection()
{
    auto inv = std::make_unique<TDokFakturaVAT>();
    fillCommon(*inv, "{33333333-2222-3333-4444-555555555555}");
    inv->SetOdCenBrutto(false);
    inv->Nabywca().SetRabat(m("5"));
    add(*inv, "Papier A4", "100.00", 2, "0.23");
    add(*inv, "Toner", "50.00", 1, "0.08");
    auto k = std::make_unique<TDokFakturaKor>();
    // Assign has to come before the number and dates are replaced: it records the invoice's own
    // number and issue date as those being corrected. The correction must hold its own copies,
    // because the invoice is destroyed when this function returns.
    k->Assign(inv.get());
    k->SetGUID(QStringLiteral("{44444444-2222-3333-4444-555555555555}"));
    k->SetNumer(QStringLiteral("K/1/2026"));
    k->SetDataWyst(QDate(2026, 3, 20));
    k->SetDataSprz(QDate(2026, 3, 20));
    k->SetTerminPlatnosci(QDate(2026, 3, 20));
    // Towary() is the after state, so the edits here leave TowaryBylo() as Assign filled it.
    k->Towary().Item(0)->SetIlosc(1);
    k->Towary().Delete(1);
    return k;
}

// Amounts of 10.005 and 0.004 have more than two decimals, so the reference file fixes how such
// values are written. One entry has no second text and the other has one.
std::unique_ptr<TDokSprzedazy> goldenNote()
{
    auto n = std::make_unique<TDokNotaKsiegowa>();
    fillCommon(*n, "{55555555-2222-3333-4444-555555555555}");
    n->Pozycje().NewPoz(QStringLiteral("Odsetki za zwłokę"), QString(), -1, m("10.005"), Money());
    n->Pozycje().NewPoz(QStringLiteral("Koszty upomnienia"), QStringLiteral("Mahnkosten"), 4, m("0.004"), m("3"));
    return n;
}

// Compresses to a bare deflate stream, the form that follows the six leading bytes of a legacy
// value in containers().
QByteArray rawDeflate(const QByteArray& data)
{
    z_stream zs{};
    // Negative window bits tell zlib to leave out its header and checksum; with 15 the result
    // would be a zlib stream like the current database value.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for the settings just made, so the buffer is large
    // enough for one deflate call with Z_FINISH and no loop is needed. It has to follow
    // deflateInit2, whose state it reads.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))), '\0');
    // The cast only satisfies zlib's non-const input pointer; deflate reads from it and does not
    // write.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to the bytes actually produced.
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// Runs f and returns the message of the KvError it throws. When nothing is thrown, the marker text
// makes the comparison fail with a readable result. Exceptions of other types pass through to the
// caller.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const KvError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Qt Test runs the private slots as tests. initTestCase runs once, init before each test and each
// data row, and a slot ending in _data supplies the rows for the test of the same name, read there
// with QFETCH by column name.
class TestDokLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The path is joined from adjacent literals at compile time, so KV_SOURCE_DIR has to be
        // defined by the build as a quoted string.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        QVERIFY(LoadLanguageFiles().isEmpty());
    }
    // The currency format is process-wide; resetting it keeps expected texts such as "100,00 zł"
    // independent of what an earlier test left behind.
    void init() { ChangeLocales(QStringLiteral("PLN")); }

    // Pins the exact bytes of both XML prologs. Editors that trim trailing spaces or convert line
    // endings would change them without a compile error, and the length and content checks here
    // catch that.
    void prologs()
    {
        QCOMPARE(qstrlen(KV2FILE_XML), 58u);
        QCOMPARE(qstrlen(KV2FILE_XMLDTD), 3225u);
        const QByteArray dtd(KV2FILE_XMLDTD);
        QVERIFY(dtd.startsWith(QByteArray(KV2FILE_XML)));
        QVERIFY(dtd.endsWith("]>\r\n\r\n"));
        QVERIFY(dtd.contains("\r\n      \r\n")); // the blank line of six spaces
        QCOMPARE(dtd.count("Tow_JM2, \r\n"), 2);
        // Equal counts of LF and CRLF mean that each LF has a CR before it, so no bare line feed
        // has slipped in.
        QVERIFY(!dtd.contains("\n\n") && dtd.count('\n') == dtd.count("\r\n"));
    }

    // Every family written byte for byte; KV_UPDATE_GOLDEN=1 rewrites the files.
    void golden_data()
    {
        QTest::addColumn<QString>("file");
        // The family number selects the builder in golden().
        QTest::addColumn<int>("family");
        QTest::newRow("VAT invoice in EUR") << "faktura_eur.xml" << 0;
        QTest::newRow("margin invoice") << "faktura_marza.xml" << 1;
        QTest::newRow("correction") << "korekta.xml" << 2;
        QTest::newRow("accounting note") << "nota.xml" << 3;
    }
    void golden()
    {
        QFETCH(QString, file);
        QFETCH(int, family);
        // Any family number other than 0, 1 or 2 ends up as the accounting note, so a new row
        // needs its own branch here.
        std::unique_ptr<TDokSprzedazy> d = family == 0   ? goldenInvoice()
                                           : family == 1 ? goldenMargin()
                                           : family == 2 ? goldenCorrection()
                                                         : goldenNote();
        TDokLoader loader;
        // SaveToString gives the document without a prolog, so the caller chooses one: the short
        // prolog here, the one with the DTD in containers().
        const QByteArray xml = QByteArray(KV2FILE_XML) + d->SaveToString().toUtf8();
        const QString path = QStringLiteral(KV_TEST_DATA "/documents/") + file;
        // Checks only that the variable is set, so even the value 0 turns rewriting on. In that
        // mode the comparison with the file holds by construction and just the round trip below
        // still tests something.
        if (qEnvironmentVariableIsSet("KV_UPDATE_GOLDEN")) {
            // The file is closed at the end of this block, which flushes it before it is opened
            // for reading below.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(xml);
        }
        QFile in(path);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray want = in.readAll();
        QCOMPARE(xml, want);

        // Read back and written again: the same bytes.
        loader.OpenXml(want);
        QCOMPARE(loader.Dok()->DokTyp(), d->DokTyp());
        // Filling the fields while loading must not count as an edit by the user.
        QVERIFY(!loader.Dok()->Modified());
        QByteArray again = QByteArray(KV2FILE_XML) + loader.Dok()->SaveToString().toUtf8();
        // Before lines read from a file carry their two flags; copies made by Assign do not.
        again.replace("    <Tow_Deleted>0</Tow_Deleted>\r\n    <Tow_Changed>0</Tow_Changed>\r\n", "");
        QCOMPARE(again, want);
        // The bytes a stored value is made of: the same.
        QCOMPARE(loader.XmlBytes(false).replace("    <Tow_Deleted>0</Tow_Deleted>\r\n    <Tow_Changed>0</Tow_Changed>\r\n", ""),
                 want);
        // The amount due is computed from the loaded fields, so this also notices a field that is
        // written back alike but takes part in the calculation differently.
        QCOMPARE(loader.Dok()->DoZaplaty(), d->DoZaplaty());
    }

    // Sends the same XML through the database value, the legacy value and the kv2 file. The prolog
    // with the DTD is used here, so the reader has to cope with that too.
    void containers()
    {
        auto d = goldenInvoice();
        const QString xml = QString::fromUtf8(KV2FILE_XMLDTD) + d->SaveToString();
        TDokLoader loader;
        // Database value.
        const QByteArray value = loader.SaveToStream(false, xml);
        // A zlib stream marked as made at the default level.
        QCOMPARE(static_cast<unsigned char>(value.at(0)), 0x78u);
        QCOMPARE(static_cast<unsigned char>(value.at(1)), 0x9Cu);
        QCOMPARE(DokContainer::Detect(value), DokContainer::Kind::DbValue);
        // zlib's own one-call reader, as older builds read the value.
        QByteArray plain(xml.toUtf8().size() + 16, Qt::Uninitialized);
        // uncompress takes the buffer's capacity in this variable and leaves the real length in
        // it. The 16 spare bytes mean that a stream slightly longer than expected shows up as a
        // difference in the text, not as a buffer error.
        uLongf plainSize = uLongf(plain.size());
        QCOMPARE(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                            reinterpret_cast<const Bytef*>(value.constData()), uLong(value.size())),
                 Z_OK);
        plain.resize(qsizetype(plainSize));
        QCOMPARE(plain, xml.toUtf8());
        // OpenXmlFromStream hands back the unpacked text, whereas OpenFromStream below builds the
        // document from it.
        QCOMPARE(loader.OpenXmlFromStream(value), xml);
        loader.OpenFromStream(value);
        QCOMPARE(loader.Dok()->GUID(), d->GUID());
        // A document opened from a stream has no file behind it, so its file name has to be empty.
        QVERIFY(loader.Dok()->FileName().isEmpty());
        // Legacy value: six bytes, then raw deflate.
        loader.OpenFromDbfStyleStream(QByteArray("KV2\0\0\0", 6) + rawDeflate(xml.toUtf8()));
        QCOMPARE(loader.Dok()->Numer(), d->Numer());
        // Document file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Faktura 12.kv2"));
        QVERIFY(loader.SaveToFile(path, true));
        QCOMPARE(loader.Dok()->FileName(), path);
        // A second loader makes sure that what is checked came from the file and not from the
        // document still held by the first.
        TDokLoader other;
        other.OpenFromFile(path);
        QCOMPARE(other.Dok()->GUID(), d->GUID());
        QCOMPARE(other.Dok()->Towary().Count(), 2);
        QCOMPARE(other.Dok()->FileName(), path);
        // An entry with another name than the file is read all the same.
        QFile f(dir.filePath(QStringLiteral("inna.kv2")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(DokContainer::MakeKv2(xml.toUtf8(), QStringLiteral("cokolwiek.xml")));
        // Closing flushes the bytes before the loader opens the same path.
        f.close();
        other.OpenFromFile(f.fileName());
        QCOMPARE(other.Dok()->Numer(), d->Numer());
    }

    // A document file is read whatever container it holds: the program, the shell and the
    // command-line tool all open files through the loader.
    void fileContainers_data()
    {
        // The kind number selects the case in fileContainers() that makes the bytes.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("kv2 archive") << 0 << "a.kv2";
        QTest::newRow("plain xml") << 1 << "a.xml";
        QTest::newRow("xml with a byte-order mark and blank line") << 2 << "b.xml";
        // The extension says archive while the content is a zlib stream, so the container has to
        // be recognised by its bytes and not by the file name.
        QTest::newRow("stored value extracted as .kv2") << 3 << "wyciag.kv2";
    }
    void fileContainers()
    {
        QFETCH(int, kind);
        QFETCH(QString, fileName);
        auto d = goldenInvoice();
        const QByteArray xml = QByteArray(KV2FILE_XML) + d->SaveToString().toUtf8();
        QByteArray bytes;
        switch (kind) {
        case 0: bytes = DokContainer::MakeKv2(xml, QStringLiteral("a.xml")); break;
        case 1: bytes = xml; break;
        // Three bytes of UTF-8 byte-order mark and an empty line come before the XML declaration,
        // so recognition has to skip both.
        case 2: bytes = "\xEF\xBB\xBF\r\n" + xml; break;
        case 3: bytes = DokContainer::CompressDbValue(xml); break;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        TDokLoader loader;
        loader.OpenFromFile(path);
        QCOMPARE(loader.Dok()->GUID(), d->GUID());
        QCOMPARE(loader.Dok()->Towary().Count(), 2);
        QCOMPARE(loader.Dok()->FileName(), path);
    }

    void fileContainerRecognition_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        // A hex escape takes in all hex digits that follow it. The text after \x04 therefore
        // starts with a letter outside a to f; "\x04data" would be read as a different, longer
        // escape.
        QTest::newRow("zip") << QByteArray("PK\x03\x04rest") << int(DokContainer::Kind::Kv2);
        // An archive without entries starts with its end-of-directory record, whose signature is
        // PK 05 06. It still counts as a kv2 container.
        QTest::newRow("empty zip") << QByteArray("PK\x05\x06") << int(DokContainer::Kind::Kv2);
        QTest::newRow("xml") << QByteArray("  <?xml version=\"1.0\"?>") << int(DokContainer::Kind::Xml);
        QTest::newRow("zlib") << DokContainer::CompressDbValue("<a/>") << int(DokContainer::Kind::DbValue);
        QTest::newRow("text") << QByteArray("# README") << int(DokContainer::Kind::Unknown);
        QTest::newRow("empty") << QByteArray() << int(DokContainer::Kind::Unknown);
    }
    void fileContainerRecognition()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QCOMPARE(int(DokContainer::Detect(bytes)), kind);
        // Bytes of unknown kind must also be refused when the XML is asked for, so Detect and
        // XmlOfFile are checked against the same rows.
        if (kind == int(DokContainer::Kind::Unknown))
            QCOMPARE(errorOf([&] { DokContainer::XmlOfFile(bytes); }),
                     QStringLiteral("Nieprawidłowy dokument lub nieokreślony typ dokumentu."));
    }

    // Goes through three attempts to save over an existing file: the user declines, the folder is
    // not writable, the user agrees. After the first two the old content has to be intact.
    void savingKeepsExistingFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("istniejacy.kv2"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("dane użytkownika");
        f.close();
        TDokLoader loader;
        loader.OpenNew(30);
        QString asked;
        // Stands in for the question to the user: it keeps the text asked and answers no.
        loader.ConfirmOverwrite = [&](const QString& q) {
            asked = q;
            return false;
        };
        // Declining is reported by the return value false and not by an exception.
        QVERIFY(!loader.SaveToFile(path, false));
        QCOMPARE(asked, QStringLiteral("Plik \"") + path + QStringLiteral("\"\r\njuż istnieje. Czy chcesz zastąpić istniejący plik?"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("dane użytkownika"));
        f.close();
        // A folder that cannot be written: the error, and the old file untouched.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        loader.ConfirmOverwrite = [](const QString&) { return true; };
        // Looks at the effect and not at the user: an account such as root, to which permissions
        // do not apply, can still write here, and then no error is to be expected.
        const bool isRoot = QFileInfo(dir.path()).isWritable();
        if (!isRoot) {
            const QString err = errorOf([&] { loader.SaveToFile(path, false); });
            QVERIFY2(err.startsWith(QStringLiteral("Wystąpił błąd podczas zapisywania pliku. Treść błędu:\r\n")),
                     qPrintable(err));
        }
        // Write access is needed again for the confirmed save below and for removing the temporary
        // folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("dane użytkownika"));
        f.close();
        // Replaced when confirmed.
        QVERIFY(loader.SaveToFile(path, false));
        TDokLoader other;
        other.OpenFromFile(path);
        QCOMPARE(other.Dok()->DokTyp(), 30);
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        // An empty type, a type that is not a number and a number without a document class are
        // separate cases; the first two have messages of their own, and the third shares its
        // message with a wrong root element.
        QTest::newRow("no type") << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"\"></kalVERO2Dokument>")
                                 << "Nieokreślony typ dokumentu.";
        QTest::newRow("type not a number") << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"F\"/>")
                                           << "Nieprawidłowy typ dokumentu.";
        QTest::newRow("type 0") << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"0\"/>")
                                << "Nieprawidłowy dokument lub nieokreślony typ dokumentu.";
        QTest::newRow("unknown type") << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"77\"/>")
                                      << "Nieprawidłowy dokument lub nieokreślony typ dokumentu.";
        QTest::newRow("no document") << QByteArray("<inny/>")
                                     << "Nieprawidłowy dokument lub nieokreślony typ dokumentu.";
        QTest::newRow("garbage before root") << QByteArray("<a b=\"1") << "Nieprawidłowy dokument lub nieokreślony typ dokumentu.";
        // Versions 2006 and 2009 are opened elsewhere in these tests; a later one must be refused,
        // with the number quoted in the message.
        QTest::newRow("version 2010") << QByteArray("<kalVERO2Dokument wersja=\"2010\" typ=\"30\"></kalVERO2Dokument>")
                                      << "Nieprawidłowa wersja pliku: 2010";
        QTest::newRow("truncated line") << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"30\"><Towar towid=\"1\"><Tow_Ilosc>1")
                                        << "Błąd w pliku w pobliżu:";
    }
    void readErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        TDokLoader loader;
        const QString err = errorOf([&] { loader.OpenXml(xml); });
        // Compares just the beginning, because an error inside the file goes on to quote the text
        // near the fault and the cause.
        QVERIFY2(err.startsWith(message), qPrintable(err));
    }

    // A file cut short at a line boundary is refused, not read as a shorter document.
    void truncatedFiles_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("cause");
        QFile f(QStringLiteral(KV_TEST_DATA "/documents/faktura_eur.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        const QString noRoot = QStringLiteral("Nieoczekiwany koniec pliku: brak znacznika </kalVERO2Dokument>.");
        // Returns the file up to and including the line where text first occurs, with its CRLF, so
        // the cut falls on a line boundary. The text has to occur in the reference file.
        auto cutAfter = [&](const char* text) {
            const qsizetype at = whole.indexOf(text);
            return whole.left(whole.indexOf("\r\n", at) + 2);
        };
        QTest::newRow("cut after the buyer") << cutAfter("  </Nabywca>") << noRoot;
        QTest::newRow("cut before the closing root tag") << cutAfter("<UslugiElektronicz>") << noRoot;
        // Inner elements left open at the end of the file are reported as the missing root tag,
        // the same cause as for the cut files.
        QTest::newRow("nothing but unclosed tags")
            << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"30\">\r\n  <Uwagi>\r\n  <Wystawil>\r\n") << noRoot;
        QTest::newRow("closing tag of another element")
            << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"30\">\r\n  <Uwagi>x\r\n</kalVERO2Dokument>\r\n")
            << "Znacznik </kalVERO2Dokument> nie zamyka elementu <Uwagi>.";
        QByteArray crossed = whole;
        // 13 is the length of </Tow_Nazwa1>. The first occurrence is replaced with a tag of equal
        // length, so the line changes nowhere else.
        crossed.replace(crossed.indexOf("</Tow_Nazwa1>"), 13, "</Tow_Nazwa2>");
        QTest::newRow("closing tag of another element inside a line")
            << crossed << "Znacznik </Tow_Nazwa2> nie zamyka elementu <Tow_Nazwa1>.";
    }
    void truncatedFiles()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, cause);
        TDokLoader loader;
        const QString err = errorOf([&] { loader.OpenXml(xml); });
        QVERIFY2(err.startsWith(QStringLiteral("Błąd w pliku w pobliżu:\r\n")), qPrintable(err));
        // The message is built as a fixed heading, the nearby text and then the cause. Checking
        // both ends leaves the quoted text free to vary.
        QVERIFY2(err.endsWith(QStringLiteral("Treść błędu: \r\n") + cause), qPrintable(err));
        // nothing of the partial document is left to be saved over the good file
        QVERIFY(!loader.Dok() || loader.Dok()->Towary().Count() == 0);
    }

    void containerErrors()
    {
        TDokLoader loader;
        // An empty value has its own message, unlike bytes that are present but unreadable.
        QCOMPARE(errorOf([&] { loader.OpenFromStream(QByteArray()); }),
                 QStringLiteral("Pusty łańcuch danych. Nie mozna odczytać danych. Prawdopodobnie dokument nie został "
                                "prawidłowo wystawiony."));
        QCOMPARE(errorOf([&] { loader.OpenFromStream("not zlib at all"); }),
                 QStringLiteral("Nieprawidłowy dokument lub nieokreślony typ dokumentu."));
        // Truncated stream.
        const QByteArray good = DokContainer::CompressDbValue(QByteArray(1000, 'x'));
        QCOMPARE(errorOf([&] { DokContainer::DecompressDbValue(good.left(good.size() / 2)); }),
                 QStringLiteral("Nieprawidłowy dokument lub nieokreślony typ dokumentu."));
        // A bomb: far more output than any document, refused without exhausting memory.
        const QByteArray bomb = DokContainer::CompressDbValue(QByteArray(DokContainer::MaxXmlSize + 1024, ' '));
        QCOMPARE(errorOf([&] { DokContainer::DecompressDbValue(bomb); }),
                 QStringLiteral("Nieprawidłowy dokument lub nieokreślony typ dokumentu."));

        QTemporaryDir dir;
        const QString notZip = dir.filePath(QStringLiteral("a.kv2"));
        QFile f(notZip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The signature is right, so the bytes are recognised as an archive and the error has to
        // come from reading the zip itself.
        f.write("PK\x03\x04 this is not really a zip archive");
        f.close();
        QCOMPARE(errorOf([&] { loader.OpenFromFile(notZip); }),
                 QStringLiteral("Nie można otworzyć pliku archiwum zip. Nieprawidłowy format danych."));
        // A file that does not exist gives the same message as a damaged archive.
        QCOMPARE(errorOf([&] { loader.OpenFromFile(dir.filePath(QStringLiteral("brak.kv2"))); }),
                 QStringLiteral("Nie można otworzyć pliku archiwum zip. Nieprawidłowy format danych."));
        QCOMPARE(errorOf([&] { DokContainer::ReadKv2(QByteArray()); }),
                 QStringLiteral("Nie można otworzyć pliku archiwum zip. Nieprawidłowy format danych."));
        QFile two(QStringLiteral(KV_TEST_DATA "/documents/dwa_pliki.kv2"));
        // Without this check a missing test file would show up as the wrong error message below,
        // not as a missing file.
        QVERIFY(two.exists());
        QCOMPARE(errorOf([&] { loader.OpenFromFile(two.fileName()); }),
                 QStringLiteral("Archiwum zip powinno zawierać dokładnie jeden plik."));
    }

    // Files of older versions.
    void olderFiles()
    {
        // Before lines as a second run of Towar elements after the sales fields; TrybKorekty.
        const QByteArray older =
            "<kalVERO2Dokument wersja=\"2006\" typ=\"230\" dokid=\"5\" wydrukowany=\"1\">\r\n"
            "  <Towar towid=\"1\"><Tow_Nazwa1>Po</Tow_Nazwa1><Tow_Ilosc>1</Tow_Ilosc><Tow_Cena>100,00</Tow_Cena>"
            "<Tow_StawkaVAT>0,23</Tow_StawkaVAT></Towar>\r\n"
            "  <Nabywca nabid=\"9\"><Nazwa>Stary klient</Nazwa></Nabywca>\r\n"
            "  <DataWyst>2006-05-04</DataWyst>\r\n"
            "  <Dotyczy>faktury 3/2006</Dotyczy>\r\n"
            "  <TrybKorekty>0</TrybKorekty>\r\n"
            "  <Towar towid=\"1\"><Tow_Nazwa1>Przed</Tow_Nazwa1><Tow_Ilosc>2</Tow_Ilosc><Tow_Cena>100.00</Tow_Cena>"
            "<Tow_StawkaVAT>0.23</Tow_StawkaVAT></Towar>\r\n"
            "  <Waluta>PLN</Waluta>\r\n"
            "</kalVERO2Dokument>\r\n";
        TDokLoader loader;
        loader.OpenXml(older);
        // Type 230 has to produce this class; the cast gives null for another one, which the next
        // line catches before the pointer is used.
        auto* k = dynamic_cast<TDokFakturaKor*>(loader.Dok());
        QVERIFY(k);
        QCOMPARE(k->Wersja(), quint16(2006));
        QCOMPARE(k->ID(), 5);
        QVERIFY(k->Printed());
        QCOMPARE(k->Towary().Count(), 1);
        QCOMPARE(k->Towary().Item(0)->Nazwa1(), QStringLiteral("Po"));
        QCOMPARE(k->TowaryBylo().Count(), 1);
        QCOMPARE(k->TowaryBylo().Item(0)->Nazwa1(), QStringLiteral("Przed"));
        QCOMPARE(k->Nabywca().ID, 9);
        QCOMPARE(k->TrybKorekty(), 0);
        QCOMPARE(k->GetValue(QStringLiteral("Dotyczy")), QStringLiteral("faktury 3/2006"));
        // The file does not say whether prices are net or gross, so this is set before amounts are
        // checked. One piece at 100 against two before gives 100 - 200 = -100.
        k->SetOdCenBrutto(false);
        QCOMPARE(k->ObrotNetto(VatCode::AllRates), m("-100"));
        // Saved again it stays a 2006 file, now with ByloTowar before lines.
        const QString again = k->SaveToString();
        QVERIFY(again.startsWith(QStringLiteral("<kalVERO2Dokument wersja=\"2006\" typ=\"230\" dokid=\"5\" wydrukowany=\"1\">")));
        QVERIFY(again.contains(QStringLiteral("<ByloTowar towid=\"1\">")));
        // Read from a file, the before line is written back as one of a current file is.
        QVERIFY2(again.contains(QStringLiteral("    <Tow_Deleted>0</Tow_Deleted>\r\n    <Tow_Changed>0</Tow_Changed>\r\n"
                                               "  </ByloTowar>\r\n")),
                 qPrintable(again));
        TDokLoader reread;
        reread.OpenXml(again.toUtf8());
        auto* k2 = dynamic_cast<TDokFakturaKor*>(reread.Dok());
        QCOMPARE(k2->Towary().Count(), 1);
        QCOMPARE(k2->TowaryBylo().Count(), 1);
        QCOMPARE(k2->TowaryBylo().Item(0)->Ilosc(), 2.0);
        // After one conversion the form is stable: reading the saved text and saving it again
        // changes nothing.
        QCOMPARE(k2->SaveToString(), again);
    }

    void correctionExamples()
    {
        auto inv = std::make_unique<TDokFakturaVAT>();
        inv->SetOdCenBrutto(false);
        inv->SetNumer(QStringLiteral("FV 1/2026"));
        inv->Nabywca().SetRabat(m("5"));
        add(*inv, "A", "100.00", 2, "0.23");
        add(*inv, "B", "10.00", 1, "0.08");
        TDokFakturaKor k;
        k.Assign(inv.get());
        k.SetOdCenBrutto(false);
        const Money all = VatCode::AllRates;
        // Straight after Assign the before and after lines are equal, so each difference is zero.
        QCOMPARE(k.ObrotBrutto(all), Money());
        QCOMPARE(k.DoZaplaty(), Money());
        QCOMPARE(k.GetValue(QStringLiteral("Dotyczy")), L("FakturaVat") + QStringLiteral(" FV 1/2026"));
        QCOMPARE(k.Dotyczy(), QStringLiteral("faktury FV 1/2026"));
        // The TB_ values describe the current before line, so First has to select one.
        k.TowaryBylo().First();
        // The invoice line had no discount of its own; the 5 % of the customer was put on the
        // before line by Assign. That is why the customer's discount can be cleared below without
        // changing it.
        QCOMPARE(k.GetValue(QStringLiteral("TB_Rabat")), QStringLiteral("5%"));
        // The customer's discount changes later: the before state keeps 5 %.
        k.Nabywca().SetRabat(Money());
        QCOMPARE(k.TowaryBylo().Item(0)->GetCurrentRabat(), m("5"));

        // Lowering a quantity from 2 to 1 at 100.00, 23 %, no discounts.
        TDokFakturaVAT plain;
        plain.SetOdCenBrutto(false);
        add(plain, "A", "100.00", 2, "0.23");
        add(plain, "B", "10.00", 1, "0.08");
        TDokFakturaKor k2;
        k2.Assign(&plain);
        k2.SetOdCenBrutto(false);
        // After minus before is 1 × 100 - 2 × 100 = -100 net. With 23 % VAT, -23, that makes -123
        // gross. The unchanged second line adds nothing.
        k2.Towary().Item(0)->SetIlosc(1);
        QCOMPARE(k2.ObrotNetto(all), m("-100"));
        QCOMPARE(k2.KwotaVat(all), m("-23"));
        QCOMPARE(k2.ObrotBrutto(all), m("-123"));
        QCOMPARE(k2.DoZaplaty(), m("-123"));
        // A rate only on the before lines keeps its summary row.
        k2.Towary().Delete(1);
        // FirstStawka selects the first summary row and NextStawka moves on to the next, so the S
        // values read below belong to the 8 % rate, whose line now exists just in the before
        // state.
        k2.FirstStawka();
        const std::vector<Money> rows{m("0.23"), m("0.08"), m("10")};
        QCOMPARE(k2.Stawki(), rows);
        k2.NextStawka();
        // S_ is the difference, S1_ the before amount and S2_ the after amount: 0 - 10 = -10.
        QCOMPARE(k2.GetValue(QStringLiteral("S_ObrotNetto")), QStringLiteral("-10,00 zł"));
        QCOMPARE(k2.GetValue(QStringLiteral("S1_ObrotNetto")), QStringLiteral("10,00 zł"));
        QCOMPARE(k2.GetValue(QStringLiteral("S2_ObrotNetto")), QStringLiteral("0,00 zł"));
        // -100 net at 23 % is -123.00 and -10 net at 8 % is -10.80, together -133.80.
        QCOMPARE(k2.GetValue(QStringLiteral("KorRazemObrotBrutto")), QStringLiteral("-133,80 zł"));
        // Before: 2 × 100 + 1 × 10 = 210. After: 1 × 100 = 100, because the second line was
        // deleted.
        QCOMPARE(k2.ObrotNetto2Pods(all, kpBylo), m("210"));
        QCOMPARE(k2.ObrotNetto2Pods(all, kpPowinno), m("100"));
        QCOMPARE(KorektaTypeFor(31), 231);
    }

    void noteExamples()
    {
        TDokNotaKsiegowa n;
        QCOMPARE(n.Waluta(), QStringLiteral("PLN"));
        QCOMPARE(n.Kurs(), Money::fromUnits(1));
        // With no entries there is no current one, and the value has to be empty instead of
        // failing.
        QCOMPARE(n.GetValue(QStringLiteral("PNK_Tresc")), QString());
        n.Pozycje().NewPoz(QStringLiteral("a"), QString(), -1, m("10.005"), Money());
        n.Pozycje().NewPoz(QStringLiteral("b"), QString(), -1, m("0.004"), Money());
        n.Pozycje().NewPoz(QStringLiteral("c"), QStringLiteral("c2"), -1, m("100"), Money());
        // The exact sum is 110.009, so 110.01 shows that the total is rounded to two places and
        // not cut.
        QCOMPARE(n.Pozycje().Obrot(), m("110.01"));
        n.Pozycje().First();
        // An entry without a second text shows its first text in its place; the third entry below
        // has its own and shows that.
        QCOMPARE(n.GetValue(QStringLiteral("PNK_Tresc2")), QStringLiteral("a"));
        // A zero amount is printed as an empty field and not as 0,00.
        QCOMPARE(n.GetValue(QStringLiteral("PNK_KwotaUzn")), QString());
        n.Pozycje().Next();
        n.Pozycje().Next();
        // Two steps from the first entry lead to the third, and numbering starts at 1.
        QCOMPARE(n.GetValue(QStringLiteral("PNK_Numer")), QStringLiteral("3"));
        QCOMPARE(n.GetValue(QStringLiteral("PNK_KwotaObc")), QStringLiteral("100,00 zł"));
        QCOMPARE(n.GetValue(QStringLiteral("PNK_Tresc2")), QStringLiteral("c2"));
        n.SetOdebral(QStringLiteral("X"));
        QCOMPARE(n.GetValue(QStringLiteral("OdebrLabel")), L("GlownyKsiegowy") + QLatin1Char(':'));
        QCOMPARE(n.Tytul(), L("NotaKsiegowa"));
    }

    void kindsAndTitles()
    {
        TDokFakturaVAT f;
        f.SetIsMP(true);
        // The title depends on the issue date. The last day of 2012 and the first of 2013 test
        // both sides of the change, where the marking moves from the title to the subtitle.
        f.SetDataWyst(QDate(2012, 12, 31));
        QCOMPARE(f.Tytul(), L("FakturaMP"));
        QCOMPARE(f.Podtytul(), QString());
        f.SetDataWyst(QDate(2013, 1, 1));
        QCOMPARE(f.Tytul(), L("Faktura"));
        QCOMPARE(f.Podtytul(), L("MetodaKasowa"));

        TDokFakturaMarza mz;
        mz.SetDataWyst(QDate(2014, 6, 1));
        mz.SetProceduraMarzy(1);
        QCOMPARE(mz.Tytul(), L("Faktura"));
        QCOMPARE(mz.Podtytul(), L("PmTowaryUzyw"));
        mz.SetReverseCharge(true);
        // With both remarks present, the reverse-charge text comes first and the two are joined by
        // a full stop and two spaces.
        QCOMPARE(mz.Podtytul(), L("OdwrotneObciaz") + QStringLiteral(".  ") + L("PmTowaryUzyw"));

        // The flag chooses between the two types of a pair, 30 with 22 and 10 with 11. Type 60 has
        // no partner and comes back unchanged for either value.
        QCOMPARE(VatVariant(30, false), 22);
        QCOMPARE(VatVariant(22, true), 30);
        QCOMPARE(VatVariant(60, false), 60);
        QCOMPARE(VatVariant(60, true), 60);
        QCOMPARE(VatVariant(10, false), 11);
        // Lists name corrections and intra-EU invoices otherwise than their printouts do.
        QVERIFY(!L("FakturaKor").isEmpty() && L("FakturaVat") != L("Faktura"));
        QCOMPARE(DokTypTitle(231), L("FakturaKor"));
        QCOMPARE(DokTypTitle(31), L("FakturaVat"));
        TDokFakturaVATUE ue;
        QCOMPARE(ue.Tytul(), L("Faktura"));

        // At this point the document has neither number nor ID, so the caption calls it new; once
        // both are set, the number is shown.
        QCOMPARE(DokCaption(f), QStringLiteral("Nowa faktura"));
        f.SetNumer(QStringLiteral("7/2026"));
        f.SetID(3);
        QCOMPARE(DokCaption(f), QStringLiteral("Faktura 7/2026"));
        QCOMPARE(DokCaptionNumFirst(f), QStringLiteral("7/2026 - Faktura"));

        TDokFakturaVAT src;
        add(src, "A", "1", 1, "0.23");
        add(src, "Usługa", "1", 1, "0.23", true);
        add(src, "B", "1", 1, "0.23");
        TDokTymWZ wz;
        wz.Assign(&src);
        // Three lines go in and the service line is left out, so two remain.
        QCOMPARE(wz.Towary().Count(), 2);

        // Numbers without a document class give null, so callers have to test the result before
        // using it.
        QVERIFY(!DokClassFor(100));
        QVERIFY(!DokClassFor(5));
        // Checks that each listed number leads to a class that reports the same number; a mix-up
        // in the mapping would open files as the wrong kind.
        for (int typ : {1, 2, 3, 10, 11, 20, 22, 30, 31, 32, 34, 35, 40, 41, 42, 50, 60, 199, 220, 230, 231, 232, 233, 235})
            QCOMPARE(DokClassFor(typ)->DokTyp(), typ);
        TDokParagonNoVat p;
        QCOMPARE(p.Nabywca().CountryCode(), QStringLiteral("PL"));
        QVERIFY(p.Stngs().Exists(QStringLiteral("DokParagonBezNabywcy")));
    }

    void newAndSimilar()
    {
        TDokLoader loader;
        loader.OpenNew(30);
        TDokSprzedazy* d = loader.Dok();
        QCOMPARE(d->DokTyp(), 30);
        QVERIFY(d->OdCenBrutto());
        QVERIFY(d->ZaplaconoCalosc());
        QCOMPARE(d->TerminPl(), d->DataWyst().addDays(14));
        QVERIFY(d->StalaUwaga().isEmpty()); // no settings, no standing remark: its default is the catalogue's
        QVERIFY(d->StngBool(QStringLiteral("DokShowKalVEROFooter")));
        QVERIFY(!d->Modified());

        // The second argument ends up as the group ID, and the buyer's name holds a placeholder
        // text until real data replace it.
        loader.OpenNew(30, 4);
        QCOMPARE(loader.Dok()->Nabywca().Name(), QStringLiteral("[Dane nabywcy zostaną pobrane]"));
        QCOMPARE(loader.Dok()->GrupID(), 4);

        auto src = goldenInvoice();
        // Type 0 keeps the type of the source document; another number, such as 22 below, converts
        // the copy to that type.
        loader.OpenSimilarTo(*src, 0);
        // The loader now holds a different document, so the pointer taken earlier has to be
        // fetched again.
        d = loader.Dok();
        const QDate today = QDate::currentDate();
        QVERIFY(d->GUID() != src->GUID());
        QCOMPARE(d->DataWyst(), today);
        // The spans are carried over, not the dates: payment was due 14 days after issue, 2 to 16
        // March, and the sale ended 30 days after it began, 1 to 31 March.
        QCOMPARE(d->TerminPl(), today.addDays(14));
        QCOMPARE(d->DataSprzKonc(), today.addDays(30));
        QCOMPARE(d->Towary().Count(), 2);
        QCOMPARE(d->Nabywca().Name(), src->Nabywca().Name());
        // The buyer is copied, but the seller's name is not, while the seller's print flag stays
        // set.
        QCOMPARE(d->Sprzedawca().Name(), QString());
        QVERIFY(d->Sprzedawca().PrintInfo());
        QVERIFY(!d->Modified());
        QCOMPARE(d->ID(), -1);
        // Similar to its own document.
        loader.OpenSimilarTo(*loader.Dok(), 22);
        QCOMPARE(loader.Dok()->DokTyp(), 22);
        QCOMPARE(loader.Dok()->Towary().Count(), 2);
    }

    // A copy of a correction corrects the same invoice: its number, date and before lines.
    void similarToCorrection()
    {
        const auto kor = goldenCorrection();
        const auto& orig = dynamic_cast<const TDokKorekta&>(*kor);
        // The correction itself is dated 20 March; 2 March is the issue date of the corrected
        // invoice.
        QCOMPARE(orig.DotyczyData(), QDate(2026, 3, 2));
        TDokLoader loader;
        loader.OpenSimilarTo(*kor, 0);
        const auto* k = dynamic_cast<const TDokFakturaKor*>(loader.Dok());
        QVERIFY(k);
        QCOMPARE(k->DotyczyData(), QDate(2026, 3, 2));
        QCOMPARE(k->DotyczyNr(), orig.DotyczyNr());
        QCOMPARE(k->DotyczyTyp(), 30);
        QCOMPARE(k->Dotyczy(), orig.Dotyczy());
        QCOMPARE(k->DataWyst(), QDate::currentDate());
        QCOMPARE(k->TowaryBylo().Count(), 2);
        QCOMPARE(k->Towary().Count(), 1);
        QCOMPARE(k->ObrotBrutto(VatCode::AllRates), kor->ObrotBrutto(VatCode::AllRates));
        // The 5 % came from the customer and was stored on the before lines by the first Assign;
        // copying the correction has to preserve it.
        QCOMPARE(k->TowaryBylo().Item(1)->Rabat(), m("5"));

        // The date as the printout names it, in the document's language.
        TDokSprzedazy& d = *loader.Dok();
        QCOMPARE(d.GetValue(QStringLiteral("DotyczyZDnia")), QStringLiteral("z dnia 2026-03-02"));
        d.SetJezyk(1);
        // Language 1 prints the foreign word followed by the Polish text, while language 4 prints
        // its own wording alone.
        QCOMPARE(d.GetValue(QStringLiteral("DotyczyZDnia")), QStringLiteral("vom / z dnia 2026-03-02"));
        d.SetJezyk(4);
        QCOMPARE(d.GetValue(QStringLiteral("DotyczyZDnia")), QStringLiteral("of 2026-03-02"));
        TDokFakturaKor unknown;
        // A correction that was never given an invoice has no date to name, so the whole phrase is
        // empty and not just the date.
        QCOMPARE(unknown.GetValue(QStringLiteral("DotyczyZDnia")), QString());
    }

    // The before lines show the corrected invoice's figures, whatever its discount mode.
    void correctionKeepsDiscountMode_data()
    {
        QTest::addColumn<int>("typRabatu");
        QTest::addColumn<QString>("value");
        // 3 × 0.35 at 15 %: 0.30 × 3 on the unit price, 1.05 less 15 % on the value
        QTest::newRow("unit-price discount") << 1 << "0,90";
        // The modes differ in where rounding falls: 0.35 less 15 % is 0.2975, rounded to 0.30
        // before multiplying, whereas 1.05 less 15 % is 0.8925, rounded to 0.89 at the end.
        QTest::newRow("value discount") << 0 << "0,89";
    }
    void correctionKeepsDiscountMode()
    {
        QFETCH(int, typRabatu);
        QFETCH(QString, value);
        TDokFakturaVAT inv;
        inv.SetOdCenBrutto(false);
        inv.SetTypRabatu(typRabatu);
        add(inv, "Klips", "0.35", 3, "0.23")->SetRabat(m("15"));
        inv.Towary().First();
        QCOMPARE(inv.GetValue(QStringLiteral("T_WartoscNetto")), value);
        TDokFakturaKor k;
        k.Assign(&inv);
        // Assign has to take over the discount mode too; with the other mode the before line would
        // show a value one hundredth away from the invoice.
        QCOMPARE(k.TypRabatu(), typRabatu);
        k.TowaryBylo().First();
        QCOMPARE(k.GetValue(QStringLiteral("TB_WartoscNetto")), value);
        QCOMPARE(k.ObrotNetto2Pods(VatCode::AllRates, kpBylo), inv.ObrotNetto(VatCode::AllRates));
        QCOMPARE(k.DoZaplaty(), Money());
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestDokLoader)
#include "tst_dokloader.moc"
