#include <QDir>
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
        const QByteArray env = qgetenv("KV_LAYOUT_PNG_DIR");
        return env.isEmpty() ? QDir::current().filePath(QStringLiteral("layout-png")) : QString::fromLocal8Bit(env);
    }

private slots:
    void initTestCase()
    {
        InitLayoutTests();
        if (qEnvironmentVariableIsSet("KV_WRITE_LAYOUT_FIXTURES"))
            WriteFixtures(QStringLiteral(KV_TEST_DATA "/layout"));
    }

    void renderFamily_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("design");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("VAT invoice") << QStringLiteral("faktura") << 0
                                     << QStringList{QStringLiteral("Faktura FV/154/12/2026"), QStringLiteral("Do zapłaty:  14 786,49 zł")};
        QTest::newRow("VAT invoice, design 2") << QStringLiteral("faktura") << 1
                                               << QStringList{QStringLiteral("Faktura FV/154/12/2026")};
        QTest::newRow("bilingual EUR invoice") << QStringLiteral("faktura_eur_de") << 0
                                               << QStringList{QStringLiteral("Tłumaczenie")};
        QTest::newRow("correction, two summaries") << QStringLiteral("korekta") << 0
                                                   << QStringList{QStringLiteral("Różnica")};
        QTest::newRow("accounting note") << QStringLiteral("nota") << 0 << QStringList{QStringLiteral("58,20 zł")};
        QTest::newRow("long invoice") << QStringLiteral("faktura_dluga") << 0 << QStringList{};
        QTest::newRow("bill") << QStringLiteral("rachunek") << 0 << QStringList{};
        QTest::newRow("receipt") << QStringLiteral("paragon") << 0 << QStringList{};
    }

    void renderFamily()
    {
        QFETCH(QString, name);
        QFETCH(int, design);
        QFETCH(QStringList, texts);
        TLayoutSettings s;
        s.DocTemplate = design;
        const QStringList pngs =
            RenderFileToPng(FixturePath(name), s, outDir(), name + (design ? QStringLiteral("-wzor2") : QString()));
        QVERIFY(!pngs.isEmpty());
        auto l = LoadFixture(name);
        TDokReport rep(l->Dok());
        rep.Settings = s;
        rep.ReMakeReport();
        const QString all = AllTexts(rep.Report()).join(QLatin1Char('\n'));
        for (const QString& t : texts)
            QVERIFY2(all.contains(t), qPrintable(t + QStringLiteral(" not in:\n") + all));
    }
};

QTEST_MAIN(TestMakeRepRender)
#include "tst_makerep_render.moc"
