/*
 * Tests the buyer record TKontrahent and the seller record TSprzedawca: how setters normalise
 * input, when the owning document is told of a change, what Assign copies, and how a party is
 * written to XML and read back. In the XML tests WriteData fills a byte array, TXmlParser loads it
 * and is moved to the party's start tag, and ScanXml reads on to the matching end tag. The decimal
 * separator is global and is set before each test.
 */
#include <QTest>

#include "document/documentlink.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// Skips the white space before the first element.
bool scanToStart(TXmlParser& p)
{
    // Scan moves on by one part at a time. WriteData indents its first tag, so white space comes
    // before it, while ScanXml has to be called with the parser standing on the start tag.
    while (p.Scan())
        if (p.CurPartType() == TXmlParser::ptStartTag)
            return true;
    return false;
}
class Doc : public TDocumentLink {
public:
    int changes = 0;
    // Only counts the calls; a test resets changes just before the step it measures.
    void Changed() override { ++changes; }
};
} // namespace

class TestPodmiot : public QObject {
    Q_OBJECT
private slots:
    // The discount is written with this separator, so without the reset the expected "2,50" would
    // depend on what ran before.
    void init() { SetDecimalSeparator(QLatin1Char(',')); }

    void countryCode_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("lower case") << "pl" << "PL";
        QTest::newRow("one character") << "d" << "";
        // The text is cut to two characters and must have both before blanks are trimmed: " p"
        // passes and becomes "P", while "d" is too short and gives nothing.
        QTest::newRow("blank then letter") << " p" << "P";
        QTest::newRow("longer text") << "deutschland" << "DE";
        QTest::newRow("empty") << "" << "";
    }
    void countryCode()
    {
        QFETCH(QString, in);
        TKontrahent k;
        k.SetCountryCode(in);
        QTEST(k.CountryCode(), "out");
    }

    void nip_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("number");
        // Two leading letters count as the country prefix, and the number loses its blanks and
        // hyphens.
        QTest::newRow("polish with prefix") << "pl 123-456-32-18" << "PL" << "1234563218";
        QTest::newRow("german") << "DE 123 456 789" << "DE" << "123456789";
        QTest::newRow("digits only") << "1234563218" << "" << "1234563218";
        QTest::newRow("diacritics folded") << "Ąt U12345678" << "AT" << "U12345678";
        QTest::newRow("one letter") << "X" << "" << "X";
        // Both of the first two characters must be letters. "A1" is no prefix, so the whole text
        // stays in the number.
        QTest::newRow("letter then digit") << "A1B2" << "" << "A1B2";
    }
    void nip()
    {
        QFETCH(QString, nip);
        TKontrahent k;
        k.SetNIP(nip);
        QTEST(k.NipCountryCode(), "cc");
        QTEST(k.NipNumber(), "number");
    }

    void addressAndNotification()
    {
        Doc doc;
        TKontrahent k(&doc);
        k.SetAddress(QStringLiteral("Hauptstr. 1\r\n10115 Berlin"));
        // Without a country code no brackets are added, so the two texts are equal.
        QCOMPARE(k.AddressWithCC(), k.Address());
        k.SetCountryCode(QStringLiteral("DE"));
        QCOMPARE(k.AddressWithCC(), QStringLiteral("Hauptstr. 1\r\n10115 Berlin (DE)"));
        doc.changes = 0;
        k.SetName(QStringLiteral("Firma"));
        k.SetName(QStringLiteral("Firma"));
        k.SetCountryCode(QStringLiteral("de"));
        k.SetRabat(Money());
        // Four setters, one notification: the second name equals the first, "de" is normalised to
        // the stored "DE", and the discount was already zero.
        QCOMPARE(doc.changes, 1);
        // ID is a plain field, so writing it does not notify the document.
        k.ID = 5;
        QCOMPARE(doc.changes, 1);

        TKontrahent copy(&doc);
        copy.AdrId = 9;
        k.SetRabat(Money::fromUnits(3));
        doc.changes = 0;
        copy.Assign(&k);
        // Assign changes several fields but notifies once, after which AdrId still holds the
        // copy's own value.
        QCOMPARE(doc.changes, 1);
        QCOMPARE(copy.ID, 5);
        QCOMPARE(copy.Rabat(), Money::fromUnits(3));
        QCOMPARE(copy.AdrId, 9);
        TSprzedawca s;
        s.Assign(&k); // a buyer into a seller copies the common fields only
        QCOMPARE(s.Name(), QStringLiteral("Firma"));
        QCOMPARE(s.CountryCode(), QStringLiteral("DE"));
    }

    void xmlRoundTrip()
    {
        TKontrahent k;
        k.SetName(QStringLiteral("Kowalski & Syn \"Żółw\" <sp. z o.o.>"));
        k.SetAddress(QStringLiteral("ul. Łąkowa 1\r\n00-001 Warszawa"));
        k.SetCountryCode(QStringLiteral("PL"));
        k.SetNIP(QStringLiteral("PL 123-456-32-18"));
        k.SetEmail(QStringLiteral("biuro@example.pl"));
        k.SetRabat(Money::parse(QStringLiteral("2.5")));
        QByteArray bytes;
        k.WriteData(bytes, QStringLiteral("Nabywca"));
        const QString xml = QString::fromUtf8(bytes);
        // The comparison is exact, including the line break inside the address. The NIP is written
        // as it was typed, not in its cleaned form, and the discount 2.5 gets two decimals.
        QCOMPARE(xml, QStringLiteral("  <Nabywca id=\"-1\">\r\n"
                                     "    <Nazwa>Kowalski &amp; Syn &quot;Żółw&quot; &lt;sp. z o.o.&gt;</Nazwa>\r\n"
                                     "    <Adres>ul. Łąkowa 1\r\n00-001 Warszawa</Adres>\r\n"
                                     "    <KodKraju>PL</KodKraju>\r\n"
                                     "    <NIP>PL 123-456-32-18</NIP>\r\n"
                                     "    <Email>biuro@example.pl</Email>\r\n"
                                     "    <Rabat>2,50</Rabat>\r\n"
                                     "  </Nabywca>\r\n"));
        TXmlParser p;
        p.LoadFromBuffer(xml.toUtf8());
        QVERIFY(scanToStart(p) && p.IsStartTag(QStringLiteral("Nabywca")));
        TKontrahent r;
        r.ScanXml(p, QStringLiteral("Nabywca"));
        // ScanXml stops on the party's own end tag, so a caller can go on scanning from there.
        QVERIFY(p.IsEndTag(QStringLiteral("Nabywca")));
        QCOMPARE(r.Name(), k.Name());
        QCOMPARE(r.Address(), k.Address());
        QCOMPARE(r.NIP(), k.NIP());
        QCOMPARE(r.Email(), k.Email());
        QCOMPARE(r.CountryCode(), QStringLiteral("PL"));
        QCOMPARE(r.Rabat(), k.Rabat());
        QCOMPARE(r.ID, -1);
    }

    void sellerInfoText()
    {
        TSprzedawca s;
        s.SetName(QStringLiteral("Sklep"));
        s.SetInfoText(QStringLiteral("Konto: 12 3456"));
        QByteArray xml;
        s.WriteData(xml, QStringLiteral("Sprzedawca"));
        // The info text is written only while PrintInfo is on, so saving with it off drops the
        // text from the file.
        QVERIFY(!xml.contains("InfoText"));
        TXmlParser p;
        p.LoadFromBuffer(xml);
        scanToStart(p);
        TSprzedawca r;
        r.ScanXml(p, QStringLiteral("Sprzedawca"));
        QCOMPARE(r.InfoText(), QString());
        QVERIFY(!r.PrintInfo());

        s.SetPrintInfo(true);
        // The buffer is reused, so it is emptied first to leave only the second version for the
        // parser.
        xml.clear();
        s.WriteData(xml, QStringLiteral("Sprzedawca"));
        p.LoadFromBuffer(xml);
        scanToStart(p);
        // Reads into the record filled above, so the info text and the flag must change from empty
        // and off to the new values.
        r.ScanXml(p, QStringLiteral("Sprzedawca"));
        QCOMPARE(r.InfoText(), QStringLiteral("Konto: 12 3456"));
        QVERIFY(r.PrintInfo());
        QCOMPARE(r.Name(), QStringLiteral("Sklep"));
    }

    void idAttributes_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("id");
        // The attribute nabid comes first in the text and id still wins, so the choice does not
        // depend on their order.
        QTest::newRow("id wins over nabid") << QByteArray("<Nabywca nabid=\"3\" id=\"7\"></Nabywca>") << 7;
        QTest::newRow("nabid of older files") << QByteArray("<Nabywca nabid=\"3\"><Nazwa>X</Nazwa></Nabywca>") << 3;
        QTest::newRow("no attribute") << QByteArray("<Nabywca><Rabat>1,5</Rabat></Nabywca>") << -1;
    }
    void idAttributes()
    {
        QFETCH(QByteArray, xml);
        TXmlParser p;
        p.LoadFromBuffer(xml);
        // One Scan is enough here because the text begins with the tag, with no white space before
        // it.
        p.Scan();
        TKontrahent k;
        k.ScanXml(p, QStringLiteral("Nabywca"));
        QTEST(k.ID, "id");
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("non-numeric id") << QByteArray("<Nabywca id=\"abc\"><Nazwa>X</Nazwa></Nabywca>");
        QTest::newRow("non-numeric discount") << QByteArray("<Nabywca id=\"1\"><Rabat>dużo</Rabat></Nabywca>");
        // Input that ends inside the party, between tags or within one, must raise an error
        // instead of returning a half-read party.
        QTest::newRow("unclosed party") << QByteArray("<Nabywca id=\"1\"><Nazwa>X</Nazwa>");
        QTest::newRow("unclosed tag") << QByteArray("<Nabywca id=\"1\"><Nazwa>X</Naz");
    }
    void readErrors()
    {
        QFETCH(QByteArray, xml);
        TXmlParser p;
        p.LoadFromBuffer(xml);
        p.Scan();
        TKontrahent k;
        try {
            k.ScanXml(p, QStringLiteral("Nabywca"));
            QFAIL("no error");
        } catch (const KvError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Błąd w pliku w pobliżu:\r\n\"(...) ")), qPrintable(e.message()));
            // For a party the message ends right after the excerpt from the file, with no text
            // about the cause.
            QVERIFY(e.message().endsWith(QStringLiteral(" (...)\".")));
        }
    }
};

QTEST_APPLESS_MAIN(TestPodmiot)
#include "tst_podmiot.moc"
