/*
 * Exercises the sales register from its parameter dialog to the exported PDF. The first tests
 * operate the controls of TfrmRepSprzedaz and compare the TSalesRegisterParams that come out.
 * reportWindow issues invoices into a temporary database, feeds them through TSalesRegister and
 * TSalesReport, and drives the TfrmReport window over the result. A last test covers the page
 * choice of the print dialog. initTestCase has to run first, because it loads the language files
 * and sets the currency locale.
 */
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "app/dialogs/frmreport.h"
#include "app/dialogs/frmrepsprzedaz.h"
#include "app/widgets/messagedlg.h"
#include "app/widgets/pgpreview.h"
#include "document/currencyformat.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "output/salesregister.h"
#include "output/salesreport.h"
#include "masterdata/dictionaries.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "support/apptestenv.h"

// The parameter dialog of the sales register and the report window over a database of its own.
class TestSalesReportWindow : public QObject {
    Q_OBJECT
public:
    explicit TestSalesReportWindow(TAppTestHome& home) : m_home(home) {}

private:
    TAppTestHome& m_home;
    // Holds the database, the settings file and the exported PDF; QTemporaryDir deletes the folder
    // when the test object is destroyed.
    QTemporaryDir dir;

    // Amounts are written as text, so no binary floating-point literal enters the test data.
    static Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }

