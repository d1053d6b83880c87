/*
 * Tests named settings whose values are kept as a type and raw bytes (TData), and the list that
 * finds them by name, tracks changes and writes them as XML. The first tests cover one item: its
 * byte layout, the conversions between types, and parsing from text and streams. The later ones
 * use TestList for name lookup, copying, the save flag and the XML form. A list is open or strict:
 * with FValueMustExists set it refuses names it does not hold yet. Decimal text follows a global
 * separator, which init sets to a comma before each test.
 */
#include <QBuffer>
#include <QTest>

#include "document/kverror.h"
#include "document/variablelist.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// Fills an item of the given kind; the row names of the conversion table refer to these.
void fill(TData& d, const QString& kind)
{
    // The binary kinds are little-endian byte patterns of different lengths: 05000000 is the
    // 32-bit number 5, while the three bytes of binary3 fit no number type.
    if (kind == "empty")
        d.SetEmpty();
    else if (kind == "string")
        d.SetString(QStringLiteral("12"));
    else if (kind == "integer")
        d.SetInteger(-7);
    else if (kind == "currency")
        d.SetCurrency(Money::parse(QStringLiteral("12.3456")));
    else if (kind == "double")
        d.SetDouble(2.5);
    else if (kind == "bool")
        d.SetBoolean(true);
    else if (kind == "binary4")
        d.SetBinary(QByteArray::fromHex("05000000"));
    else if (kind == "binary1")
        d.SetBinary(QByteArray::fromHex("00"));
    else if (kind == "binary8")
        d.SetBinary(QByteArray::fromHex("0000000000000440")); // 2.5 as binary64
    else if (kind == "binary3")
        d.SetBinary(QByteArray::fromHex("010203"));
    else if (kind == "datetime")
        d.SetDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    else
        QFAIL("unknown kind");
}

// Runs the getter chosen by name and returns its result as text, so one string column can serve
// all types. A date comes back as a day number; 45352.5 just fits the six significant digits
// QString::number gives by default. A name not listed falls through to GetAsString.
QString call(const TData& d, const QString& getter)
{
    if (getter == "bool")
        return d.GetAsBoolean() ? "true" : "false";
    if (getter == "int")
        return QString::number(d.GetAsInteger());
    if (getter == "currency")
        return d.GetAsCurrency().toString(4);
    if (getter == "double")
        return QString::number(d.GetAsDouble());
    if (getter == "datetime")
        return QString::number(d.GetAsDateTime());
    return d.GetAsString();
}

class TestList : public TMemorySettings {
public:
    QStringList deleted;
    // Records the names instead of deleting anything, so a test can see what the list asked to
    // have removed.
    void DeleteStored(const QString& name) override { deleted << name; }
};

} // namespace

class TestVariableList : public QObject {
    Q_OBJECT
private slots:
    // Expected texts such as 12,3456 depend on this global setting.
    void init() { SetDecimalSeparator(QLatin1Char(',')); }

    void bytesPerType()
    {
        TData d(QStringLiteral("X"));
        d.SetString(QStringLiteral("Aż"));
        // Text is stored as UTF-16, low byte first and without a terminator: 0x0041, then 0x017C.
        QCOMPARE(d.SData(), QByteArray::fromHex("41007c01"));
        d.SetInteger(-2);
        QCOMPARE(d.SData(), QByteArray::fromHex("feffffff"));
        d.SetCurrency(Money::parse(QStringLiteral("1.5")));
        // Currency is a 64-bit count of ten-thousandths: 1.5 x 10000 = 15000 = 0x3A98, low byte
        // first.
        QCOMPARE(d.SData(), QByteArray::fromHex("983a000000000000"));
        d.SetBoolean(true);
        QCOMPARE(d.SData(), QByteArray::fromHex("01"));
        d.SetDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
        QCOMPARE(d.SType(), stDateTime);
        // Dates are days since 30 December 1899 with the time as a fraction: 1 January 1900 is day
        // 2, and 18:00 is 0.75.
        QCOMPARE(d.GetAsDateTime(), 2.75);
        d.SetString(QString());
        // An empty text makes the item empty, so a stored empty string and no value cannot be told
        // apart.
        QVERIFY(d.IsEmpty());
        QCOMPARE(d.SSize(), 0);
    }

