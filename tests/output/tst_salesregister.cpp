/*
 * Tests the sales register and its printed report against a small database of known documents.
 * Before each test a fresh fixture database is opened and seven documents are issued through the
 * normal issuing code, with their ids kept by role in a shared map. A test then sets the
 * register's parameters, runs it with a row callback, and reads the totals by currency and by rate
 * after the run. The expected amounts are worked out by hand, while the unpaid amounts are partly
 * taken from the document list as a second source. The last tests lay the register out as pages,
 * write a PDF and cancel the layout half way.
 */
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "document/currencyformat.h"
#include "document/dokleaves.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "output/salesregister.h"
#include "output/salesreport.h"
#include "masterdata/dictionaries.h"
#include "storage/documentlist.h"
#include "storage/dokservices.h"
#include "storage/dokstore.h"
#include "storage/numbering.h"
#include "storage/sqlquery.h"
#include "support/storagetest.h"

namespace {

// Builds an amount from decimal text with a dot, so expected values are written as "123.06" and
// not as floating-point literals.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

} // namespace

// Lets Money be a column type of the data table that remainingSplit_data fills and remainingSplit
// fetches.
Q_DECLARE_METATYPE(Money)

class TestSalesRegister : public QObject {
    Q_OBJECT

    std::unique_ptr<TModuleFixture> f;
    std::unique_ptr<TNumbering> numbering;
    std::shared_ptr<TDokServices> services;
    // Answers the questions of the issuing code without a user: messages go to the test log as
    // warnings and confirmations get a yes.
    TIssueUi yes{[](const QString& w) { qWarning("%s", qPrintable(w)); }, [](const QString&) { return true; }};
    QMap<QString, int> ids; // the fixture's documents by their role

    QSqlDatabase& db() { return f->module->MainADConnection().Db(); }

    // Opens a new document of the given type with the data the tests share: net prices, issue date
    // 10 March, sale date 9 March, unpaid, Polish seller and buyer. build() changes only what
    // makes a document different. The returned loader must stay alive while its Dok() is in use,
    // as the correction needs with the first invoice.
    std::unique_ptr<TDokLoader> newDok(int typ, const QString& waluta = QStringLiteral("PLN"))
    {
        auto loader = std::make_unique<TDokLoader>(services);
        loader->OpenNew(typ);
        TDokSprzedazy& d = *loader->Dok();
        d.SetOdCenBrutto(false);
        d.SetDataWyst(QDate(2026, 3, 10));
        d.SetDataSprz(QDate(2026, 3, 9));
        d.SetFormaPl(1, QStringLiteral("przelew"));
        d.SetZaplaconoCalosc(false);
        d.SetWaluta(waluta);
        // A rate is set for a foreign currency only; 4.3125 turns 123.06 EUR into 530.69625,
        // rounded to 530.70 PLN.
        if (waluta != QLatin1String("PLN"))
            d.SetKurs(m("4.3125"));
        d.Sprzedawca().SetName(QStringLiteral("Sklep"));
        d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1, Kraków"));
        d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
        d.Sprzedawca().SetNIP(QStringLiteral("5260001246"));
        // The quotes, ampersand, Polish letters and the SQL wildcards % and _ are there on
        // purpose: rows() checks that the name comes back unchanged.
        d.Nabywca().SetName(QStringLiteral("Kowalski & Syn \"Łąka\" 100%_"));
        d.Nabywca().SetAddress(QStringLiteral("Długa 2\n00-950 Warszawa"));
        d.Nabywca().SetCountryCode(QStringLiteral("PL"));
        d.Nabywca().SetNIP(QStringLiteral("5260250274"));
        d.Nabywca().ID = 0;
        return loader;
    }
    // Adds one line where only name, quantity, unit price and rate matter. The rate is either a
    // fraction such as 0.23 or one of the VatCode values for lines without a percentage.
    static void line(TDokSprzedazy& d, const QString& name, double qty, const char* price, Money rate)
    {
        d.Towary().NewTowar(QString(), name, QString(), QString(), QStringLiteral("szt."), QString(), QString(), -1, qty,
                            m(price), false, false, 0, rate, Money(), 0, Money(), QString(), QString(), ZeroDate(),
                            Money(), false);
    }
    // Issues the document and returns its database id. Any result but Issued becomes a KvError,
    // which init() turns into a test failure, so no test runs on a half-filled database.
    int issue(TDokLoader& loader)
    {
        TDokStore store(db(), *numbering, *services, 1);
        if (store.Issue(loader, yes) != TIssueResult::Issued)
            throw KvError(QStringLiteral("not issued"));
        return loader.Dok()->ID();
    }

