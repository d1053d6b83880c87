/*
 * Feeds the text helpers fixed input and compares the exact output, mostly through data tables. Qt
 * Test calls a slot ending in _data first and then runs the slot of the same name once per row,
 * where QFETCH reads the columns by the name and type declared with addColumn. A column name or
 * type that differs between the two slots fails at run time, not when building. The class has no
 * fields, so no state passes from one test to the next and their order does not matter.
 */
#include <QTest>

#include "document/kverror.h"
#include "document/textutils.h"

class TestTextUtils : public QObject {
    Q_OBJECT
private slots:
    void normalizeSpaces_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Control characters count as blanks, a run of blanks becomes one space, and both ends are
        // trimmed.
        QTest::newRow("controls and runs") << " a\t\tb\r\n c  " << "a b c";
        QTest::newRow("only blanks") << " \t\r\n" << "";
        // U+00A0 stays even at the start of the text. QString::trimmed and QString::simplified
        // treat it as white space, so neither can replace NormalizeSpaces.
        QTest::newRow("no-break space is text") << QStringLiteral("\u00A0a b") << QStringLiteral("\u00A0a b");
        QTest::newRow("unchanged") << "Jan Kowalski" << "Jan Kowalski";
    }
    void normalizeSpaces()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(NormalizeSpaces(in), out);
    }

    void appendSentence()
    {
        // With nothing in front, the new sentence comes back alone, without a leading separator.
        QCOMPARE(AppendSentence(QString(), QStringLiteral("Odwrotne obciążenie"), false), QStringLiteral("Odwrotne obciążenie"));
        // The flag picks the joint: false gives a full stop and a space, true gives a CR LF with
        // no full stop.
        QCOMPARE(AppendSentence(QStringLiteral("A"), QStringLiteral("B"), false), QStringLiteral("A. B"));
        QCOMPARE(AppendSentence(QStringLiteral("A"), QStringLiteral("B"), true), QStringLiteral("A\r\nB"));
        QCOMPARE(LeftChars(QStringLiteral("abc"), 2), QStringLiteral("ab"));
        QCOMPARE(LeftChars(QStringLiteral("abc"), 10), QStringLiteral("abc"));
        // A negative count gives an empty string here, whereas QString::left returns the whole
        // text for it.
        QCOMPARE(LeftChars(QStringLiteral("abc"), -1), QString());
    }

    void isValidNIP_data()
    {
        QTest::addColumn<QString>("nip");
        QTest::addColumn<bool>("valid");
        // The first nine digits are weighted 6, 5, 7, 2, 3, 4, 5, 6, 7 and summed modulo 11. For
        // 123456321 the sum is 118, and 118 mod 11 = 8, which matches the tenth digit.
        QTest::newRow("PL with blanks and dashes") << "PL 123-456-32-18" << true;
        QTest::newRow("digits only") << "1234563218" << true;
        QTest::newRow("lower-case prefix, slashes, padding") << "  pl123/456/32/18 " << true;
        QTest::newRow("wrong check digit") << "123-456-32-19" << false;
        // The digits are the valid ones from above, so it is the prefix alone that makes this row
        // fail.
        QTest::newRow("other country prefix") << "DE1234563218" << false;
        QTest::newRow("DE prefix with blank") << "DE 123-456-32-18" << false;
        QTest::newRow("too short") << "123456321" << false;
        QTest::newRow("too long") << "12345632180" << false;
        QTest::newRow("letter inside") << "123456321A" << false;
        QTest::newRow("dot is not a separator") << "123.456.32.18" << false;
        // Weighted sum 6 x 9 = 54, and 54 mod 11 = 10, which no single digit can equal. The last
        // digit is 0 so that reducing the 10 to 0 would wrongly accept the number.
        QTest::newRow("remainder ten never valid") << "9000000000" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isValidNIP()
    {
        QFETCH(QString, nip);
        QFETCH(bool, valid);
        QCOMPARE(IsValidNIP(nip), valid);
    }

    void decodeAmpHex_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("code") << "z&B3" << QStringLiteral("z\u00B3");
        QTest::newRow("lower-case hex") << "&e9" << QStringLiteral("\u00E9");
        // The pair becomes one literal ampersand and is used up, so the B3 behind it stays text
        // instead of turning into U+00B3.
        QTest::newRow("doubled ampersand") << "a&&B3" << "a&B3";
        // An ampersand without two hex digits after it is kept as it stands, and so are the
        // characters that follow.
        QTest::newRow("not hex") << "&G1" << "&G1";
        QTest::newRow("one digit at the end") << "x&4" << "x&4";
        QTest::newRow("lone ampersand") << "&" << "&";
        QTest::newRow("plain") << "zł" << "zł";
    }
    void decodeAmpHex()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DecodeAmpHex(in), out);
    }

    void csvQuote_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("lineBreak");
        QTest::addColumn<bool>("quote");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "abc" << "" << "" << true << "abc";
        // An empty separator argument means the semicolon, which is why this field needs quotes.
        QTest::newRow("default separator") << "a;b" << "" << "" << true << "\"a;b\"";
        QTest::newRow("quotes doubled") << "say \"hi\"" << ";" << "" << true << "\"say \"\"hi\"\"\"";
        // CR LF, LF, CR and LF CR each count as one break, and an empty lineBreak argument writes
        // every one of them as CR LF.
        QTest::newRow("every kind of break")
            << "a\r\nb\nc\rd\n\re" << ";" << "" << true << "\"a\r\nb\r\nc\r\nd\r\ne\"";
        // Breaks are paired from the left. Taking the LF CR in the middle as a pair would leave
        // three breaks instead of two.
        QTest::newRow("two breaks stay two") << "a\r\n\r\nb" << ";" << "" << true << "\"a\r\n\r\nb\"";
        // The need for quotes is judged on the input: the break has become a space in the result,
        // yet the field is still quoted.
        QTest::newRow("replacement break still quoted") << "a\nb" << ";" << " " << true << "\"a b\"";
        // Switching quoting off drops the outer quotes only. Inner quotes are still doubled and
        // breaks still replaced.
        QTest::newRow("quoting off") << "a;\"b\"\nc" << ";" << "|" << false << "a;\"\"b\"\"|c";
        QTest::newRow("other separator") << "a;b" << "," << "" << true << "a;b";
        QTest::newRow("other separator inside") << "a,b" << "," << "" << true << "\"a,b\"";
        QTest::newRow("empty") << "" << "" << "" << true << "";
    }
    void csvQuote()
    {
        QFETCH(QString, in);
        QFETCH(QString, separator);
        QFETCH(QString, lineBreak);
        QFETCH(bool, quote);
        QFETCH(QString, out);
        QCOMPARE(CsvQuote(in, separator, lineBreak, quote), out);
    }

    void decodeSlashEscapes_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("slash") << "a//b" << "a/b";
        QTest::newRow("semicolon") << "a/sb" << "a;b";
        QTest::newRow("line break") << "a/nb" << "a\r\nb";
        // Escapes are read once from left to right: the first two slashes give a slash, then /s
        // gives a semicolon.
        QTest::newRow("escaped slash before s") << "///s" << "/;";
        // The second slash is already used up by the first, so the n is plain text. Separate
        // replacements, one per escape, would find /n here and produce a line break.
        QTest::newRow("doubled slash then n") << "//n" << "/n";
        QTest::newRow("unknown kept") << "a/x" << "a/x";
        QTest::newRow("trailing slash") << "a/" << "a/";
    }
    void decodeSlashEscapes()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DecodeSlashEscapes(in), out);
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Slashes, backslashes and bars become dashes, while the other forbidden characters become
        // underscores.
        QTest::newRow("number with slashes") << "Faktura 12/05/2024" << "Faktura 12-05-2024";
        QTest::newRow("backslash and bar") << "a\\b|c" << "a-b-c";
        QTest::newRow("forbidden characters") << "a:b*c?d" << "a_b_c_d";
        // Underscores already in the input shrink along with the ones put in for forbidden
        // characters.
        QTest::newRow("runs shrink") << "a::b__c<>d" << "a_b_c_d";
        QTest::newRow("quotes") << "\"x\"" << "_x_";
        QTest::newRow("control character") << "a\tb" << "a_b";
        QTest::newRow("path climbing stays a name") << "../../etc/passwd" << "..-..-etc-passwd";
        // A name made of two dots would mean the parent folder, so it is replaced as a whole,
        // although dots inside a longer name are kept.
        QTest::newRow("parent folder") << ".." << "_";
        QTest::newRow("Polish letters kept") << "Zamówienie łódź" << "Zamówienie łódź";
    }
    void safeFileName()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(SafeFileName(in), out);
    }

    void colorToHex()
    {
        // Red sits in the lowest byte: 12511194 is 0xBEE7DA, so the bytes are turned round to give
        // da, e7, be.
        QCOMPARE(ColorToHex(12511194), QStringLiteral("#dae7be")); // the heading fill default
        QCOMPARE(ColorToHex(0), QStringLiteral("#000000"));
        QCOMPARE(ColorToHex(0xFF), QStringLiteral("#ff0000"));
        QCOMPARE(ColorToHex(0xFF0000), QStringLiteral("#0000ff"));
        // Bits above the lower 24 are ignored, here the 7F.
        QCOMPARE(ColorToHex(qint64(0x7F00FF00)), QStringLiteral("#00ff00"));
        QCOMPARE(ColorToHex(1, 2, 255), QStringLiteral("#0102ff"));
    }

    void sizeToText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The LL suffix makes the literals match the qint64 column, since a row value of another
        // type is rejected at run time.
        QTest::newRow("zero") << 0LL << "0 B";
        QTest::newRow("below a kilobyte") << 1023LL << "1023 B";
        QTest::newRow("one kilobyte") << 1024LL << "1 KB";
        // Sizes are cut, not rounded: 1048575 / 1024 is 1023.99, shown as 1023 KB.
        QTest::newRow("just below a megabyte") << 1048575LL << "1023 KB";
        QTest::newRow("one megabyte") << 1048576LL << "1 MB";
        QTest::newRow("truncated") << 5LL * 1048576 + 1048575 << "5 MB";
    }
    void sizeToText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SizeToText(bytes), text);
    }

    void hexDump()
    {
        // The length is passed because the array ends in a zero byte, which would otherwise be
        // taken as the terminator and lost.
        QCOMPARE(HexDump(QByteArray("\x0a\xff\x00", 3)), QStringLiteral("0A FF 00"));
        QCOMPARE(HexDump(QByteArray()), QString());
    }

    void foldingLetters()
    {
        QCOMPARE(ToAsciiLetters(QStringLiteral("Zażółć gęślą jaźń")), QStringLiteral("Zazolc gesla jazn"));
        QCOMPARE(ToAsciiLetters(QStringLiteral("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż")), QStringLiteral("ACELNOSZZ acelnoszz"));
        QCOMPARE(AlnumKey(QStringLiteral("PL 123-456 Łódź!")), QStringLiteral("pl123456lodz"));
        // Keys drop blanks and case, so two spellings of one number compare equal.
        QCOMPARE(AlnumKey(QStringLiteral("DE 811 907 980")), AlnumKey(QStringLiteral("de811907980")));
    }

    void shortenText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("out");
        QTest::newRow("short, spaces normalised") << "Ala  ma\tkota" << 20 << "Ala ma kota";
        QTest::newRow("exactly the width") << "abcdefghij" << 10 << "abcdefghij";
        // The first width - 1 = 11 characters are "abcd efgh i", and the cut moves back to the
        // last blank among them.
        QTest::newRow("cut at the last blank") << "abcd efgh ijkl mnop" << 12 << "abcd efgh...";
        // Nine letters are kept and three dots added, so the result can be longer than the width.
        QTest::newRow("no blank") << "abcdefghijklmnop" << 10 << "abcdefghi...";
        // The blank at index 2 lies in the first half and is passed over, as cutting there would
        // leave too little of the text.
        QTest::newRow("blank only in the first half") << "ab cdefghijklmnop" << 10 << "ab cdefgh...";
        QTest::newRow("no width") << "abc" << 0 << "...";
    }
    void shortenText()
    {
        QFETCH(QString, in);
        QFETCH(int, width);
        QFETCH(QString, out);
        QCOMPARE(ShortenText(in, width), out);
    }

    void booleans()
    {
        QVERIFY(StrToBool(QStringLiteral(" Tak ")));
        QVERIFY(StrToBool(QStringLiteral("ON")));
        QVERIFY(!StrToBool(QStringLiteral("fałsz")));
        // Empty text counts as false, whereas an unknown word raises an error that quotes it.
        QVERIFY(!StrToBool(QString()));
        try {
            StrToBool(QStringLiteral("maybe"));
            QFAIL("no error");
        } catch (const KvError& e) {
            QCOMPARE(e.message(), QStringLiteral("StrToBool convert error. Cannot convert string: maybe"));
        }
        const char* expected[4][2] = {{"1", "0"}, {"yes", "no"}, {"true", "false"}, {"on", "off"}};
        for (int style = 0; style < 4; ++style) {
            QCOMPARE(BoolToStr(true, style), QString::fromLatin1(expected[style][0]));
            QCOMPARE(BoolToStr(false, style), QString::fromLatin1(expected[style][1]));
        }
        // An unknown style number falls back to 1 and 0 instead of failing.
        QCOMPARE(BoolToStr(true, 9), QStringLiteral("1"));
        QCOMPARE(BoolToStr(false, BoolStyle::OnOff), QStringLiteral("off"));
    }

    void parseDecimal_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("value"); // empty: an error
        QTest::newRow("full stop") << "1.5" << "1.5000";
        QTest::newRow("comma") << "1,5" << "1.5000";
        // Four places are kept, so 12.34567 rounds up to 12.3457.
        QTest::newRow("padded, rounded to four places") << " 12.34567 " << "12.3457";
        QTest::newRow("negative") << "-0.25" << "-0.2500";
        // Either separator may appear once as the decimal mark. Grouping of thousands is not
        // understood and is an error.
        QTest::newRow("two separators") << "1.234,5" << "";
        QTest::newRow("two full stops") << "1.234.5" << "";
        QTest::newRow("not a number") << "abc" << "";
        QTest::newRow("empty") << "" << "";
    }
    void parseDecimal()
    {
        QFETCH(QString, in);
        QFETCH(QString, value);
        // The row's empty value stands for an expected exception, so an empty input must throw and
        // not yield zero.
        if (value.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(KvError, ParseDecimal(in));
        } else {
            QCOMPARE(ParseDecimal(in).toString(4), value);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
