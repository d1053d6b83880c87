/*
 * Runs TXmlParser over small in-memory buffers and checks the parts it reports, its errors and the
 * helpers built on it. A test loads a buffer, calls Scan until it returns false, and reads the
 * current part between calls. CheckNesting and ScanChildElements work from the element the last
 * Scan stopped at, so the opening tag must be scanned before either is called. Each slot has its
 * own parser, so position and nesting state don't carry over.
 */
#include <QTest>

#include "document/kverror.h"
#include "document/xmlparser.h"

class TestXmlParser : public QObject {
    Q_OBJECT
private slots:
    void partsAndWhitespace()
    {
        // The input opens with a UTF-8 byte order mark, which must not show up as a part of its
        // own: the prolog is expected first. The DTD contains a > of its own before the closing
        // ]>.
        const QByteArray xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\r\n"
                               "<!-- komentarz -->\r\n<!DOCTYPE a [\r\n <!ELEMENT a (#PCDATA)>\r\n]>\r\n"
                               "<a x=\"1 &amp; 2\" y='&#x17C;'>  Zażółć &lt;gęślą&gt; &#261; <b/><![CDATA[<raw>]]></a>";
        TXmlParser p;
        p.LoadFromBuffer(xml);
        QList<TXmlParser::PartType> types;
        QString content;
        while (p.Scan()) {
            types << p.CurPartType();
            if (p.IsStartTag(QStringLiteral("a"))) {
                // Attribute values come back decoded, whether in double or single quotes: &amp;
                // gives & and the hexadecimal &#x17C; gives ż.
                QCOMPARE(p.Attr(QStringLiteral("x")), QStringLiteral("1 & 2"));
                QCOMPARE(p.Attr(QStringLiteral("y")), QStringLiteral("ż"));
                QVERIFY(!p.HasAttr(QStringLiteral("z")));
            }
            // Text arrives in pieces because <b/> and the CDATA section split it, so the pieces
            // are joined before comparing.
            if (p.CurPartType() == TXmlParser::ptContent || p.CurPartType() == TXmlParser::ptCData)
                content += p.CurContent();
        }
        QCOMPARE(types.first(), TXmlParser::ptXmlProlog);
        QVERIFY(types.contains(TXmlParser::ptComment));
        QVERIFY(types.contains(TXmlParser::ptDtd));
        QVERIFY(types.contains(TXmlParser::ptEmptyTag));
        QCOMPARE(types.last(), TXmlParser::ptEndTag);
        // Only the ending is compared, which leaves open whether line breaks ahead of <a> are
        // reported as content. Spaces inside <a> must survive, and <raw> stays literal because
        // CDATA isn't parsed.
        QVERIFY(content.endsWith(QStringLiteral("  Zażółć <gęślą> ą <raw>")));
    }

    void savedPositionRescans()
    {
        TXmlParser p;
        p.LoadFromBuffer("<r><a>1</a><b>2</b></r>");
        p.Scan();
        // The position is taken just after <r>, so a rescan from here meets both children again.
        const qsizetype pos = p.Position();
        QStringList first, second;
        while (p.Scan())
            if (p.CurPartType() == TXmlParser::ptContent)
                first << p.CurContent();
        // The first loop ran to the end of the buffer; setting the position must also make Scan
        // usable again after it has returned false.
        p.SetPosition(pos);
        while (p.Scan())
            if (p.CurPartType() == TXmlParser::ptContent)
                second << p.CurContent();
        QCOMPARE(first, second);
        // Without this check two empty lists would also count as equal.
        QCOMPARE(first, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }

    // Malformed input raises an error and never loops: every case ends within a bounded number
    // of scans.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // The explicit QByteArray matches the column type; a bare literal would be stored as a
        // QString and rejected.
        QTest::newRow("unterminated tag") << QByteArray("<a b=\"1\"");
        QTest::newRow("unterminated attribute") << QByteArray("<a b=\"1>text");
        QTest::newRow("attribute without value") << QByteArray("<a b>");
        QTest::newRow("bad entity") << QByteArray("<a>&nope;</a>");
        QTest::newRow("amp without semicolon") << QByteArray("<a>fish & chips</a>");
        // D800 is half of a surrogate pair and no character by itself, so the reference fails
        // although its syntax is correct.
        QTest::newRow("bad char reference") << QByteArray("<a>&#xD800;</a>");
        QTest::newRow("empty tag name") << QByteArray("< >");
        QTest::newRow("unterminated comment") << QByteArray("<!-- abc");
        QTest::newRow("unterminated cdata") << QByteArray("<![CDATA[ abc");
        QTest::newRow("unterminated PI") << QByteArray("<?xml version");
        QTest::newRow("closing tag with attribute") << QByteArray("</a b=\"1\">");
    }
    void malformed()
    {
        QFETCH(QByteArray, xml);
        TXmlParser p;
        p.LoadFromBuffer(xml);
        bool thrown = false;
        try {
            // The cap of 100 turns an endless loop into a failure, and a scan that ends quietly
            // fails too, since thrown stays false.
            for (int i = 0; i < 100 && p.Scan(); ++i) {
            }
        } catch (const KvError&) {
            thrown = true;
        }
        QVERIFY(thrown);
    }