    // An unpaid PLN invoice at 23 % and 8 %, an unpaid EUR invoice, a paid margin invoice, a
    // correction of the first, an unpaid bill, an invoice to a German buyer sold in February and
    // a proforma (never listed by default).
    void build()
    {
        // Net 2 x 100.00 at 23 % gives 200/46/246 and 50.00 at 8 % gives 50/4/54, so the invoice
        // totals 300. Two rates on one document are also what makes its rate column read
        // "#Różne#".
        auto a = newDok(30);
        line(*a->Dok(), QStringLiteral("Papier"), 2, "100.00", m("0.23"));
        line(*a->Dok(), QStringLiteral("Chleb"), 1, "50.00", m("0.08"));
        ids[QStringLiteral("pln")] = issue(*a);

        auto eur = newDok(30, QStringLiteral("EUR"));
        line(*eur->Dok(), QStringLiteral("Konsultacja"), 1, "100.05", m("0.23"));
        ids[QStringLiteral("eur")] = issue(*eur);

        // The cast below has no run-time check, so type 32 must open as a TDokFakturaMarza. Being
        // paid, this invoice adds to the turnover but nothing to the unpaid sums.
        auto margin = newDok(32);
        static_cast<TDokFakturaMarza*>(margin->Dok())->SetProceduraMarzy(1);
        margin->Dok()->SetZaplaconoCalosc(true);
        line(*margin->Dok(), QStringLiteral("Rower używany"), 1, "300", VatCode::NoSettlement);
        ids[QStringLiteral("margin")] = issue(*margin);

        // The correction copies the first invoice, so that one has to be issued already and its
        // loader still alive. Lowering the first line from 2 to 1 gives a difference of -100 net,
        // -23 VAT and -123 gross; the 8 % line stays as it was and adds nothing.
        TDokLoader kor(services);
        kor.OpenNew(230);
        kor.Dok()->Assign(a->Dok());
        kor.Dok()->SetDataWyst(QDate(2026, 3, 20));
        kor.Dok()->Towary().Item(0)->SetIlosc(1);
        ids[QStringLiteral("correction")] = issue(kor);

        auto bill = newDok(20);
        line(*bill->Dok(), QStringLiteral("Naprawa"), 1, "120", VatCode::Exempt);
        ids[QStringLiteral("bill")] = issue(*bill);

        // Issued on 2 March but sold on 27 February, so it falls in March by issue date and in
        // February by sale date. The country code is emptied so that the DE prefix of the tax
        // number is what places the buyer in the EU.
        auto de = newDok(30);
        de->Dok()->SetDataWyst(QDate(2026, 3, 2));
        de->Dok()->SetDataSprz(QDate(2026, 2, 27));
        de->Dok()->Nabywca().SetCountryCode(QString());
        de->Dok()->Nabywca().SetNIP(QStringLiteral("DE123456789"));
        de->Dok()->SetZaplaconoCalosc(true);
        line(*de->Dok(), QStringLiteral("Usługa"), 1, "10.00", m("0.23"));
        ids[QStringLiteral("de")] = issue(*de);

        // Left out of a default run, which is why the tests expect six rows from seven documents;
        // the filter test lists it by choosing type 40.
        auto pf = newDok(40);
        line(*pf->Dok(), QStringLiteral("Oferta"), 1, "999", m("0.23"));
        ids[QStringLiteral("proforma")] = issue(*pf);
    }

    // The base parameters: the whole of March by issue date. Today is fixed in April so the
    // results don't depend on the day the tests run.
    TSalesRegisterParams march() const
    {
        TSalesRegisterParams p;
        p.FromDate = QDate(2026, 3, 1);
        p.ToDate = QDate(2026, 3, 31);
        p.Today = QDate(2026, 4, 15);
        return p;
    }

