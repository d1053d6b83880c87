#include <QTest>

#include "document/kverror.h"
#include "document/xmlparser.h"

class TestXmlParser : public QObject {
    Q_OBJECT
private slots:
    void partsAndWhitespace()
    {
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
                QCOMPARE(p.Attr(QStringLiteral("x")), QStringLiteral("1 & 2"));
                QCOMPARE(p.Attr(QStringLiteral("y")), QStringLiteral("ż"));
                QVERIFY(!p.HasAttr(QStringLiteral("z")));
            }
            if (p.CurPartType() == TXmlParser::ptContent || p.CurPartType() == TXmlParser::ptCData)
                content += p.CurContent();
        }
        QCOMPARE(types.first(), TXmlParser::ptXmlProlog);
        QVERIFY(types.contains(TXmlParser::ptComment));
        QVERIFY(types.contains(TXmlParser::ptDtd));
        QVERIFY(types.contains(TXmlParser::ptEmptyTag));
        QCOMPARE(types.last(), TXmlParser::ptEndTag);
        QVERIFY(content.endsWith(QStringLiteral("  Zażółć <gęślą> ą <raw>")));
    }

    void savedPositionRescans()
    {
        TXmlParser p;
        p.LoadFromBuffer("<r><a>1</a><b>2</b></r>");
        p.Scan();
        const qsizetype pos = p.Position();
        QStringList first, second;
        while (p.Scan())
            if (p.CurPartType() == TXmlParser::ptContent)
                first << p.CurContent();
        p.SetPosition(pos);
        while (p.Scan())
            if (p.CurPartType() == TXmlParser::ptContent)
                second << p.CurContent();
        QCOMPARE(first, second);
        QCOMPARE(first, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }

    // Malformed input raises an error and never loops: every case ends within a bounded number
    // of scans.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("unterminated tag") << QByteArray("<a b=\"1\"");
        QTest::newRow("unterminated attribute") << QByteArray("<a b=\"1>text");
        QTest::newRow("attribute without value") << QByteArray("<a b>");
        QTest::newRow("bad entity") << QByteArray("<a>&nope;</a>");
        QTest::newRow("amp without semicolon") << QByteArray("<a>fish & chips</a>");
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
            for (int i = 0; i < 100 && p.Scan(); ++i) {
            }
        } catch (const KvError&) {
            thrown = true;
        }
        QVERIFY(thrown);
    }

    void errorText()
    {
        TXmlParser p;
        QByteArray tail(150, 'x');
        p.LoadFromBuffer("<a>" + tail);
        p.Scan();
        const KvError e = XmlReadError(p, QStringLiteral("powód"), true);
        QCOMPARE(e.message(), QStringLiteral("Błąd w pliku w pobliżu:\r\n\"(...) ") + QString(100, QLatin1Char('x')) +
                                  QStringLiteral(" (...)\".\r\nTreść błędu: \r\npowód"));
        // Multi-byte characters count as characters, not bytes.
        p.LoadFromBuffer(QString(120, QChar(0x0105)).toUtf8());
        QCOMPARE(p.TextAhead(100), QString(100, QChar(0x0105)));
    }
};

QTEST_APPLESS_MAIN(TestXmlParser)
#include "tst_xmlparser.moc"
