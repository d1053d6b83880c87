/*
 * Feeds short help texts to ParseHelpText() and ManPageText() and compares the results with
 * literal strings. Each test runs once per row of its _data() partner, so a new case is a new row.
 * Parsed blocks are flattened into one string and compared whole, while a man page row names one
 * line that must occur in the page.
 */
#include <QtTest>

#include "document/cmdlinehelp.h"

// The help text is the one source of --help, the manual pages and the completion: its blocks must
// be read as written, and the page must show them without troff taking text for requests.
class TestCmdLineHelp : public QObject {
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void manPage_data();
    void manPage();
};


void TestCmdLineHelp::blocks_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("expected"); // kind:term:text per block, "/" between blocks
    // After a trailing bar the next line joins without a space, giving a|b|c|d.
    QTest::newRow("synopsis continued, a value list broken after its bar")
        << "x list DB [--sort a|b|\n    c|d] [--desc]\n  Lists.\n"
        << "S:x list DB [--sort a|b|c|d] [--desc]:/T::Lists.";
    QTest::newRow("option items, the second continued")
        << "x run FILE\n  --png DIR  folder.\n  --mode a|b  first line\n      second line.\n"
        << "S:x run FILE:/O:--png DIR:folder./O:--mode a|b:first line second line.";
    QTest::newRow("paragraphs split by an empty line")
        << "  One\n  more.\n\n  Two.\n" << "T::One more./T::Two.";
    // Two spaces end the term; single spaces stay inside the text.
    QTest::newRow("placeholder, path and exit status items")
        << "  FILE  a document.\n  /usr/share/x/  data.\n  2  wrong usage.\n  /Open:FILE  opens.\n"
        << "O:FILE:a document./O:/usr/share/x/:data./O:2:wrong usage./O:/Open:FILE:opens.";
    // Two spaces of indent start a new block, where the four in the first row continue the
    // synopsis.
    QTest::newRow("two-space continuation of a synopsis is running text")
        << "x a B\n  [--c D]\n" << "S:x a B:/T::[--c D]";
}

void TestCmdLineHelp::blocks()
{
    QFETCH(QString, help);
    QFETCH(QString, expected);
    QStringList got;
    for (const THelpBlock& b : ParseHelpText(help)) {
        const char* kind = b.kind == THelpBlock::Synopsis ? "S" : b.kind == THelpBlock::Option ? "O" : "T";
        // The three-string arg() fills its markers in one pass, so a %1 inside a term would stay
        // as it is.
        got << QStringLiteral("%1:%2:%3").arg(QLatin1String(kind), b.term, b.text);
    }
    QCOMPARE(got.join(QLatin1Char('/')), expected);
}

void TestCmdLineHelp::manPage_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("expected"); // a line of the page
    // C++ doubles each backslash: the page itself holds \-\-mode.
    QTest::newRow("synopsis: command bold, placeholders italic, options bold")
        << "tool pdf FILE OUT.pdf [--mode a|b]\n"
        << "\\fBtool pdf\\fR \\fIFILE\\fR \\fIOUT.pdf\\fR [\\fB\\-\\-mode\\fR a|b]";
    QTest::newRow("option term and description")
        << "  --dpi N  resolution.\n" << "\\fB\\-\\-dpi\\fR \\fIN\\fR";
    // troff reads a leading dot as a request; the zero-width \& keeps it from being first.
    QTest::newRow("text starting with a dot is no request") << "  .kv2 files.\n" << "\\&.kv2 files.";
    QTest::newRow("backslash and minus escaped") << "  a\\b -x.\n" << "a\\eb \\-x.";
    // Bold passes straight to italic after the colon, and one \fR ends both.
    QTest::newRow("command parameter") << "  /Print:FILE  prints.\n" << "\\fB/Print:\\fIFILE\\fR";
}

void TestCmdLineHelp::manPage()
{
    QFETCH(QString, help);
    QFETCH(QString, expected);
    TManPage page{QStringLiteral("tool"), QStringLiteral("does things"), QStringLiteral("Tool 1.0"),
                  {{QStringLiteral("SEE ALSO"), help}}};
    // The date is passed in, so the expected title line does not change with the day of the run.
    const QString text = ManPageText(page, QDate(2027, 1, 4));
    // Splitting first makes the match cover a whole line, not a part of one.
    QVERIFY2(text.split(QLatin1Char('\n')).contains(expected), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral(".TH \"TOOL\" 1 \"2027\\-01\\-04\" \"Tool 1.0\"")));
    QVERIFY(text.contains(QStringLiteral(".SH NAME\ntool \\- does things\n.SH \"SEE ALSO\"\n")));
}

QTEST_APPLESS_MAIN(TestCmdLineHelp)
#include "tst_cmdlinehelp.moc"