    // Reads the unpaid amounts from the document list, keyed by document id, as a figure to
    // compare the register with. A row without an amount counts as zero.
    QMap<int, Money> leftOf()
    {
        QMap<int, Money> left;
        for (const TDocumentListRow& r : ListDocuments(db()))
            left[r.id] = r.left.value_or(Money());
        return left;
    }

private slots:
    // Runs once before the first test; the language files stay loaded for the rest of them.
    void initTestCase()
    {
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        LoadLanguageFiles();
    }
    // Runs before each test function and each data row, so a test may damage its database without
    // touching the next. The order matters: the database must be started before numbering and
    // services are built on it, and both must exist before build() issues anything.
    void init()
    {
        ChangeLocales(QStringLiteral("PLN"));
        f = std::make_unique<TModuleFixture>();
        f->module->Startup();
        QVERIFY(f->module->MainADConnection().Connected());
        InstallDictionaryServices(db());
        numbering = std::make_unique<TNumbering>(db());
        services = std::make_shared<TDbDokServices>(f->DbMain(), nullptr, numbering.get(), db());
        f->DbMain()->SetStr(QStringLiteral("SprzedKodKraju"), QStringLiteral("PL"));
        // A KvError is caught here so that the failure shows its message and detail; a failed
        // init() also keeps the test itself from running.
        try {
            build();
        } catch (const KvError& e) {
            QFAIL(qPrintable(e.message() + QStringLiteral(" | ") + e.detail()));
        }
    }
    // Goes in the reverse order of init(): the services were given a raw pointer to the numbering,
    // and both were built on the fixture's database.
    void cleanup()
    {
        services.reset();
        numbering.reset();
        f.reset();
    }

    // The sums per currency, per rate and in PLN against the amounts worked out by hand from
    // the lines: A 246/200/46 at 23 % and 54/50/4 at 8 %; EUR 123.06/100.05/23.01 at 4.3125
    // (PLN 530.70/431.47/99.23); margin 300; correction -123/-100/-23; bill 120; the German
    // buyer's 12.30/10/2.30.
    void totals()
    {
        TSalesRegister reg(db(), services, march());
        QStringList numbers;
        // Returning true from the callback keeps the run going. The totals below are read only
        // after the run has finished.
        QVERIFY(reg.Run([&](const TSalesRow& r) {
            numbers << r.Numer;
            return true;
        }));
        QCOMPARE(numbers.size(), 6); // the proforma is not listed
        const QMap<int, Money> left = leftOf();
        // The unpaid sum of the PLN documents alone; the EUR invoice is left out because its
        // amount is in another currency.
        const Money leftPln = left[ids["pln"]] + left[ids["margin"]] + left[ids["correction"]] + left[ids["bill"]] + left[ids["de"]];
        QCOMPARE(left[ids["pln"]], m("300"));
        QCOMPARE(left[ids["margin"]], Money());

        QCOMPARE(reg.Waluty().Count(), 2);
        // The PLN sums come to 609.30 gross, 580 net and 29.30 VAT, the correction being
        // subtracted from the turnover.
        const TObrot& pln = reg.Waluty()[0];
        QCOMPARE(pln.Symbol, QStringLiteral("PLN"));
        QCOMPARE(pln.Brutto, m("300") + m("300") - m("123") + m("120") + m("12.30"));
        QCOMPARE(pln.Netto, m("250") + m("300") - m("100") + m("120") + m("10"));
        QCOMPARE(pln.Podatek, m("50") - m("23") + m("2.30"));
        QCOMPARE(pln.PozDoZapl, leftPln);
        const TObrot& eur = reg.Waluty()[1];
        QCOMPARE(eur.Symbol, QStringLiteral("EUR"));
        QCOMPARE(eur.Brutto, m("123.06"));
        QCOMPARE(eur.Netto, m("100.05"));
        QCOMPARE(eur.Podatek, m("23.01"));
        QCOMPARE(eur.BruttoPLN, m("530.70"));
        QCOMPARE(eur.NettoPLN, m("431.47"));
        QCOMPARE(eur.PodatekPLN, m("99.23"));
        // Nothing was paid on the EUR invoice, so what remains equals its gross value in PLN.
        QCOMPARE(eur.PozDoZaplPLN, m("530.70"));

        // Adds the currencies up in PLN: 609.30 + 530.70 gives 1140.00 gross, and 580 + 431.47
        // gives 1011.47 net.
        const TSalesTotals c = reg.CurrencyTotals();
        QCOMPARE(c.BruttoPLN, pln.Brutto + m("530.70"));
        QCOMPARE(c.NettoPLN, pln.Netto + m("431.47"));
        QCOMPARE(c.PodatekPLN, pln.Podatek + m("99.23"));
        QCOMPARE(c.PozDoZaplPLN, leftPln + m("530.70"));

        // Rates in order of first appearance (issue date, then type): the German buyer's 23 %,
        // the bill's "without VAT" (-3), then the 8 % of the first invoice.
        QCOMPARE(reg.Stawki().Count(), 3);
        // At 23 % the gross is 246 + 530.70 - 123 + 12.30 = 666.00, which equals 541.47 net plus
        // 124.53 VAT.
        const TObrot& r23 = reg.Stawki()[0];
        QCOMPARE(r23.Stawka, m("0.23"));
        QCOMPARE(r23.BruttoPLN, m("246") + m("530.70") - m("123") + m("12.30"));
        QCOMPARE(r23.NettoPLN, m("200") + m("431.47") - m("100") + m("10"));
        QCOMPARE(r23.PodatekPLN, m("46") + m("99.23") - m("23") + m("2.30"));
        // The German buyer's invoice is paid and so is missing here. The correction's remaining
        // amount belongs to this rate in full, because only its 23 % line changed.
        QCOMPARE(r23.PozDoZaplPLN, m("246") + m("530.70") + left[ids["correction"]]);
        const TObrot& r8 = reg.Stawki()[2];
        QCOMPARE(r8.Stawka, m("0.08"));
        QCOMPARE(r8.BruttoPLN, m("54"));
        QCOMPARE(r8.PozDoZaplPLN, m("54"));
        // Holds the margin invoice's 300 and the bill's 120, although the bill's line was entered
        // as VatCode::Exempt. Only the 120 is still unpaid.
        const TObrot& none = reg.Stawki()[1];
        QCOMPARE(none.Stawka, VatCode::NoSettlement);
        QCOMPARE(none.BruttoPLN, m("420"));
        QCOMPARE(none.NettoPLN, m("420"));
        QCOMPARE(none.PodatekPLN, Money());
        QCOMPARE(none.PozDoZaplPLN, m("120"));

        // Both tables close on the same PLN figures.
        const TSalesTotals s = reg.RateTotals();
        // The rates 666 + 54 + 420 give the same 1140.00 as the currencies. A rounding or
        // splitting error in one of the tables would show up here.
        QCOMPARE(s.BruttoPLN, c.BruttoPLN);
        QCOMPARE(s.NettoPLN, c.NettoPLN);
        QCOMPARE(s.PodatekPLN, c.PodatekPLN);
        QCOMPARE(s.PozDoZaplPLN, c.PozDoZaplPLN);
    }

