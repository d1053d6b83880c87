/*
 * Checks the HTML that MakeDokHtml builds from a loaded document and the bytes SaveHtmlFile
 * writes. The document tests load a fixture for each data row, change it or the layout settings,
 * build the text and then search it by position: what stands earlier in the text stands higher or
 * further left on the page. DokLabel answers from the label set in force at the moment, so
 * ChangeJezykTemp has to be called before an expected caption is looked up.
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
        // The name holds the four characters HTML gives a meaning to, and a Polish letter that has
        // to come through as itself and not as an entity.
        l->Dok()->Nabywca().SetName(QStringLiteral("Kowalski & Syn <script>alert(1)</script> \"Ząb\""));
        const QString html = MakeDokHtml(*l->Dok(), TPrintMode::Original, TLayoutSettings());
        QVERIFY(!html.contains(QLatin1String("<script>")));
        QVERIFY(html.contains(QStringLiteral("Kowalski &amp; Syn &lt;script&gt;alert(1)&lt;/script&gt; &quot;Ząb&quot;")));
        QVERIFY(html.endsWith(QLatin1String("</div></td></tr></table></body></html>\r\n")));
        // The pattern finds a line feed preceded by anything but a carriage return, so a single
        // bare LF anywhere after the first character fails the test.
        QVERIFY(!html.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        // The mode was given for one call. The document's own PrintMode has to read
        // OriginalAndCopy afterwards, or the preview would show the mark of the last export.
        QCOMPARE(l->Dok()->PrintMode, TPrintMode::OriginalAndCopy);
    }

    void layout_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("translationLayout");
        // An entry with a slash is searched for literally, "Warenliste" stands for the table
        // caption in the document's foreign language, and the rest are label keys looked up in
        // Polish.
        QTest::addColumn<QStringList>("inOrder");
        QTest::addColumn<int>("summaries");
        QTest::newRow("PLN invoice") << QStringLiteral("faktura") << 0
                                     << QStringList{"FV/154/12/2026", "TabelaTowarow", "WedlugStawki", "DoZaplaty", "FormaPl"} << 1;
        QTest::newRow("bilingual, foreign copy first")
            << QStringLiteral("faktura_eur_de") << 1 << QStringList{"Warenliste", "Tlumaczenie", "TabelaTowarow"} << 2;
        QTest::newRow("correction: before, then after with its summary")
            << QStringLiteral("korekta") << 0 << QStringList{"Bylo", "PowinnoByc", "WedlugStawki", "DoZwrotu"} << 1;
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
        const QString html = MakeDokHtml(*l->Dok(), TPrintMode::Unmarked, s);
        // Captions are the labels of the document's language set; keys stand for them here.
        qsizetype at = 0;
        // The search goes on one character after the start of the last hit: a key found at 100
        // makes the next search begin at 101. That turns a row into a check of order as well as
        // presence.
        for (const QString& key : inOrder) {
            QString text = key;
            if (key == QLatin1String("Warenliste")) {
                l->Dok()->ChangeJezykTemp(-1);
                text = DokLabel(QStringLiteral("TabelaTowarow"));
            } else if (!key.contains(QLatin1Char('/'))) {
                // Index 0 selects the Polish labels and -1 goes back to the document's own set, so
                // no key depends on the language left by the one before it.
                l->Dok()->ChangeJezykTemp(0);
                text = DokLabel(key).toHtmlEscaped();
                l->Dok()->ChangeJezykTemp(-1);
            }
            const qsizetype i = html.indexOf(text, at);
            QVERIFY2(i >= 0, qPrintable(key + QStringLiteral(" missing after ") + QString::number(at)));
            at = i + 1;
        }
        QCOMPARE(int(html.count(QStringLiteral("<th colspan=2>"))) > 0, sample != QLatin1String("rachunek"));
        // Summaries are counted by their exact opening tag. A change to that style in the
        // generator has to be repeated here, or the count drops to 0.
        QCOMPARE(int(html.count(QStringLiteral("<div align=right style=\"margin-top: 6\">"))), summaries);
        QCOMPARE(int(html.count(QStringLiteral("<title>"))), 1);
    }

    // Each party's data stands under its own caption, on either side the settings put the seller.
    void partiesUnderTheirCaptions_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<bool>("sellerOnRight");
        QTest::addColumn<QString>("sellerCaption");
        QTest::addColumn<QString>("buyerCaption");
        QTest::newRow("invoice, seller on the left") << QStringLiteral("faktura") << false << "Sprzedawca" << "Nabywca";
        QTest::newRow("invoice, seller on the right") << QStringLiteral("faktura") << true << "Sprzedawca" << "Nabywca";
        QTest::newRow("accounting note") << QStringLiteral("nota") << false << "Nadawca" << "Adresat";
    }
    void partiesUnderTheirCaptions()
    {
        QFETCH(QString, sample);
        QFETCH(bool, sellerOnRight);
        QFETCH(QString, sellerCaption);
        QFETCH(QString, buyerCaption);
        auto l = LoadFixture(sample);
        TLayoutSettings s;
        s.SellerOnRight = sellerOnRight;
        const QString html = MakeDokHtml(*l->Dok(), TPrintMode::Original, s);
        // The labels are switched only after the HTML is built, so this cannot influence the text
        // under test.
        l->Dok()->ChangeJezykTemp(0);
        const qsizetype sellerCap = html.indexOf(QStringLiteral("<u>") + DokLabel(sellerCaption) + QLatin1Char(':'));
        const qsizetype buyerCap = html.indexOf(QStringLiteral("<u>") + DokLabel(buyerCaption) + QLatin1Char(':'));
        const qsizetype seller = html.indexOf(l->Dok()->Sprzedawca().Name().toHtmlEscaped());
        const qsizetype buyer = html.indexOf(l->Dok()->Nabywca().Name().toHtmlEscaped());
        // Missing texts have to be ruled out first: indexOf gives -1 for them, and -1 is less than
        // any real position, so the order checks below could pass by accident.
        QVERIFY(sellerCap >= 0 && buyerCap >= 0 && seller >= 0 && buyer >= 0);
        QCOMPARE(sellerCap < buyerCap, !sellerOnRight);
        QCOMPARE(seller < buyer, !sellerOnRight);
    }

    // A correction lowering the amount is a refund in every language: its caption says so and
    // neither the amount nor its words carry a minus.
    void refund_data()
    {
        QTest::addColumn<int>("jezyk");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Polish") << 0 << "Do zwrotu:";
        QTest::newRow("German and Polish") << 1 << "Zu erstatten:";
        QTest::newRow("English and Polish") << 3 << "To be refunded:";
        QTest::newRow("French and Polish") << 5 << QStringLiteral("À rembourser:");
    }
    void refund()
    {
        QFETCH(int, jezyk);
        QFETCH(QString, caption);
        auto l = LoadFixture(QStringLiteral("korekta"));
        TDokSprzedazy& d = *l->Dok();
        d.SetJezyk(jezyk);
        // The preconditions of the test: with an amount that is not negative the checks for a
        // missing minus would prove nothing.
        QVERIFY(d.DoZaplaty() < Money());
        QVERIFY(d.DoZwrotu());
        const QString html = MakeDokHtml(d, TPrintMode::Original, TLayoutSettings());
        QVERIFY2(html.contains(caption.toHtmlEscaped()), qPrintable(caption));
        // Languages 1, 3 and 5 print a Polish copy beside the foreign one, so the Polish refund
        // caption is expected in all four rows.
        QVERIFY(html.contains(QStringLiteral("Do zwrotu:")));
        QVERIFY(!html.contains(QStringLiteral("Do zapłaty:")));
        for (const char* name : {"DoZaplaty", "Slownie1", "Slownie2"}) {
            const QString value = d.GetValue(QString::fromLatin1(name));
            const QString t = value.trimmed();
            // A minus may appear as a hyphen, as the sign U+2212 or as a word. Inside the amount
            // in words a hyphen is allowed, since number words such as "vingt-deux" contain one;
            // in the figure itself it is refused at any place.
            QVERIFY2(!t.isEmpty() && !t.startsWith(QLatin1Char('-')) && !t.contains(QChar(0x2212)) &&
                         !t.contains(QLatin1String("minus")) && !t.contains(QLatin1String("moins")) &&
                         (qstrcmp(name, "DoZaplaty") != 0 || !t.contains(QLatin1Char('-'))),
                     qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + value));
        }
    }

    void savedAsUtf8()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.html"));
        SaveHtmlFile(path, QStringLiteral("zażółć"), true);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The expected file is the three bytes of the UTF-8 byte order mark followed by the text.
        // Reading it straight after the call also shows that the data has reached the disk by
        // then.
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("zażółć").toUtf8());
    }
};

QTEST_MAIN(TestDokHtml)
#include "tst_dokhtml.moc"
