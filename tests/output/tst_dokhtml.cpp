/*
 * Renders fixture documents to one HTML string and checks its escaping, line endings, caption
 * order and number of summaries, then checks the bytes of a saved file. The rows of the layout
 * test share one body, which renders first and looks up the expected captions afterwards. Each
 * lookup switches the document's label language for a moment, so a caption comes from the language
 * set chosen just before it.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "document/doclabels.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/podmiot.h"
#include "output/dokhtml.h"
#include "output/layoutsettings.h"
#include "support/layoutsupport.h"

class TestDokHtml : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitLayoutTests(); }

    // Texts typed by users are shown as typed and never become markup.
    void textsEscaped()
    {
        auto l = LoadFixture(QStringLiteral("faktura"));
        l->Dok()->Nabywca().SetName(QStringLiteral("Kowalski & Syn <script>alert(1)</script> \"Ząb\""));
        const QString html = MakeDokHtml(*l->Dok(), 0, TLayoutSettings());
        QVERIFY(!html.contains(QLatin1String("<script>")));
        QVERIFY(html.contains(QStringLiteral("Kowalski &amp; Syn &lt;script&gt;alert(1)&lt;/script&gt; &quot;Ząb&quot;")));
        QVERIFY(html.endsWith(QLatin1String("</div></td></tr></table></body></html>\r\n")));
        // Matches a line feed whose preceding character is not a carriage return, so a single bare
        // \n inside the page fails the test.
        QVERIFY(!html.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        // The call above passed 0, yet the document still has print mode 2: rendering must leave
        // no trace in it.
        QCOMPARE(l->Dok()->PrintMode, 2);
    }

    void layout_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("translationLayout");
        QTest::addColumn<QStringList>("inOrder");
        QTest::addColumn<int>("summaries");
        QTest::newRow("PLN invoice") << QStringLiteral("faktura") << 0
                                     << QStringList{"FV/154/12/2026", "TabelaTowarow", "WedlugStawki", "DoZaplaty", "FormaPl"} << 1;
        QTest::newRow("bilingual, foreign copy first")
            << QStringLiteral("faktura_eur_de") << 1 << QStringList{"Warenliste", "Tlumaczenie", "TabelaTowarow"} << 2;
        QTest::newRow("correction: before, then after with its summary")
            << QStringLiteral("korekta") << 0 << QStringList{"Bylo", "PowinnoByc", "WedlugStawki", "DoZaplaty"} << 1;
        QTest::newRow("bill has no summary") << QStringLiteral("rachunek") << 0 << QStringList{"TabelaTowarow", "DoZaplaty"} << 0;
    }
    void layout()
    {
        QFETCH(QString, sample);
        QFETCH(int, translationLayout);
        QFETCH(QStringList, inOrder);
        QFETCH(int, summaries);
        auto l = LoadFixture(sample);
        TLayoutSettings s;
        s.TranslationLayout = translationLayout;
        const QString html = MakeDokHtml(*l->Dok(), 3, s);
        // Captions are the labels of the document's language set; keys stand for them here.
        qsizetype at = 0;
        for (const QString& key : inOrder) {
            QString text = key;
            if (key == QLatin1String("Warenliste")) {
                // -1 selects the document's own language, here German, so the Polish key yields
                // the German caption.
                l->Dok()->ChangeJezykTemp(-1);
                text = DokLabel(QStringLiteral("TabelaTowarow"));
            } else if (!key.contains(QLatin1Char('/'))) {
                // Only label keys are translated; a key with a slash, such as FV/154/12/2026, is
                // searched for as it stands. The Polish set is loaded for one lookup and then
                // dropped again.
                l->Dok()->ChangeJezykTemp(0);
                text = DokLabel(key).toHtmlEscaped();
                l->Dok()->ChangeJezykTemp(-1);
            }
            const qsizetype i = html.indexOf(text, at);
            QVERIFY2(i >= 0, qPrintable(key + QStringLiteral(" missing after ") + QString::number(at)));
            // The next search starts one character after this match, so a caption found at 500 can
            // be followed by one at 501 but never by itself.
            at = i + 1;
        }
        QCOMPARE(int(html.count(QStringLiteral("<th colspan=2>"))) > 0, sample != QLatin1String("rachunek"));
        QCOMPARE(int(html.count(QStringLiteral("<div align=right style=\"margin-top: 6\">"))), summaries);
        QCOMPARE(int(html.count(QStringLiteral("<title>"))), 1);
    }

    void savedAsUtf8()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.html"));
        // With true as the last argument the file starts with the three UTF-8 byte order mark
        // bytes.
        SaveHtmlFile(path, QStringLiteral("zażółć"), true);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("zażółć").toUtf8());
    }
};

QTEST_MAIN(TestDokHtml)
#include "tst_dokhtml.moc"