    // Checks the columns of single rows: a document with several rates shows a mark in place of a
    // rate, one with a single rate shows its percentage, and a bill shows dashes with its net
    // equal to the amount due.
    void rows()
    {
        TSalesRegister reg(db(), services, march());
        QMap<int, TSalesRow> byId;
        reg.Run([&](const TSalesRow& r) {
            byId[r.Id] = r;
            return true;
        });
        const TSalesRow a = byId[ids["pln"]];
        QCOMPARE(a.StawkaPod, QStringLiteral("#Różne#"));
        QCOMPARE(a.NazwaNab, QStringLiteral("Kowalski & Syn \"Łąka\" 100%_"));
        const TSalesRow e = byId[ids["eur"]];
        QCOMPARE(e.StawkaPod, QStringLiteral("23%"));
        // Skips the first line of the text and compares the rest, which for a foreign currency is
        // the PLN value in parentheses.
        QCOMPARE(TSalesReport::Amount(e.Brutto, e.Waluta, e.BruttoPLN).section(QLatin1Char('\n'), 1),
                 QStringLiteral("(") + TSalesReport::Pln(m("530.70")) + QStringLiteral(")"));
        const TSalesRow b = byId[ids["bill"]];
        QCOMPARE(b.StawkaPod, QStringLiteral("---"));
        QCOMPARE(b.Netto, m("120"));
        QCOMPARE(b.Podatek, Money());
    }

