/*
 * Lays out stored sample documents with TDokReport, renders them to PNG and checks the number of
 * pages, the page size and chosen texts. Each data row picks a fixture, a design index, pictures
 * on or off and the texts to find; the test turns the first three into settings that must be in
 * place before ReMakeReport. Texts are looked up in the laid-out report, so for these rows the
 * PNGs are measured but not read. A second test goes through a saved file and does count dark
 * pixels.
 */
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "output/dokform.h"
#include "support/layoutsupport.h"

// Every family of document rendered to PNG pages at 150 dpi (for people to look at) and
// checked for its key texts through the laid-out text boxes.
class TestMakeRepRender : public QObject {
    Q_OBJECT

    QString outDir() const
    {
        // An unset variable and one set to nothing both come back empty, so either leads to
        // layout-png under the current directory.
        const QByteArray env = qgetenv("KV_LAYOUT_PNG_DIR");
        return env.isEmpty() ? QDir::current().filePath(QStringLiteral("layout-png")) : QString::fromLocal8Bit(env);
    }

private slots:
    void initTestCase()
    {
        InitLayoutTests();
        // Only the presence of the variable counts, so a value of 0 rewrites the fixtures too. It
        // happens here, before a row loads one.
        if (qEnvironmentVariableIsSet("KV_WRITE_LAYOUT_FIXTURES"))
            WriteFixtures(QStringLiteral(KV_TEST_DATA "/layout"));
    }

    void renderFamily_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("design");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("VAT invoice") << QStringLiteral("faktura") << 0 << false
                                     << QStringList{QStringLiteral("Faktura FV/154/12/2026"), QStringLiteral("Do zapłaty:  14 786,49 zł")};
        QTest::newRow("VAT invoice, design 2") << QStringLiteral("faktura") << 1 << false
                                               << QStringList{QStringLiteral("Faktura FV/154/12/2026")};
        QTest::newRow("bilingual EUR invoice") << QStringLiteral("faktura_eur_de") << 0 << false
                                               << QStringList{QStringLiteral("Tłumaczenie")};
        QTest::newRow("correction, two summaries") << QStringLiteral("korekta") << 0 << false
                                                   << QStringList{QStringLiteral("Różnica")};
        QTest::newRow("accounting note") << QStringLiteral("nota") << 0 << false << QStringList{QStringLiteral("58,20 zł")};
        QTest::newRow("VAT invoice with logo and signature") << QStringLiteral("faktura") << 0 << true
                                                             << QStringList{QStringLiteral("Jan Kowalski")};
        QTest::newRow("design 2 with logo and signature") << QStringLiteral("faktura") << 1 << true
                                                          << QStringList{QStringLiteral("Jan Kowalski")};
        QTest::newRow("bilingual EUR invoice, design 2") << QStringLiteral("faktura_eur_de") << 1 << false
                                                         << QStringList{QStringLiteral("Tłumaczenie")};
        QTest::newRow("correction, design 2") << QStringLiteral("korekta") << 1 << false
                                              << QStringList{QStringLiteral("Różnica")};
        // With an empty text list the row still checks the page count and the page size.
        QTest::newRow("long invoice") << QStringLiteral("faktura_dluga") << 0 << false << QStringList{};
        QTest::newRow("bill") << QStringLiteral("rachunek") << 0 << false << QStringList{};
        QTest::newRow("receipt") << QStringLiteral("paragon") << 0 << false << QStringList{};
    }

    void renderFamily()
    {
        QFETCH(QString, name);
        QFETCH(int, design);
        QFETCH(bool, pictures);
        QFETCH(QStringList, texts);
        TLayoutSettings s;
        s.DocTemplate = design;
        if (pictures) {
            s.LogoFileName = QStringLiteral(KV_TEST_DATA "/layout/logo.png");
            s.SignFileName = QStringLiteral(KV_TEST_DATA "/layout/podpis.png");
            s.LogoWidth = 40;
            s.PageNumbering = 1;
        }
        // The suffixes keep rows that share a fixture from overwriting each other's pages: faktura
        // in design 1 with pictures becomes faktura-wzor2-grafika.
        const QString base = name + (design ? QStringLiteral("-wzor2") : QString()) +
                             (pictures ? QStringLiteral("-grafika") : QString());
        auto l = LoadFixture(name);
        // The pictures rows also show the original/copy mark.
        l->Dok()->Stngs().SetBool(QStringLiteral("DokOrigCopyOff2013"), !pictures);
        TDokReport rep(l->Dok());
        rep.Settings = s;
        rep.ReMakeReport();
        const QStringList pngs = RenderToPng(rep, outDir(), base);
        QCOMPARE(pngs.size(), rep.PagesCount());
        // Only the first page is measured: 210 mm / 25.4 × 150 is 1240.2 dots and 297 mm gives
        // 1753.9.
        const QImage page = QImage(pngs.first());
        QCOMPARE(page.size(), QSize(1240, 1754)); // A4 at 150 dpi
        // The line feed between entries keeps the end of one text and the start of the next from
        // forming a false match.
        const QString all = AllTexts(rep.Report()).join(QLatin1Char('\n'));
        for (const QString& t : texts)
            QVERIFY2(all.contains(t), qPrintable(t + QStringLiteral(" not in:\n") + all));
    }

    // A document file on disk (.kv2) rendered the way people and the command line do it.
    void renderDocumentFile()
    {
        QTemporaryDir dir;
        auto l = LoadFixture(QStringLiteral("nota"));
        const QString file = dir.filePath(QStringLiteral("nota.kv2"));
        QVERIFY(l->SaveToFile(file, true));
        const QStringList pngs = RenderFileToPng(file, TLayoutSettings(), dir.path(), QStringLiteral("nota"), 100);
        QCOMPARE(pngs.size(), 1);
        const QImage img(pngs.first());
        // A4 again, at the 100 dpi passed above: 826.8 × 1169.3 dots, rounded.
        QCOMPARE(img.size(), QSize(827, 1169));
        int ink = 0;
        // Every second dot both ways is enough to tell a printed page from a blank one: 414 × 585
        // samples, of which more than 1000 must be dark.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                ink += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY(ink > 1000);
    }
};

QTEST_MAIN(TestMakeRepRender)
#include "tst_makerep_render.moc"