    // The getter table: every stored type against every getter, errors marked "!type"/"!size".
    void conversions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("expected");
        // Binary data converts to a number only if its length fits: one byte is enough for a
        // boolean but not for an integer. Currency and double refuse to become an integer or a
        // boolean, so no fraction is dropped silently.
        const char* rows[][3] = {
            {"empty", "bool", "false"},       {"empty", "int", "0"},
            {"empty", "string", ""},          {"empty", "datetime", "0"},
            {"string", "int", "12"},          {"string", "bool", "true"},
            {"string", "double", "12"},       {"string", "currency", "12.0000"},
            {"integer", "bool", "true"},      {"integer", "currency", "-7.0000"},
            {"integer", "datetime", "-7"},    {"integer", "string", "-7"},
            {"currency", "bool", "!type"},    {"currency", "int", "!type"},
            {"currency", "double", "12.3456"}, {"currency", "string", "12,3456"},
            {"currency", "datetime", "!type"}, {"double", "bool", "!type"},
            {"double", "int", "!type"},       {"double", "currency", "2.5000"},
            {"double", "datetime", "2.5"},    {"double", "string", "2,5"},
            {"bool", "int", "1"},             {"bool", "string", "1"},
            {"bool", "currency", "!type"},    {"bool", "double", "!type"},
            {"binary4", "int", "5"},          {"binary4", "bool", "true"},
            {"binary1", "bool", "false"},     {"binary1", "int", "!size"},
            {"binary8", "double", "2.5"},     {"binary8", "datetime", "2.5"},
            {"binary3", "double", "!size"},   {"binary3", "string", "01 02 03"},
            {"datetime", "double", "45352.5"}, {"datetime", "string", "2024-03-01 12:00:00"},
            {"datetime", "int", "!type"},     {"datetime", "bool", "!type"},
        };
        for (const auto& r : rows)
            QTest::addRow("%s as %s", r[0], r[1]) << r[0] << r[1] << r[2];
    }
    void conversions()
    {
        QFETCH(QString, kind);
        QFETCH(QString, getter);
        QFETCH(QString, expected);
        TData d(QStringLiteral("Pole"));
        fill(d, kind);
        // A leading exclamation mark means that an error is expected, and the rest says which of
        // the two kinds.
        if (!expected.startsWith('!')) {
            QCOMPARE(call(d, getter), expected);
            return;
        }
        // The keys are the getter names used by call, paired with the prefix that each getter puts
        // in its error text.
        const char* labels[][2] = {{"bool", "TData.GetAsBoolean"}, {"int", "TData.GetAsInteger"},
                                   {"currency", "TData.GetAsCurrency"}, {"double", "TData.GetAsDouble"},
                                   {"datetime", "TData.GetAsDateTime"}, {"string", "TData.GetAsString"}};
        QString label;
        for (const auto& l : labels)
            if (getter == l[0])
                label = l[1];
        const QString what = expected == "!type" ? "Nieprawidłowy typ zmiennej" : "Nieprawidłowy rozmiar zmiennej";
        try {
            call(d, getter);
            QFAIL("no error raised");
        } catch (const KvError& e) {
            // The full text is checked, for example TData.GetAsInteger with the wrong size message
            // and the item name, because it has to show which setting failed.
            QCOMPARE(e.message(), label + ": " + what + ": \"Pole\"");
        }
    }

    void stringParsing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("asString"); // empty = the error expected
        // Blanks around a number are ignored, but one stray character inside makes it an error.
        QTest::newRow("integer") << int(stInteger) << " 42 " << "42";
        QTest::newRow("integer garbage") << int(stInteger) << "4x" << "";
        QTest::newRow("currency comma") << int(stCurrency) << "1,25" << "1,25";
        // Comma and point are both read, whatever the separator setting. Output uses the setting,
        // so 1.25 comes back as 1,25.
        QTest::newRow("currency point") << int(stCurrency) << "1.25" << "1,25";
        QTest::newRow("double exponent") << int(stDouble) << "1e-5" << "1e-05";
        QTest::newRow("double garbage") << int(stDouble) << "abc" << "";
        QTest::newRow("bool word any case") << int(stBool) << "TRUE" << "1";
        // Any non-zero number is true and is stored as 1, so the original -3 cannot be read back.
        QTest::newRow("bool number") << int(stBool) << "-3" << "1";
        QTest::newRow("bool zero") << int(stBool) << "0" << "0";
        QTest::newRow("bool garbage") << int(stBool) << "maybe" << "";
        QTest::newRow("binary pairs") << int(stBinary) << "0AFF" << "0A FF";
        QTest::newRow("binary spaced") << int(stBinary) << "0A FF" << "0A FF";
        // Only upper-case digits are accepted, although the same bytes in upper case pass with or
        // without blanks.
        QTest::newRow("binary lower case") << int(stBinary) << "0aff" << "";
        QTest::newRow("binary odd") << int(stBinary) << "0AF" << "";
        // Midnight is written without a time, so a plain date comes back in the form it was given.
        QTest::newRow("date only") << int(stDateTime) << "2024-03-01" << "2024-03-01";
        QTest::newRow("date and time") << int(stDateTime) << "2024-03-01 08:30:15" << "2024-03-01 08:30:15";
        QTest::newRow("date T time") << int(stDateTime) << "2024-03-01T08:30" << "2024-03-01 08:30:00";
        // A wrong time rejects the whole text. The date part is not kept on its own.
        QTest::newRow("date bad time") << int(stDateTime) << "2024-03-01 25:00" << "";
        QTest::newRow("date garbage") << int(stDateTime) << "1.3.2024" << "";
        // With this type the text is ignored. The marker is needed because an empty column already
        // means an error.
        QTest::newRow("empty type") << int(stEmpty) << "xyz" << "<empty>";
    }
    void stringParsing()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, asString);
        TData d(QStringLiteral("V"));
        if (asString.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(KvError, d.SetFromString(TDataType(type), text));
            return;
        }
        d.SetFromString(TDataType(type), text);
        if (asString == "<empty>") {
            QVERIFY(d.IsEmpty());
        } else {
            // The item must keep the requested type, not just give the right text.
            QCOMPARE(int(d.SType()), type);
            QCOMPARE(d.GetAsString(), asString);
        }
    }

    void binaryErrorText()
    {
        try {
            StrToBinary(QStringLiteral("0G"));
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("StrToBinary: Incorrect string: \"0G\""));
        }
    }

    void streamSizes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("integer 4") << int(stInteger) << QByteArray(4, 1) << true;
        QTest::newRow("integer 3") << int(stInteger) << QByteArray(3, 1) << false;
        // Currency takes eight bytes, so four are refused and not widened.
        QTest::newRow("currency 4") << int(stCurrency) << QByteArray(4, 1) << false;
        QTest::newRow("double 8") << int(stDouble) << QByteArray(8, 0) << true;
        QTest::newRow("bool 2") << int(stBool) << QByteArray(2, 1) << false;
        QTest::newRow("binary any") << int(stBinary) << QByteArray(3, 1) << true;
        // An empty stream is accepted even for a type of fixed size and leaves the item without
        // bytes.
        QTest::newRow("empty stream") << int(stInteger) << QByteArray() << true;
    }
    void streamSizes()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        // The buffer reads the byte array in place, so bytes must outlive it.
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        TData d(QStringLiteral("Zm"));
        if (ok) {
            d.SetFromStream(TDataType(type), &buf);
            QCOMPARE(d.SData(), bytes);
            return;
        }
        try {
            d.SetFromStream(TDataType(type), &buf);
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("TData.SetFromStream: Nieprawidłowy rozmiar zmiennej: \"Zm\""));
        }
    }

    void namesIgnoreCase()
    {
        TestList l;
        l.SetStr(QStringLiteral("SprzedNazwa"), QStringLiteral("Firma"));
        // The Polish letters check that case is folded for all of Unicode and not just for A to Z.
        l.SetStr(QStringLiteral("Zażółć"), QStringLiteral("x"));
        QCOMPARE(l.GetStr(QStringLiteral("sprzednazwa")), QStringLiteral("Firma"));
        QCOMPARE(l.IndexOf(QStringLiteral("ZAŻÓŁĆ")), 1);
        // Another spelling finds the same item and replaces its value. The count stays at 2 and
        // the first spelling is kept.
        l.SetStr(QStringLiteral("SPRZEDNAZWA"), QStringLiteral("Inna"));
        QCOMPARE(l.Count(), 2);
        QCOMPARE(l.Item(0)->SName(), QStringLiteral("SprzedNazwa"));
        l.Delete(QStringLiteral("sprzedNAZWA"));
        // The stored spelling is passed on, not the caller's, so the entry can be found under the
        // name it was saved with.
        QCOMPARE(l.deleted, QStringList{QStringLiteral("SprzedNazwa")});
        QCOMPARE(l.IndexOf(QStringLiteral("zażółć")), 0);
    }

    void unknownNames()
    {
        TestList l;
        try {
            // Reading an unknown name is an error even in an open list. It neither adds the item
            // nor returns a default.
            l.GetBool(QStringLiteral("Brak"));
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("TDataList.GetItemByName: Nie ma takiej zmiennej: \"Brak\""));
        }
        // Names are separated by blanks, and extra blanks at the ends or in between add no items.
        l.AddEmptyItems(QStringLiteral("  DokShowWZ  DokShowSymbol "));
        // From here on a setter may change known names but not add new ones, which catches
        // misspelt settings.
        l.FValueMustExists = true;
        l.SetBool(QStringLiteral("dokshowwz"), true);
        try {
            l.SetBool(QStringLiteral("Obca"), true);
            QFAIL("no error raised");
        } catch (const KvError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("TVariableList.AddItemIfDoesntExists: Nie ma takiej zmiennej: \"Obca\""));
        }
        QCOMPARE(l.Count(), 2);
        l.Clear();
        // Clear also makes the list open again, so a strict list has to be set up anew: names
        // first, then the flag.
        QVERIFY(!l.FValueMustExists);
    }

    void assignRespectsExistingNames()
    {
        TestList source;
        source.SetBool(QStringLiteral("dokshowwz"), true);
        source.SetStr(QStringLiteral("Obca"), QStringLiteral("x"));
        TestList strict;
        strict.AddEmptyItems(QStringLiteral("DokShowWZ DokShowSymbol"));
        strict.FValueMustExists = true;
        // Assign passes over names that a strict list lacks, where a setter would throw. The known
        // item takes the value and keeps its own spelling.
        strict.Assign(source);
        QCOMPARE(strict.Count(), 2);
        QVERIFY(strict.GetBool(QStringLiteral("DokShowWZ")));
        QCOMPARE(strict.Item(0)->SName(), QStringLiteral("DokShowWZ"));
        // A name missing from the source is left as it was.
        QVERIFY(strict.IsEmpty(QStringLiteral("DokShowSymbol")));

        TestList open;
        open.Assign(source);
        QCOMPARE(open.Count(), 2);
        QCOMPARE(open.GetStr(QStringLiteral("obca")), QStringLiteral("x"));
        // The copy owns its own values.
        source.SetStr(QStringLiteral("Obca"), QStringLiteral("y"));
        QCOMPARE(open.GetStr(QStringLiteral("Obca")), QStringLiteral("x"));
    }

    void changeTracking()
    {
        TestList l;
        int notified = 0;
        l.FOnChange = [&](TData*) { ++notified; };
        QVERIFY(!l.NeedSave());
        l.SetInt(QStringLiteral("A"), 1);
        // A new value marks the item as well as the list.
        QVERIFY(l.Item(0)->SChanged());
        QVERIFY(l.NeedSave());
        // NeedSave clears the flag as it reports it, so the second call gives false. A caller that
        // needs the answer twice must keep it.
        QVERIFY(!l.NeedSave());
        l.Item(0)->SetChanged(false);
        l.Item(0)->Clear();
        // Emptying an item that had a value is a change and has to be saved.
        QVERIFY(l.NeedSave());
        const int before = notified;
        l.Item(0)->Clear(); // already empty: no notification
        QCOMPARE(notified, before);
        QVERIFY(!l.NeedSave());
        l.Delete(QStringLiteral("A"));
        // The item is gone together with its own flag, so the list itself must remember that
        // something changed.
        QVERIFY(l.NeedSave());
    }

    void binaryAndDateList()
    {
        TestList l;
        l.SetBinary(QStringLiteral("B"), QByteArray::fromHex("0AFF"));
        QCOMPARE(l.GetStr(QStringLiteral("B")), QStringLiteral("0A FF"));
        // The second argument limits the length: one byte of the two is returned.
        QCOMPARE(l.GetBinary(QStringLiteral("B"), 1), QByteArray::fromHex("0A"));
        // The half second checks that milliseconds survive the way through a day count in a
        // double.
        const QDateTime dt(QDate(2023, 12, 31), QTime(23, 59, 59, 500));
        l.SetDateTime(QStringLiteral("D"), dt);
        QCOMPARE(l.GetDateTime(QStringLiteral("D")), dt);
        QCOMPARE(DaysToDateTime(0).date(), ZeroDate());
        // Below zero the fraction still counts forward from midnight: -1 is 29 December 1899 and
        // 0.25 is 06:00. Plain subtraction would give 18:00 on the 28th.
        QCOMPARE(DaysToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
        QCOMPARE(DateTimeToDays(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    }

    void xmlForm()
    {
        TestList l;
        // Quotes are left alone in element text here, while the ampersand and angle brackets are
        // escaped.
        l.SetStr(QStringLiteral("Tekst"), QStringLiteral("A & B <c> \"d\""));
        l.SetBool(QStringLiteral("DokShowWZ"), false);
        // An empty item is written too, with type 0, so a reader can tell it was cleared.
        l.AddEmptyItem(QStringLiteral("Pusta"));
        l.SetDouble(QStringLiteral("DokDefEuStawka"), 0.23);
        l.SetBinary(QStringLiteral("Bin"), QByteArray::fromHex("0AFF"));
        const QString xml = l.FormatAsXml(QStringLiteral("    "));
        // Items appear in the order they were added, and the type number tells the reader how to
        // parse the text.
        QCOMPARE(xml, QStringLiteral("    <Tekst type=\"1\">A &amp; B &lt;c&gt; \"d\"</Tekst>\r\n"
                                     "    <DokShowWZ type=\"5\">0</DokShowWZ>\r\n"
                                     "    <Pusta type=\"0\"></Pusta>\r\n"
                                     "    <DokDefEuStawka type=\"4\">0,23</DokDefEuStawka>\r\n"
                                     "    <Bin type=\"6\">0A FF</Bin>\r\n"));
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        l.WriteAsXml(&buf, QStringLiteral(" "));
        QCOMPARE(out.left(4), QByteArray("\x20\x00\x3c\x00", 4)); // UTF-16LE, no byte-order mark
        // Two bytes per UTF-16 unit, so the stream holds the same text as FormatAsXml and nothing
        // more.
        QCOMPARE(out.size(), l.FormatAsXml(QStringLiteral(" ")).size() * 2);

        // Read back through the parser into a strict list holding the same names.
        TestList back;
        back.AddEmptyItems(QStringLiteral("Tekst DokShowWZ Pusta DokDefEuStawka Bin"));
        // The old value must give way to the empty element. A reader that skipped empty elements
        // would leave it in place.
        back.SetStr(QStringLiteral("Pusta"), QStringLiteral("stare"));
        back.FValueMustExists = true;
        TXmlParser p;
        // The unknown setting checks that reading skips names the list lacks, and the element
        // after the end tag checks that reading stops in time.
        p.LoadFromBuffer(("<Ustawienia>\r\n" + xml + "    <Nieznana type=\"2\">5</Nieznana>\r\n</Ustawienia><Dalej/>")
                             .toUtf8());
        p.StartScan();
        QVERIFY(p.Scan());
        QVERIFY(p.IsStartTag(QStringLiteral("Ustawienia")));
        // Starts with the parser on the opening tag and leaves it on the closing one, so the
        // caller can go on from there.
        back.ReadFromXml(p, QStringLiteral("Ustawienia"));
        QVERIFY(p.IsEndTag(QStringLiteral("Ustawienia")));
        QCOMPARE(back.Count(), 5);
        // Writing the list again gives the same text, which proves types, values and order in one
        // step.
        QCOMPARE(back.FormatAsXml(QStringLiteral("    ")), xml);
    }

    void xmlBadType()
    {
        TestList l;
        l.AddEmptyItem(QStringLiteral("A"));
        // A type number outside the known ones is an error, even though the name exists.
        QVERIFY_THROWS_EXCEPTION(KvError, l.SetFromXml(QStringLiteral("A"), QStringLiteral("9"), QStringLiteral("1")));
        // An unknown name gives false instead of an error and is not added, although this list is
        // open.
        QVERIFY(!l.SetFromXml(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("1")));
    }
};

QTEST_GUILESS_MAIN(TestVariableList)
#include "tst_variablelist.moc"