    // The first column picks a change of parameters in filters(); the second names the expected
    // documents by role. The order of the roles is free, as both lists are sorted before
    // comparing.
    void filters_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("listed");
        // The margin invoice and the German buyer's invoice are marked paid and drop out. The
        // correction stays although its amount is negative.
        QTest::newRow("unpaid only") << "unpaid" << QStringList{"pln", "eur", "correction", "bill"};
        QTest::newRow("by sale date: February") << "february" << QStringList{"de"};
        QTest::newRow("buyer in the EU, NIP prefix") << "eu" << QStringList{"de"};
        QTest::newRow("buyer in Poland") << "poland" << QStringList{"pln", "eur", "margin", "correction", "bill"};
        QTest::newRow("kinds: bills") << "bills" << QStringList{"bill"};
        QTest::newRow("kinds: proforma chosen") << "proforma" << QStringList{"proforma"};
        QTest::newRow("language not used") << "german" << QStringList{};
        QTest::newRow("from the beginning") << "all" << QStringList{"de", "pln", "eur", "margin", "bill", "correction"};
    }
    void filters()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, listed);
        TSalesRegisterParams p = march();
        if (what == QLatin1String("unpaid"))
            p.OnlyUnpaid = true;
        if (what == QLatin1String("february")) {
            p.BySaleDate = true;
            p.FromDate = QDate(2026, 2, 1);
            p.ToDate = QDate(2026, 2, 28);
        }
        if (what == QLatin1String("eu"))
            p.KontrCountry = TKontrCountry::OnlyEU;
        if (what == QLatin1String("poland"))
            p.KontrCountry = TKontrCountry::Poland;
        // Of these two types the fixture holds only 20, hence a single row.
        if (what == QLatin1String("bills"))
            p.Kinds = {20, 220};
        if (what == QLatin1String("proforma"))
            p.Kinds = {40};
        if (what == QLatin1String("german"))
            p.Languages = {1, 2};
        // The start date is left to the register here, and the end moves to the fixed Today, 15
        // April.
        if (what == QLatin1String("all")) {
            p.FromBeginning = true;
            p.ToDate = p.Today;
        }
        // Turns the role-to-id map round, so listed rows can be named by role in the failure
        // message.
        QMap<int, QString> roles;
        for (auto it = ids.begin(); it != ids.end(); ++it)
            roles[it.value()] = it.key();
        QStringList got;
        TSalesRegister reg(db(), services, p);
        reg.Run([&](const TSalesRow& r) {
            got << roles.value(r.Id);
            return true;
        });
        // The start must come from the earliest document, issued on 2 March, and not from the 1
        // March that march() had put in FromDate.
        if (what == QLatin1String("all"))
            QCOMPARE(reg.PeriodFrom(), QDate(2026, 3, 2));
        std::sort(got.begin(), got.end());
        std::sort(listed.begin(), listed.end());
        QCOMPARE(got, listed);
    }

    // A document whose stored file is damaged is listed with the error mark and reported; the
    // register goes on.
    void unreadableDocument()
    {
        // Only the stored file is overwritten; the database row stays, so the document can still
        // be listed.
        ExecBound(db(), QStringLiteral("UPDATE dokument SET fileblob = ? WHERE dok_id = ?"),
                  {QByteArray("broken"), ids["eur"]});
        TSalesRegister reg(db(), services, march());
        QStringList reported;
        // Has to be set before Run(), which calls it for a document it can't read.
        reg.OnReadError = [&](const TSalesRow& r) { reported << r.Numer; };
        int rows = 0;
        bool marked = false;
        reg.Run([&](const TSalesRow& r) {
            ++rows;
            if (r.Id == ids["eur"])
                marked = r.Error;
            return true;
        });
        QVERIFY(marked);
        QCOMPARE(rows, 6);
        QCOMPARE(reported.size(), 1);
        // The EUR entry still appears among the currencies, but the unreadable document adds no
        // amount to it.
        QCOMPARE(reg.Waluty()[1].Symbol, QStringLiteral("EUR"));
        QCOMPARE(reg.Waluty()[1].Brutto, Money());
    }

    // Each row gives an unpaid amount, the gross values by rate and the expected shares. The
    // shares are rounded to 0.01, and what rounding leaves over must land on one of them.
    void remainingSplit_data()
    {
        QTest::addColumn<Money>("remaining");
        QTest::addColumn<QList<Money>>("gross");
        QTest::addColumn<QList<Money>>("shares");
        // 100 x 246 / 300 = 82 and 100 x 54 / 300 = 18, with nothing left over.
        QTest::newRow("by share") << m("100") << QList<Money>{m("246"), m("54")} << QList<Money>{m("82"), m("18")};
        QTest::newRow("remainder on the largest") << m("100") << QList<Money>{m("1"), m("2"), m("1")}
                                                  << QList<Money>{m("25"), m("50"), m("25")};
        // Three times 33.33 makes 99.99, and the missing 0.01 goes to the first of the equal
        // values.
        QTest::newRow("thirds") << m("100") << QList<Money>{m("10"), m("10"), m("10")}
                                << QList<Money>{m("33.34"), m("33.33"), m("33.33")};
        QTest::newRow("grosz remainder") << m("0.05") << QList<Money>{m("3"), m("1"), m("1")}
                                         << QList<Money>{m("0.03"), m("0.01"), m("0.01")};
        QTest::newRow("correction, negative") << m("-10") << QList<Money>{m("-20"), m("-10")}
                                              << QList<Money>{m("-6.67"), m("-3.33")};
        // The gross values cancel out, so no proportion can be computed; the whole amount goes to
        // the first value here.
        QTest::newRow("zero total") << m("5") << QList<Money>{m("10"), m("-10")} << QList<Money>{m("5"), m("0")};
        // 123.45 x 246 / 300 = 101.229 and 123.45 x 54 / 300 = 22.221, rounded to 101.23 and
        // 22.22.
        QTest::newRow("partly paid") << m("123.45") << QList<Money>{m("246"), m("54")}
                                     << QList<Money>{m("101.23"), m("22.22")};
    }
    void remainingSplit()
    {
        QFETCH(Money, remaining);
        QFETCH(QList<Money>, gross);
        QFETCH(QList<Money>, shares);
        const std::vector<Money> got = SplitRemaining(remaining, std::vector<Money>(gross.begin(), gross.end()));
        QCOMPARE(QList<Money>(got.begin(), got.end()), shares);
        // The shares must add up to the exact amount, or the rate table would not close with the
        // currency table.
        Money sum;
        for (Money s : got)
            sum += s;
        QCOMPARE(sum, remaining);
    }

    // The printed register: its pages, and a PDF that a checker accepts.
    void printedReport()
    {
        TSalesRegisterParams p = march();
        p.OnlyUnpaid = true;
        p.RateColumn = true;
        TSalesRegister reg(db(), services, p);
        TSalesReport report(reg, TLayoutSettings{});
        // A fixed time keeps the report independent of the clock.
        report.Now = QDateTime(QDate(2026, 4, 1), QTime(12, 0));
        int progress = 0;
        // Counts the calls and returns true, which lets the layout go on; cancelStopsLayout()
        // tests the other answer.
        report.OnProgress = [&](int, int) { return ++progress > 0; };
        // Lays out the pages, so it comes before the page count, the page contents and the PDF are
        // used.
        report.Prepare();
        QCOMPARE(report.PagesCount(), 1);
        QVERIFY(progress > 0);
        QStringList texts;
        // A page holds views of several kinds; the cast picks the ones with text, and their texts
        // are joined so the checks don't depend on position.
        for (const auto& v : report.Report().Pages[0]->Views)
            if (auto* mv = dynamic_cast<TpgMemoView*>(v.get()))
                texts << mv->text();
        const QString all = texts.join(QLatin1Char('|'));
        QVERIFY(all.contains(QStringLiteral("Za okres od 2026-03-01 do 2026-03-31")));
        QVERIFY(all.contains(QStringLiteral("Według stawek VAT")));
        QVERIFY(all.contains(QStringLiteral("#Różne#")));
        QVERIFY(all.contains(QStringLiteral("Razem w PLN")));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("r.pdf"));
        report.WritePdf(pdf);
        QProcess check;
        // Needs qpdf on the search path; if it can't start, waitForFinished() returns false and
        // the test fails. Exit code 0 means neither errors nor warnings.
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);
    }

    // A progress callback that returns false must end the layout with ETerminate instead of
    // leaving a partial report.
    void cancelStopsLayout()
    {
        TSalesRegister reg(db(), services, march());
        TSalesReport report(reg, TLayoutSettings{});
        report.OnProgress = [](int, int) { return false; };
        QVERIFY_THROWS_EXCEPTION(ETerminate, report.Prepare());
    }
};

QTEST_MAIN(TestSalesRegister)
#include "tst_salesregister.moc"