private slots:
    void initTestCase()
    {
        // The folder must be set before LoadLanguageFiles(), which is given no path.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
        ChangeLocales(QStringLiteral("PLN"));
    }

    void period_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The whole month is expected, not just the days up to today: 10 February 2026 gives 1 to
        // 28 February.
        QTest::newRow("current month") << int(TfrmRepSprzedaz::CurrentMonth) << QDate(2026, 2, 10) << QDate(2026, 2, 1)
                                       << QDate(2026, 2, 28);
        // The month control is left untouched, so this row checks its default, the previous month,
        // across a year boundary.
        QTest::newRow("chosen month in January: last December")
            << int(TfrmRepSprzedaz::ChosenMonth) << QDate(2026, 1, 15) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("current year to today") << int(TfrmRepSprzedaz::CurrentYear) << QDate(2026, 5, 3) << QDate(2026, 1, 1)
                                               << QDate(2026, 5, 3);
        // The range stays open at both ends: ZeroDate() below, and 1000 days past today above, so
        // documents dated ahead still fall inside.
        QTest::newRow("from the beginning") << int(TfrmRepSprzedaz::FromBeginning) << QDate(2026, 5, 3) << ZeroDate()
                                            << QDate(2026, 5, 3).addDays(1000);
    }
    void period()
    {
        QFETCH(int, choice);
        QFETCH(QDate, today);
        TfrmRepSprzedaz d(nullptr, today);
        // The button ids are the values of the period enum, and click() also emits clicked(),
        // which setChecked() would not.
        d.PeriodGroup()->button(choice)->click();
        QCOMPARE(d.Month()->isEnabled(), choice == TfrmRepSprzedaz::ChosenMonth);
        QVERIFY(!d.From()->isEnabled());
        const TSalesRegisterParams p = d.Params(today);
        // QTEST compares with the named column of the current data row.
        QTEST(p.FromDate, "from");
        QTEST(p.ToDate, "to");
        QCOMPARE(p.FromBeginning, choice == TfrmRepSprzedaz::FromBeginning);
    }

    void choices()
    {
        TfrmRepSprzedaz d(nullptr, QDate(2026, 3, 5));
        // Every kind and language chosen at creation: no language condition at all.
        QCOMPARE(d.Params(QDate(2026, 3, 5)).Kinds.size(), SalesRegisterKinds().size());
        QVERIFY(d.Params(QDate(2026, 3, 5)).Languages.isEmpty());
        QVERIFY(!d.CountryKind()->isEnabled());
        d.Country()->setChecked(true);
        QVERIFY(d.CountryKind()->isEnabled());
        // Position 3 in the list has to come out as TKontrCountry::OnlyEU below.
        d.CountryKind()->setCurrentIndex(3);
        d.Unpaid()->setChecked(true);
        // With everything ticked the language list is empty, meaning no condition; unticking one
        // entry turns it into an explicit list of the remaining six, 1 to 6.
        d.Languages()->item(0)->setCheckState(Qt::Unchecked);
        // Only position 3 stays ticked, and the parameters must carry its kind number, 20, not its
        // position.
        for (int i = 0; i < d.Kinds()->count(); ++i)
            d.Kinds()->item(i)->setCheckState(i == 3 ? Qt::Checked : Qt::Unchecked);
        d.KontrahentID = 7;
        const TSalesRegisterParams p = d.Params(QDate(2026, 3, 5));
        QCOMPARE(p.KontrCountry, TKontrCountry::OnlyEU);
        QVERIFY(p.OnlyUnpaid);
        QCOMPARE(p.Languages, (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(p.Kinds, QList<int>{20});
        QCOMPARE(p.KontrahentID, 7);
        // Pictures are written only when KV_SCREENSHOTS names a folder.
        if (!qEnvironmentVariableIsEmpty("KV_SCREENSHOTS")) {
            d.show();
            d.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/repsprzedaz.png"));
        }
    }

    // Thirty invoices in PLN and EUR: the preview pages through them; the PDF export writes
    // the file the save dialog named.
    void reportWindow()
    {
        TDokWindowDb base(dir.filePath(QStringLiteral("db")));
        QVERIFY(base.Connected());
        TSettings program(dir.filePath(QStringLiteral("reg.ini")));
        DefineApplicationDbDefaults(*base.DbMain(), program, 0);
        InstallDictionaryServices(base.Db());
        TNumbering numbering(base.Db());
        auto services = std::make_shared<TDbDokServices>(base.DbMain(), nullptr, &numbering, base.Db());
        // The first callback logs the text it is given and the second answers yes to every
        // question, so issuing runs without a user.
        TIssueUi yes{[](const QString& w) { qWarning("%s", qPrintable(w)); }, [](const QString&) { return true; }};
        // Of the 60 documents, i % 3 == 0 marks 20 as paid in full, leaving 40 unpaid, and i % 4
        // == 1 puts 15 in EUR.
        for (int i = 0; i < 60; ++i) {
            TDokLoader loader(services);
            loader.OpenNew(30);
            TDokSprzedazy& d = *loader.Dok();
            d.SetOdCenBrutto(false);
            d.SetFormaPl(1, QStringLiteral("przelew"));
            // The day runs from 1 to 28 and starts again at i = 28, so every invoice lies within
            // the March period requested below.
            d.SetDataWyst(QDate(2026, 3, 1 + i % 28));
            d.SetZaplaconoCalosc(i % 3 == 0);
            if (i % 4 == 1) {
                d.SetWaluta(QStringLiteral("EUR"));
                d.SetKurs(m("4.3125"));
            }
            d.Sprzedawca().SetName(QStringLiteral("Sklep"));
            d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1, Kraków"));
            d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
            d.Nabywca().SetName(QStringLiteral("Kowalski & Syn \"Łąka\" nr %1").arg(i));
            d.Nabywca().SetAddress(QStringLiteral("Długa %1\n00-950 Warszawa").arg(i));
            d.Nabywca().SetNIP(QStringLiteral("5260250274"));
            d.Nabywca().SetCountryCode(QStringLiteral("PL"));
            d.Nabywca().ID = 0;
            d.Towary().NewTowar(QString(), QStringLiteral("Papier"), QString(), QString(), QStringLiteral("szt."), QString(),
                                QString(), -1, 1 + i, m("12.30"), false, false, 0, m("0.23"), Money(), 0, Money(), QString(),
                                QString(), ZeroDate(), Money(), false);
            // Odd documents get a second line with 0.08 beside the 0.23 of the first, so the
            // register meets more than one VAT rate.
            if (i % 2)
                d.Towary().NewTowar(QString(), QStringLiteral("Chleb"), QString(), QString(), QStringLiteral("szt."), QString(),
                                    QString(), -1, 2, m("4.50"), false, false, 0, m("0.08"), Money(), 0, Money(), QString(),
                                    QString(), ZeroDate(), Money(), false);
            TDokStore store(base.Db(), numbering, *services, 1);
            QCOMPARE(store.Issue(loader, yes), TIssueResult::Issued);
        }
        TSalesRegisterParams p;
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        p.Today = QDate(2026, 4, 2);
        p.OnlyUnpaid = true;
        p.RateColumn = true;
        TSalesRegister reg(base.Db(), services, p);
        TSalesReport report(reg, TLayoutSettings{});
        // A fixed time keeps the report independent of the clock.
        report.Now = QDateTime(QDate(2026, 4, 2), QTime(9, 30));
        report.Prepare();
        // The paging checks below need a second page to move to.
        QVERIFY(report.PagesCount() >= 2);

        TfrmReport::TEnv env;
        const QString pdf = dir.filePath(QStringLiteral("Zestawienie ąę & 100%.pdf"));
        env.SaveFileName = [&](const QString& proposed) {
            // QVERIFY returns without a value on failure, which a lambda returning QString cannot
            // do, so it sits in a void lambda of its own. A failure is recorded and the path is
            // still returned.
            [&] { QVERIFY(proposed.endsWith(QStringLiteral(".pdf"))); }();
            return pdf;
        };
        TfrmReport w(report, env);
        w.resize(900, 1000);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Preview()->Page(), 1);
        QVERIFY(!w.Command(QStringLiteral("actPoprzednia"))->isEnabled());
        QVERIFY(w.Command(QStringLiteral("actNastepna"))->isEnabled());
        QVERIFY(!w.Command(QStringLiteral("actDrukuj"))->isEnabled()); // no printer here
        if (!qEnvironmentVariableIsEmpty("KV_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/raport_1.png"));
        w.Command(QStringLiteral("actNastepna"))->trigger();
        QCOMPARE(w.Preview()->Page(), 2);
        QCOMPARE(w.PageBox()->value(), 2);
        // Now the other direction: the page box moves the preview, and on the last page the next
        // command must be disabled.
        w.PageBox()->setValue(report.PagesCount());
        QCOMPARE(w.Preview()->Page(), report.PagesCount());
        QVERIFY(!w.Command(QStringLiteral("actNastepna"))->isEnabled());
        if (!qEnvironmentVariableIsEmpty("KV_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + QStringLiteral("/raport_last.png"));
        w.Command(QStringLiteral("actZoom100"))->trigger();
        QCOMPARE(w.Preview()->Scale(), 1.0);

        // Messages raised during the export are answered with OK, so none waits for a user; the
        // empty answerer afterwards removes the handler.
        SetMessageAnswerer([](TMessageRequest&) { return int(mrOk); });
        w.ExportPdf();
        SetMessageAnswerer({});
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
    }

    void printDialogPages()
    {
        TfrmReportPrint one(1, {}, false);
        QCOMPARE(one.PageList()->text(), QStringLiteral("1"));
        QVERIFY(!one.PageList()->isEnabled());
        TfrmReportPrint many(4, {}, false);
        QCOMPARE(many.PageList()->text(), QStringLiteral("1-4"));
        // An empty result stands for no page selection, even though the box shows 1-4; once
        // PageSelect is ticked, the text itself is returned.
        QVERIFY(many.Pages().isEmpty());
        many.PageSelect()->setChecked(true);
        QVERIFY(many.PageList()->isEnabled());
        QCOMPARE(many.Pages(), QStringLiteral("1-4"));
    }
};

int main(int argc, char* argv[])
{
    // Declared first and so destroyed last: the test object keeps a reference to it.
    TAppTestHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalVERO 2"));
    TestSalesReportWindow t(home);
    return QTest::qExec(&t, argc, argv);
}
#include "tst_salesreportwindow.moc"