    // Each child as name=text, a null text (no character data) as name=(null).
    void childElements_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("children");
        QTest::newRow("flat children, spacing between them is no data")
            << QByteArray("<L>\r\n  <A>1</A>\r\n  <B> x </B>\r\n</L>") << QStringList{"A=1", "B= x "};
        QTest::newRow("empty and self-closed elements have no text")
            << QByteArray("<L><A></A><B/></L>") << QStringList{"A=(null)", "B=(null)"};
        QTest::newRow("text split by a comment and CDATA reads whole")
            << QByteArray("<L><A>a<!-- c -->b<![CDATA[<c>]]></A></L>") << QStringList{"A=ab<c>"};
        QTest::newRow("a nested element does not lend its text to the outer one")
            << QByteArray("<L><A><I>t</I>\r\n</A></L>") << QStringList{"I=t", "A=(null)"};
        // Either name in the list ends the scan, so </M> stops it although <L> was opened, and B
        // is never reported.
        QTest::newRow("stops at the other closing name")
            << QByteArray("<L><A>1</A></M><B>2</B>") << QStringList{"A=1"};
    }
    void childElements()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, children);
        TXmlParser p;
        p.LoadFromBuffer(xml);
        p.StartScan();
        QVERIFY(p.Scan() && p.IsStartTag(QStringLiteral("L")));
        QStringList seen;
        ScanChildElements(p, {QStringLiteral("L"), QStringLiteral("M")}, [&](const QString& name, const QString& text) {
            // Testing isNull and not isEmpty keeps the two apart: an empty but non-null text would
            // show as "A=" and fail the (null) rows.
            seen << name + QLatin1Char('=') + (text.isNull() ? QStringLiteral("(null)") : text);
        });
        QCOMPARE(seen, children);
    }

    void childElementsCutShort()
    {
        TXmlParser p;
        p.LoadFromBuffer("<L><A>1</A>");
        p.StartScan();
        p.Scan();
        try {
            ScanChildElements(p, {QStringLiteral("L")}, [](const QString&, const QString&) {});
            QFAIL("no error");
        } catch (const KvError& e) {
            // The message names the closing tag that was awaited, here </L>, although </A> was the
            // last one read.
            QCOMPARE(e.message(), QStringLiteral("Nieoczekiwany koniec pliku: brak znacznika </L>."));
        }
    }

    // The closing-tag check of a document element: one pass both reads and checks it.
    void nesting_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("error");     // empty: none
        QTest::addColumn<QString>("errorAt");   // the text ahead where the error is raised
        QTest::newRow("matched") << QByteArray("<R><A><B/>x</A><C>y</C></R>") << true << QString() << QString();
        QTest::newRow("empty root") << QByteArray("<R/>") << true << QString() << QString();
        // Input that just ends raises nothing under the nesting check; only ElementClosed staying
        // false reveals it.
        QTest::newRow("cut short") << QByteArray("<R><A>x</A>") << false << QString() << QString();
        QTest::newRow("cut inside a child") << QByteArray("<R><A>x") << false << QString() << QString();
        QTest::newRow("closing tag of the outer element")
            << QByteArray("<R><A>x</R>") << false << QStringLiteral("Znacznik </R> nie zamyka elementu <A>.")
            << QStringLiteral("</R>");
        // The text ahead starts with the offending tag itself, so the error is raised with the
        // position still before </C>.
        QTest::newRow("closing tag of another element deep down")
            << QByteArray("<R><A><B>x</C></A></R>") << false << QStringLiteral("Znacznik </C> nie zamyka elementu <B>.")
            << QStringLiteral("</C></A></R>");
        QTest::newRow("after the element closes nothing is checked")
            << QByteArray("<R></R></X>") << true << QString() << QString();
    }
    void nesting()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, closed);
        QFETCH(QString, error);
        QFETCH(QString, errorAt);
        TXmlParser p;
        p.LoadFromBuffer(xml);
        QVERIFY(p.Scan());
        // Checking starts at the root already scanned, which for <R/> is complete at this point.
        p.CheckNesting();
        QString raised;
        try {
            while (p.Scan()) {
            }
        } catch (const KvError& e) {
            raised = e.message();
            // Read inside the handler, while the parser still stands where the error arose.
            QCOMPARE(p.TextAhead(), errorAt);
        }
        // Compared for every row, so an error that fails to appear is caught as well as an
        // unexpected one.
        QCOMPARE(raised, error);
        QCOMPARE(p.ElementClosed(), closed);
        // A new scan starts unchecked.
        p.StartScan();
        QVERIFY(!p.ElementClosed());
    }

    void errorText()
    {
        TXmlParser p;
        // 150 characters exceed the 100 quoted in the message, so the quotation must be cut and
        // end in (...).
        QByteArray tail(150, 'x');
        p.LoadFromBuffer("<a>" + tail);
        p.Scan();
        const KvError e = XmlReadError(p, QStringLiteral("powód"), true);
        QCOMPARE(e.message(), QStringLiteral("Błąd w pliku w pobliżu:\r\n\"(...) ") + QString(100, QLatin1Char('x')) +
                                  QStringLiteral(" (...)\".\r\nTreść błędu: \r\npowód"));
        // Multi-byte characters count as characters, not bytes.
        p.LoadFromBuffer(QString(120, QChar(0x0105)).toUtf8());
        // U+0105 takes two bytes in UTF-8, so the buffer holds 240 bytes; cutting at 100 bytes
        // would return only 50 characters.
        QCOMPARE(p.TextAhead(100), QString(100, QChar(0x0105)));
    }
};

// No application object is created, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestXmlParser)
#include "tst_xmlparser.moc"
