#include <QTest>

#include "document/currencyformat.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/modelsettings.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// Literals use a dot as decimal separator whatever currency format is in force, so expected
// amounts do not shift when a test calls ChangeLocales. Keep the strings ASCII, because they are
// read as Latin-1.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// Expected labels come from the loaded language tables rather than from literals, so a changed
// translation does not break a test. It works only after initTestCase has loaded the files.
QString L(const char* key, int index = 0)
{
    return LangTables().table(index).value(QLatin1String(key));
}

// Appends one goods line and hands back the document's own line, so a test can go on changing it
// and see the effect in the document's values. The rate is a fraction, "0.23" for 23%, while
// negative numbers are codes: "-1" prints as ZW and "-4" switches reverse charge on. The remaining
// arguments are neutral fillers.
TTowar* add(TDokSprzedazy& d, const char* cena, double ilosc, const char* stawka, bool service = false)
{
    return d.Towary().NewTowar(QStringLiteral("S"), QStringLiteral("Towar"), QString(), QString(),
                               QStringLiteral("szt."), QString(), QString(), -1, ilosc, m(cena), false, service, 0,
                               m(stawka), Money(), 0, Money(), QString(), QString(), ZeroDate(), Money(), false);
}

} // namespace

class TestDokSprzedazy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // KV_SOURCE_DIR has to be a string literal supplied by the build, since it is joined to
        // the path at compile time. Loading reports its problems as a return value, and an empty
        // one means success.
        SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
        QVERIFY(LoadLanguageFiles().isEmpty());
        // Probes one known key, because a table without texts would otherwise show up only as
        // puzzling mismatches in later tests.
        QVERIFY(!L("Razem").isEmpty());
    }
    // Runs before each test function and before each data row. Without it the euro format left by
    // plnTwins, or the signature file set in signaturesAndParties, would leak into whatever runs
    // next.
    void init()
    {
        ChangeLocales(QStringLiteral("PLN"));
        SetModelSettings(TModelSettings());
    }

    void newDocumentDefaults()
    {
        TDokSprzedazy d;
        QCOMPARE(d.Numer(), QStringLiteral("1"));
        QCOMPARE(d.Wersja(), quint16(2009));
        QCOMPARE(d.Waluta(), QStringLiteral("PLN"));
        QCOMPARE(d.Kurs(), Money());
        QCOMPARE(d.PrintMode, TPrintMode::OriginalAndCopy);
        QCOMPARE(d.ID(), -1);
        QCOMPARE(d.Nabywca().ID, -1);
        QCOMPARE(d.GrupID(), -1);
        QCOMPARE(d.VatInfo(), QStringLiteral("#old#"));
        QCOMPARE(d.DataWyst(), QDate::currentDate());
        QCOMPARE(d.TerminPl(), d.DataWyst());
        QCOMPARE(d.GUID().size(), 38);
        QVERIFY(d.GUID().startsWith(QLatin1Char('{')) && d.GUID() == d.GUID().toUpper());
        QCOMPARE(d.GetValue(QStringLiteral("oryg_kopia")), L("Oryginal") + QStringLiteral(" / ") + L("Kopia"));
        QCOMPARE(d.Tytul(), L("Dokument"));
        QCOMPARE(d.Stngs().Count(), 20);
        QVERIFY(!d.Modified());
    }

    void stateFlags()
    {
        TDokSprzedazy d;
        int changes = 0;
        d.OnChange = [&](TDokument&) { ++changes; };
        // Reading NeedRefresh also clears it, so this call throws away whatever the new document
        // starts with. The check after SetWaluta then shows that assigning the value already held
        // raises neither flag.
        d.NeedRefresh();
        d.SetWaluta(QStringLiteral("PLN"));
        QVERIFY(!d.Modified());
        QVERIFY(!d.NeedRefresh());
        d.Nabywca().SetName(QStringLiteral("Klient"));
        QVERIFY(d.Modified());
        // The first read reports the change of the buyer's name and the second finds the flag
        // already cleared. The single OnChange call shows that a party passes its changes up to
        // the document.
        QVERIFY(d.NeedRefresh());
        QVERIFY(!d.NeedRefresh());
        QCOMPARE(changes, 1);

        // SetID works while the ID is still -1. Giving a different one later throws and keeps the
        // 5; SetIDHard is the way to replace it.
        d.SetID(5);
        QVERIFY_THROWS_EXCEPTION(KvError, d.SetID(6));
        QCOMPARE(d.ID(), 5);
        d.SetIDHard(7);
        QCOMPARE(d.ID(), 7);
        // The printed mark is a latch: once set, passing false does not take it back.
        d.SetPrinted(true);
        d.SetPrinted(false);
        QVERIFY(d.Printed());

        // Identity and number are not copied; the standing discount is.
        TDokSprzedazy copy;
        d.Nabywca().SetRabat(m("5"));
        copy.Assign(&d);
        QCOMPARE(copy.ID(), -1);
        QVERIFY(copy.GUID() != d.GUID());
        QCOMPARE(copy.Nabywca().Rabat(), m("5"));
        QCOMPARE(copy.Nabywca().Name(), QStringLiteral("Klient"));
    }

    void summaryRows()
    {
        TDokSprzedazy d;
        // FirstStawka rebuilds the list of rates from the goods lines and moves the summary cursor
        // to its start. Even without goods there is one row, the total.
        d.FirstStawka();
        QCOMPARE(d.Stawki().size(), size_t(1));
        add(d, "10", 1, "0.23");
        add(d, "10", 1, "0.08");
        add(d, "10", 1, "-1");
        add(d, "10", 1, "0.23");
        add(d, "10", 1, "0");
        d.FirstStawka();
        // Five lines carry four distinct rates, as the two at 0.23 share a row. Rates run from
        // high to low, with the negative codes after zero, and the closing 10 is no rate but the
        // marker of the total row.
        const std::vector<Money> want{m("0.23"), m("0.08"), m("0"), m("-1"), m("10")};
        QCOMPARE(d.Stawki(), want);
        int rows = 0;
        for (d.FirstStawka(); !d.EndOfSummary(); d.NextStawka())
            ++rows;
        QCOMPARE(rows, 5);
        // The loop above ran the cursor off the end, so it is rewound. Four steps from the first
        // row lead to index 4, the total, where five lines of 10.00 net give 50,00.
        d.FirstStawka();
        for (int i = 0; i < 4; ++i)
            d.NextStawka();
        QCOMPARE(d.GetValue(QStringLiteral("S_StawkaVat1")), L("Razem"));
        QCOMPARE(d.GetValue(QStringLiteral("S_ObrotNetto")), QStringLiteral("50,00 zł"));
        d.FirstStawka();
        d.NextStawka();
        d.NextStawka();
        d.NextStawka();
        QCOMPARE(d.GetValue(QStringLiteral("S_StawkaVat1")), QStringLiteral("ZW (zwolniony)"));
    }

    // The end of a sale period lies after its start only while the sale is continuous. With both
    // dates on 10 March, switching that on moves the end to 11 March; an end five days before the
    // start has no effect, and switching it off brings the end back to the start.
    void saleDates()
    {
        TDokSprzedazy d;
        const QDate day(2026, 3, 10);
        d.SetDataSprz(day);
        d.SetDataSprzKonc(day);
        d.SetSprzedazCiagla(true);
        QCOMPARE(d.DataSprzKonc(), day.addDays(1));
        QCOMPARE(d.GetValue(QStringLiteral("DataSprz")), QStringLiteral("2026-03-10 - 2026-03-11"));
        d.SetDataSprzKonc(day.addDays(-5));
        QCOMPARE(d.DataSprzKonc(), day.addDays(1));
        d.SetSprzedazCiagla(false);
        QCOMPARE(d.DataSprzKonc(), day);
        QCOMPARE(d.GetValue(QStringLiteral("DataSprz")), QStringLiteral("2026-03-10"));
    }

    void reverseChargeSwitchesOn()
    {
        TDokSprzedazy d;
        d.SetDataWyst(QDate(2012, 12, 31));
        add(d, "100", 1, "-4");
        // The flag follows from the -4 line alone, whatever the date. Only the printed subtitle
        // depends on the date of issue: nothing on 31 December 2012, the note from 1 January 2013.
        QVERIFY(d.ReverseCharge());
        QCOMPARE(d.Podtytul(), QString());
        d.SetDataWyst(QDate(2013, 1, 1));
        QCOMPARE(d.Podtytul(), L("OdwrotneObciaz"));
        d.SetMechPodzielPlatn(true);
        QCOMPARE(d.Podtytul(), L("OdwrotneObciaz") + QStringLiteral(". ") + L("MechPodzielPlat"));
        d.SetJezyk(1);
        // Language 0 joins the two notes with a full stop on one line, whereas language 1 puts
        // each on its own line, so the separator has to be checked along with the words.
        QCOMPARE(d.Podtytul(), L("OdwrotneObciaz", 1) + QStringLiteral("\r\n") + L("MechPodzielPlat", 1));
    }

    void payments()
    {
        TDokSprzedazy d;
        add(d, "100.00", 1, "0.23");
        add(d, "10.00", 1, "0.08");
        d.SetWaluta(QStringLiteral("EUR"));
        d.SetKurs(m("4.3210"));
        // Gross is 123.00 + 10.80 = 133.80, all of it due in euro while a single currency is used,
        // so the second amount stays zero even though a rate is set.
        QCOMPARE(d.DoZaplaty(), m("133.80"));
        QCOMPARE(d.DoZaplatyB(), Money());
        d.SetDwieWaluty(true);
        // With two currencies the debt is split: the net 100.00 + 10.00 stays in euro and the VAT
        // moves to the second amount, converted to PLN.
        QCOMPARE(d.DoZaplaty(), m("110.00"));
        QCOMPARE(d.DoZaplatyB(), m("102.84")); // 23.80 x 4.3210 = 102.8398
        d.SetZaplacono(m("50"));
        QCOMPARE(d.PozostaloDoZapl(), m("60.00"));
        // Marking the whole as paid overrides the 50 entered before: the paid amount then reads as
        // the full 110.00. The PLN part has a flag of its own, set separately below.
        d.SetZaplaconoCalosc(true);
        QCOMPARE(d.Zaplacono(), m("110.00"));
        QCOMPARE(d.PozostaloDoZapl(), Money());
        d.SetZaplaconoCaloscB(true);
        QCOMPARE(d.PozostaloDoZaplB(), Money());
    }

    void signaturesAndParties()
    {
        TDokSprzedazy d;
        QCOMPARE(d.GetValue(QStringLiteral("WystLabel")), QString());
        QCOMPARE(d.GetValue(QStringLiteral("OdebrLabel")), QString());
        QCOMPARE(d.GetValue(QStringLiteral("Wystawil")), QString());
        d.Stngs().SetBool(QStringLiteral("DokAlwaysShowSignatures"), true);
        QCOMPARE(d.GetValue(QStringLiteral("WystLabel")), L("Wystawil") + QLatin1Char(':'));
        // When signatures are forced the nameless issuer yields one space rather than an empty
        // string, so code that tests this value for emptiness treats the two cases differently.
        QCOMPARE(d.GetValue(QStringLiteral("Wystawil")), QStringLiteral(" "));
        d.Stngs().SetBool(QStringLiteral("DokAlwaysShowSignatures"), false);
        TModelSettings s;
        // The test never creates this picture; naming it in the settings is enough to bring up the
        // issuer's label. The receiver's label stays empty, unlike with the forced setting above.
        s.SignFileName = QStringLiteral("/tmp/podpis.png");
        SetModelSettings(s);
        QCOMPARE(d.GetValue(QStringLiteral("WystLabel")), L("Wystawil") + QLatin1Char(':'));
        QCOMPARE(d.GetValue(QStringLiteral("OdebrLabel")), QString());

        // Until the seller has a name, its place is taken by a hint that sends the user to the
        // program settings, so the name must be set before the checks on the columns.
        QVERIFY(d.GetValue(QStringLiteral("SprzedNazwa")).startsWith(QStringLiteral("Wejdź na ustawienia programu")));
        d.Sprzedawca().SetName(QStringLiteral("Sklep"));
        d.Nabywca().SetName(QStringLiteral("Klient"));
        d.Nabywca().SetAddress(QStringLiteral("Berlin"));
        d.Nabywca().SetCountryCode(QStringLiteral("DE"));
        d.SetUwagiSp(QStringLiteral("uwagi sprzedawcy"));
        QCOMPARE(d.GetValue(QStringLiteral("NabAdres")), QStringLiteral("Berlin"));
        d.Stngs().SetBool(QStringLiteral("DokKodKrajuWAdresie"), true);
        QCOMPARE(d.GetValue(QStringLiteral("NabAdres")), QStringLiteral("Berlin (DE)"));
        // GetValue2 resolves names by printed column instead of by role. Column 1 is the seller by
        // default and the buyer once SellerOnRight is set, and the seller's remarks move along
        // with the seller, leaving the other column's remarks empty.
        QCOMPARE(d.GetValue2(QStringLiteral("Podmiot1Nazwa")), QStringLiteral("Sklep"));
        QCOMPARE(d.GetValue2(QStringLiteral("Podmiot2uwagi")), QString());
        QCOMPARE(d.GetValue2(QStringLiteral("Podmiot1uwagi")), QStringLiteral("uwagi sprzedawcy"));
        s.SellerOnRight = true;
        SetModelSettings(s);
        QCOMPARE(d.GetValue2(QStringLiteral("Podmiot1Nazwa")), QStringLiteral("Klient"));
        QCOMPARE(d.GetValue2(QStringLiteral("Podmiot2Nazwa")), QStringLiteral("Sklep"));
        QCOMPARE(d.GetValue2(QStringLiteral("Podmiot2uwagi")), QStringLiteral("uwagi sprzedawcy"));
        QCOMPARE(d.GetValue2(QStringLiteral("Podmiot1uwagi")), QString());
    }

    void currencyValues()
    {
        TDokSprzedazy d;
        // A document in PLN prints the bare currency code and no rate label. T_Numer is empty as
        // well, because there is no goods line for the cursor to stand on.
        QCOMPARE(d.GetValue(QStringLiteral("WalutaKurs")), QStringLiteral("PLN"));
        QCOMPARE(d.GetValue(QStringLiteral("SlowoKurs")), QString());
        QCOMPARE(d.GetValue(QStringLiteral("T_Numer")), QString());
        d.SetWaluta(QStringLiteral("EUR"));
        d.SetKurs(m("4.321"));
        d.SetTabelaWalut(QStringLiteral("012/A/NBP/2026"));
        d.SetDataWaluty(QDate(2026, 1, 19));
        // The rate is padded to four decimals, so 4.321 prints as 4,3210. The comma is the Polish
        // format's, which stays in force although the document is in euro.
        QCOMPARE(d.GetValue(QStringLiteral("WalutaKurs")), QStringLiteral("EUR  (1 EUR = 4,3210 PLN)"));
        QCOMPARE(d.GetValue(QStringLiteral("SlowoKursKurs")), L("Kurs") + QStringLiteral(":   4,3210"));
        QCOMPARE(d.GetValue(QStringLiteral("TabelaWalut")), QStringLiteral("012/A/NBP/2026 (2026-01-19)"));
        // A table without a publication date: no zero date on the invoice.
        d.SetDataWaluty(ZeroDate());
        QCOMPARE(d.GetValue(QStringLiteral("TabelaWalut")), QStringLiteral("012/A/NBP/2026"));
        // The format version held by the document affects printing too: under 2006 the table
        // number is left out even though it is still stored.
        d.SetWersja(2006);
        QCOMPARE(d.GetValue(QStringLiteral("TabelaWalut")), QString());
        // The issue date decides whether GetValue2 adds the rate to the currency. The two dates
        // lie on either side of the switch and do not pin its exact day.
        d.SetDataWyst(QDate(2012, 5, 1));
        QCOMPARE(d.GetValue2(QStringLiteral("Waluta")), QStringLiteral("EUR"));
        d.SetDataWyst(QDate(2013, 5, 1));
        QCOMPARE(d.GetValue2(QStringLiteral("Waluta")), QStringLiteral("EUR  (1 EUR = 4,3210 PLN)"));
    }

    void lineNames()
    {
        TDokSprzedazy d;
        TTowar* t = add(d, "10", 2.5, "0.23");
        t->SetGTU(5);
        t->SetJM(1, QStringLiteral("kg"));
        // T_ values describe the line under the goods cursor, so it has to be placed on the first
        // line before any of them is read.
        d.Towary().First();
        QCOMPARE(d.GetValue(QStringLiteral("T_Numer")), QStringLiteral("1"));
        QCOMPARE(d.GetValue(QStringLiteral("T_Nazwa1")), QStringLiteral("Towar (GTU_05)"));
        QCOMPARE(d.GetValue(QStringLiteral("T_Nazwa2")), QStringLiteral("Towar (GTU_05)"));
        // Unit names are indexed from zero while the printed names count from one, so SetJM(1,
        // ...) fills T_JM2.
        QCOMPARE(d.GetValue(QStringLiteral("T_JM2")), QStringLiteral("kg"));
        QCOMPARE(d.GetValue(QStringLiteral("T_Ilosc")), QStringLiteral("2,5"));
        QCOMPARE(d.GetValue(QStringLiteral("T_Rabat")), QStringLiteral("0%"));
        QCOMPARE(d.GetValue(QStringLiteral("T_StawkaVAT")), QStringLiteral("23%"));
        QCOMPARE(d.GetValue(QStringLiteral("T_CenaNetto")), QStringLiteral("10,00"));
        // 2.5 pieces at 10.00 give 25.00 net; 23% of that is 5.75 VAT, and together they make
        // 30,75.
        QCOMPARE(d.GetValue(QStringLiteral("T_WartoscBrutto")), QStringLiteral("30,75"));
        QCOMPARE(d.GetValue(QStringLiteral("T_KwotaVAT")), QStringLiteral("5,75"));
        // For this code both the rate and the VAT amount print as empty text, not as zero, so a
        // printout shows blank cells.
        t->SetStawkaVat(m("-3"));
        QCOMPARE(d.GetValue(QStringLiteral("T_KwotaVAT")), QString());
        QCOMPARE(d.GetValue(QStringLiteral("T_StawkaVAT")), QString());
        // A rate with a fraction of a percent keeps its decimal, so the percentage must not be
        // rounded to a whole number.
        t->SetStawkaVat(m("0.125"));
        QCOMPARE(d.GetValue(QStringLiteral("T_StawkaVAT")), QStringLiteral("12,5%"));
        // Conversion note in Polish and in the document language.
        t->SetPrevWaluta(QStringLiteral("EUR"));
        t->SetPrevCena(m("2.5"));
        t->SetPrevKurs(m("4.3210"));
        t->SetPrevNumerTabeli(QStringLiteral("012/A/NBP/2026"));
        t->SetPrevDataPublikacji(QDate(2026, 1, 19));
        t->SetPrevPrintInTowar(true);
        t->SetGTU(0);
        // The note shows the price with two decimals but the rate without its trailing zero, so
        // 4.3210 becomes 4,321 here while WalutaKurs prints 4,3210. Clearing the GTU code
        // beforehand removes the suffix from the name.
        QCOMPARE(d.GetValue(QStringLiteral("T_Nazwa1")),
                 QStringLiteral("Towar\r\n[%1: 2,50 EUR.\r\n%2: 1 EUR = 4,321 PLN.\r\n%3: 012/A/NBP/2026 (2026-01-19).]")
                     .arg(L("CenaN"), L("Kurs"), L("TabelaWalut")));
        t->SetPrevDataPublikacji(ZeroDate());
        QVERIFY(d.GetValue(QStringLiteral("T_Nazwa1")).endsWith(L("TabelaWalut") + QStringLiteral(": 012/A/NBP/2026.]")));
        d.SetJezyk(1);
        QVERIFY(d.GetValue(QStringLiteral("T_Nazwa2")).contains(L("CenaN", 2) + QStringLiteral(": 2,50 EUR.")));
    }

    // A EUR invoice with every amount converted prints PLN twins.
    void plnTwins()
    {
        TDokSprzedazy d;
        add(d, "100.00", 2, "0.23");
        d.SetWaluta(QStringLiteral("EUR"));
        d.SetKurs(m("4.3210"));
        d.Stngs().SetBool(QStringLiteral("DokCurrEnableConvert"), true);
        d.Stngs().SetBool(QStringLiteral("DokCurrConvertAll"), true);
        ChangeLocales(QStringLiteral("EUR"));
        d.Towary().First();
        QCOMPARE(d.GetValue(QStringLiteral("T_WartoscNetto")), QStringLiteral("200,00 €\r\n(864,20 zł)"));
        QCOMPARE(d.GetValue(QStringLiteral("T_CenaNetto")), QStringLiteral("100,00 €\r\n(432,10 zł)"));
        QCOMPARE(d.GetValue(QStringLiteral("T_KwotaVAT")), QStringLiteral("46,00 €\r\n(198,77 zł)"));
        d.FirstStawka();
        QCOMPARE(d.GetValue(QStringLiteral("S_ObrotBrutto")), QStringLiteral("246,00 €\r\n(1 062,97 zł)"));
        QCOMPARE(d.GetValue(QStringLiteral("DoZaplaty")), QStringLiteral("246,00 € / 1 062,97 zł"));
        // The format in force is the document currency's again.
        QCOMPARE(CurrentCurrencyFormat().Code, QStringLiteral("EUR"));
        d.Stngs().SetBool(QStringLiteral("DokCurrPLNOnlyVAT"), true);
        QCOMPARE(d.GetValue(QStringLiteral("T_KwotaVAT")), QStringLiteral("198,77"));
        d.PrintMode = TPrintMode::Original;
        TModelSettings s;
        s.DisableCurrencyConvertOneSheet = true;
        SetModelSettings(s);
        QVERIFY(!d.ShowsConversion());
        QCOMPARE(d.GetValue(QStringLiteral("T_WartoscNetto")), QStringLiteral("200,00"));
        d.PrintMode = TPrintMode::Export;
        SetModelSettings(TModelSettings());
        QVERIFY(!d.ShowsConversion());
    }

    // Reading a foreign document's amounts formats them in its own currency and PLN without
    // putting either in force: a PLN document read in between still prints as PLN.
    void valuesLeaveFormatInForce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Dollar amounts use an apostrophe for thousands and a dot for decimals, the PLN ones a
        // space and a comma, so a format carried over from one half to the other would be visible
        // in the text.
        QTest::newRow("line value") << "T_WartoscNetto" << "$2'000.00\r\n(8 642,00 zł)";
        QTest::newRow("line price") << "T_CenaNetto" << "$1'000.00\r\n(4 321,00 zł)";
        QTest::newRow("rate gross") << "S_ObrotBrutto" << "$2'460.00\r\n(10 629,66 zł)";
        QTest::newRow("to pay") << "DoZaplaty" << "$2'460.00 / 10 629,66 zł";
        QTest::newRow("paid") << "Zaplacono" << "$0.00 (0,00 zł)";
    }
    void valuesLeaveFormatInForce()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        TDokSprzedazy usd;
        add(usd, "1000.00", 2, "0.23");
        usd.SetWaluta(QStringLiteral("USD"));
        usd.SetKurs(m("4.3210"));
        usd.Stngs().SetBool(QStringLiteral("DokCurrEnableConvert"), true);
        usd.Stngs().SetBool(QStringLiteral("DokCurrConvertAll"), true);
        usd.Towary().First();
        usd.FirstStawka();
        TDokSprzedazy pln;
        add(pln, "1000.00", 2, "0.23");
        // The code and the separator are checked together, because a half-restored format could
        // name PLN and still write a decimal dot.
        auto inForce = [] {
            return CurrentCurrencyFormat().Code == QLatin1String("PLN") && DecimalSeparator() == QLatin1Char(',');
        };
        QCOMPARE(usd.GetValue(name), value);
        QVERIFY(inForce());
        QCOMPARE(pln.GetValue(QStringLiteral("DoZaplaty")), QStringLiteral("2 460,00 zł"));
        // Reading the same value again after the PLN document shows that neither read depends on
        // the one before it.
        QCOMPARE(usd.GetValue(name), value);
        QVERIFY(inForce());
    }

    // Every named value of a plain PLN invoice.
    void fullInvoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("Numer") << "Numer" << "FV 7/2026";
        QTest::newRow("MiejsceWyst") << "MiejsceWyst" << "Kraków";
        QTest::newRow("DataWyst") << "DataWyst" << "2026-02-03";
        QTest::newRow("SprzedNazwa") << "SprzedNazwa" << "Sklep \"Pod Lipą\"";
        QTest::newRow("SprzedNIP") << "SprzedNIP" << "123-456-32-18";
        QTest::newRow("NIP_Sp_Label") << "NIP_Sp_Label" << "NIP: ";
        QTest::newRow("NIP_Odb_Label empty") << "NIP_Odb_Label" << "";
        QTest::newRow("NabNazwa") << "NabNazwa" << "Jan Kowalski";
        QTest::newRow("DoZaplaty") << "DoZaplaty" << "1 272,36 zł";
        QTest::newRow("Zaplacono") << "Zaplacono" << "200,00 zł";
        QTest::newRow("PozDoZapl") << "PozDoZapl" << "1 072,36 zł";
        // This total adds the gross price of one unit per line and ignores quantities: 1229.99 +
        // 11.42 + 8.12 = 1249.53, where 11.42 is 10.57 with 8% VAT. DoZaplaty counts the second
        // line three times.
        QTest::newRow("DoZaplCenyBrutto") << "DoZaplCenyBrutto" << "1 249,53 zł";
        QTest::newRow("FormaPl1") << "FormaPl1" << "przelew";
        QTest::newRow("FormaPl2 falls back") << "FormaPl2" << "przelew";
        QTest::newRow("TerminPl1") << "TerminPl1" << "Termin płatności:  2026-02-17";
        QTest::newRow("KontoBankowe1") << "KontoBankowe1" << "Numer konta:\r\n12 3456 7890";
        QTest::newRow("SlowoUwagi") << "SlowoUwagi" << "Uwagi:";
        QTest::newRow("Uwagi") << "Uwagi" << "Dziękujemy";
        QTest::newRow("Info") << "Info" << "www.sklep.pl";
        QTest::newRow("Waluta") << "Waluta" << "PLN";
        QTest::newRow("Kurs empty") << "Kurs" << "";
        QTest::newRow("Tytul") << "Tytul" << "Dokument";
        // A name that is not recognised gives empty text and no error, so a misspelt name goes
        // unnoticed by the caller.
        QTest::newRow("unknown") << "NieMaTakiej" << "";
    }
    void fullInvoice()
    {
        TDokSprzedazy d;
        d.SetNumer(QStringLiteral("FV 7/2026"));
        d.SetMiejsceWyst(QStringLiteral("Kraków"));
        d.SetDataWyst(QDate(2026, 2, 3));
        d.SetTerminPlatnosci(QDate(2026, 2, 17));
        d.Sprzedawca().SetName(QStringLiteral("Sklep \"Pod Lipą\""));
        d.Sprzedawca().SetNIP(QStringLiteral("123-456-32-18"));
        d.Sprzedawca().SetInfoText(QStringLiteral("www.sklep.pl"));
        d.Sprzedawca().SetPrintInfo(true);
        d.Nabywca().SetName(QStringLiteral("Jan Kowalski"));
        d.SetFormaPl(1, QStringLiteral("przelew"));
        d.SetKontoBankowe(QStringLiteral("12 3456 7890"));
        d.SetUwagi(QStringLiteral("Dziękujemy"));
        d.SetZaplacono(m("200"));
        add(d, "999.99", 1, "0.23");   // 1229.99
        add(d, "10.57", 3, "0.08");    // 31.71 + 2.54 = 34.25 -> gross 34.25
        add(d, "8.12", 1, "-1");       // 8.12
        // gross: 1229.99 + 34.25 + 8.12 = 1272.36
        QFETCH(QString, name);
        QTEST(d.GetValue(name), "value");
    }

    // 1234.56 net at 23 %: gross 1518.51, VAT 283.95; in EUR at 4.0000 the VAT is 1135.80 zł and
    // the gross 6074.04 zł. Without a currency table the złoty's symbol stays in force.
    void amountInWords_data()
    {
        QTest::addColumn<QString>("waluta");
        QTest::addColumn<bool>("dwieWaluty");
        QTest::addColumn<int>("jezyk");
        QTest::addColumn<QString>("slownie1");
        QTest::addColumn<QString>("slownie2");
        const QString pln = QStringLiteral("jeden tysiąc pięćset osiemnaście zł pięćdziesiąt jeden gr");
        QTest::newRow("PLN, Polish") << "PLN" << false << 0 << pln << pln;
        // In a foreign currency the cents are written as 56/100, while the PLN part spells its
        // grosze out in words. Slownie1 stays Polish in every row; Slownie2 follows the document
        // language and joins the two amounts with a plus sign.
        QTest::newRow("two currencies, Polish")
            << "EUR" << true << 0
            << "jeden tysiąc dwieście trzydzieści cztery zł 56/100\r\noraz  "
               "jeden tysiąc sto trzydzieści pięć zł osiemdziesiąt gr"
            << "jeden tysiąc dwieście trzydzieści cztery zł 56/100\r\n+  "
               "jeden tysiąc sto trzydzieści pięć zł osiemdziesiąt gr";
        QTest::newRow("two currencies, English")
            << "EUR" << true << 4
            << "jeden tysiąc dwieście trzydzieści cztery zł 56/100\r\noraz  "
               "jeden tysiąc sto trzydzieści pięć zł osiemdziesiąt gr"
            << "one thousand, two hundred and thirty four zł 56/100\r\n+  "
               "one thousand, one hundred and thirty five zł eighty gr";
        QTest::newRow("converted in full, English")
            << "EUR" << false << 4
            << "jeden tysiąc pięćset osiemnaście zł 51/100\r\n(sześć tysięcy siedemdziesiąt cztery zł cztery gr)"
            << "one thousand, five hundred and eighteen zł 51/100\r\n(six thousand and seventy four zł four gr)";
    }
    void amountInWords()
    {
        QFETCH(QString, waluta);
        QFETCH(bool, dwieWaluty);
        QFETCH(int, jezyk);
        TDokSprzedazy d;
        add(d, "1234.56", 1, "0.23");
        d.SetWaluta(waluta);
        // The rate and both conversion settings apply to the PLN row as well, which shows that a
        // PLN document never gets a second amount in words.
        d.SetKurs(m("4"));
        d.SetDwieWaluty(dwieWaluty);
        d.SetJezyk(jezyk);
        d.Stngs().SetBool(QStringLiteral("DokCurrEnableConvert"), true);
        d.Stngs().SetBool(QStringLiteral("DokCurrConvertAll"), true);
        QTEST(d.GetValue(QStringLiteral("Slownie1")), "slownie1");
        QTEST(d.GetValue(QStringLiteral("Slownie2")), "slownie2");
    }

    // The values are picked to strain the format: ampersands, a line break inside a name, spaces
    // at both ends of the remarks, a price with four decimals and an empty payment date.
    void xmlRoundTrip()
    {
        TDokSprzedazy d;
        d.SetNumer(QStringLiteral("FV 1 & 2"));
        d.SetJezyk(3);
        d.SetWaluta(QStringLiteral("EUR"));
        d.SetKurs(m("4.3210"));
        d.SetTabelaWalut(QStringLiteral("012/A"));
        d.SetDataWaluty(QDate(2026, 1, 19));
        d.SetDataWyst(QDate(2026, 1, 20));
        d.SetDataSprz(QDate(2026, 1, 18));
        d.SetSprzedazCiagla(true);
        d.SetTerminPlatnosci(ZeroDate());
        d.Sprzedawca().SetName(QStringLiteral("Sprzedawca & Syn"));
        d.Nabywca().SetName(QStringLiteral("Nabywca\r\nlinia 2"));
        d.Nabywca().ID = 12;
        d.Nabywca().SetRabat(m("3"));
        d.Odbiorca().SetName(QStringLiteral("Odbiorca"));
        d.SetUwagi(QStringLiteral("  z odstępami  "));
        d.SetZaplacono(m("12.5"));
        d.SetTypRabatu(1);
        d.Stngs().SetBool(QStringLiteral("DokShowSymbol"), true);
        add(d, "10.1234", 3, "0.23");
        add(d, "5", 1, "-4");
        const QString xml = d.SaveToString();
        // Saving to text counts as saving: it clears the modified flag that the setters above
        // raised.
        QVERIFY(!d.Modified());
        QVERIFY(xml.contains(QStringLiteral("  <Waluta kurs=\"4,3210\" tabela=\"012/A\" data=\"2026-01-19\">EUR</Waluta>\r\n")));
        // An absent payment date is written as the zero date 1899-12-30, and the loader turns it
        // back into a document without a payment term, which HasTerminPl checks below.
        QVERIFY(xml.contains(QStringLiteral("  <TerminPl>1899-12-30</TerminPl>\r\n")));
        QVERIFY(xml.contains(QStringLiteral("  <Zaplacono>12,50</Zaplacono>\r\n")));

        TXmlParser p;
        p.LoadFromBuffer(xml.toUtf8());
        TDokSprzedazy r;
        r.LoadFromXmlParser(p);
        QVERIFY(r.Loaded);
        // Loading fills the document through many fields and must still leave it unmodified, or
        // merely opening a file would count as an edit.
        QVERIFY(!r.Modified());
        QCOMPARE(r.GUID(), d.GUID());
        QCOMPARE(r.Numer(), d.Numer());
        QCOMPARE(r.Jezyk(), 3);
        QCOMPARE(r.Kurs(), d.Kurs());
        QCOMPARE(r.DataWaluty(), d.DataWaluty());
        QCOMPARE(r.DataSprzKonc(), d.DataSprzKonc());
        QVERIFY(r.SprzedazCiagla());
        QVERIFY(!r.HasTerminPl());
        QCOMPARE(r.Sprzedawca().Name(), d.Sprzedawca().Name());
        QCOMPARE(r.Nabywca().Name(), d.Nabywca().Name());
        QCOMPARE(r.Nabywca().ID, 12);
        QCOMPARE(r.Odbiorca().Name(), QStringLiteral("Odbiorca"));
        QCOMPARE(r.Uwagi(), d.Uwagi());
        QCOMPARE(r.TypRabatu(), 1);
        QVERIFY(r.ReverseCharge());
        QVERIFY(r.StngBool(QStringLiteral("DokShowSymbol")));
        QCOMPARE(r.Towary().Count(), 2);
        QCOMPARE(r.DoZaplaty(), d.DoZaplaty());
        QCOMPARE(r.StoredZaplacono(), m("12.5"));
        // Saved again it is the same text.
        QCOMPARE(r.SaveToString(), xml);
    }

    // Plain text fields are printed as read from the file: unescaped, trimmed only where the
    // element is read trimmed. Names match case and all.
    void namedTextValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("place") << "MiejsceWyst" << "Łódź & Zgierz";
        QTest::newRow("payment, trimmed") << "FormaPl1" << "przelew „pilny” \"24h\"";
        QTest::newRow("second payment falls back") << "FormaPl2" << "przelew „pilny” \"24h\"";
        QTest::newRow("remarks, as written") << "Uwagi" << "  Zażółć gęślą jaźń & <b>  ";
        QTest::newRow("seller remarks") << "UwagiSp" << "O'Brien & Syn";
        QTest::newRow("standing remark") << "StalaUwaga" << "Stała \"uwaga\"";
        QTest::newRow("contract heading") << "NaglUmowy" << "Umowa 5/2026 & aneks";
        QTest::newRow("contract text") << "TekstUmowy" << "Treść: „ą ę”";
        QTest::newRow("order number") << "NumerZamow" << "ZAM/ś/1 & 2";
        // Lowercase "uwagi" finds nothing although Uwagi is filled. In the next row the bare
        // KontoBankowe is the element's name in the file, while the printed value is called
        // KontoBankowe1.
        QTest::newRow("other case") << "uwagi" << "";
        QTest::newRow("not a named value") << "KontoBankowe" << "";
    }
    void namedTextValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        TXmlParser p;
        p.LoadFromBuffer(QStringLiteral("<kalVERO2Dokument wersja=\"2009\" typ=\"0\">"
                                        "<MiejsceWyst>Łódź &amp; Zgierz</MiejsceWyst>"
                                        "<FormaPl1>  przelew „pilny” &quot;24h&quot; </FormaPl1>"
                                        "<Uwagi>  Zażółć gęślą jaźń &amp; &lt;b&gt;  </Uwagi>"
                                        "<UwagiSp>O'Brien &amp; Syn</UwagiSp>"
                                        "<StalaUwaga>Stała &quot;uwaga&quot;</StalaUwaga>"
                                        "<NaglUmowy>Umowa 5/2026 &amp; aneks</NaglUmowy>"
                                        "<TekstUmowy>Treść: „ą ę”</TekstUmowy>"
                                        "<NumerZamow>ZAM/ś/1 &amp; 2</NumerZamow>"
                                        "<KontoBankowe>12 3456</KontoBankowe>"
                                        "</kalVERO2Dokument>")
                             .toUtf8());
        TDokSprzedazy d;
        d.LoadFromXmlParser(p);
        QCOMPARE(d.GetValue(name), value);
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("version 2010") << QByteArray("<kalVERO2Dokument wersja=\"2010\" typ=\"0\"></kalVERO2Dokument>")
                                      << "Nieprawidłowa wersja pliku: 2010";
        QTest::newRow("other type") << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"30\"></kalVERO2Dokument>")
                                    << "Nieprawidłowy typ dokumentu";
        // The header of this row is valid, so loading gets past the version and type checks and
        // fails in the middle of the content.
        QTest::newRow("bad date") << QByteArray("<kalVERO2Dokument wersja=\"2009\" typ=\"0\"><DataWyst>jutro</DataWyst>"
                                                "</kalVERO2Dokument>")
                                  << "Błąd w pliku w pobliżu:";
    }
    void readErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        TXmlParser p;
        p.LoadFromBuffer(xml);
        TDokSprzedazy d;
        // Differs from the default number "1", so the check at the end can tell a cleared document
        // from an untouched one.
        d.SetNumer(QStringLiteral("X"));
        try {
            d.LoadFromXmlParser(p);
            QFAIL("no error");
        } catch (const KvError& e) {
            // Compares only the start of the message, because the reading error goes on with an
            // excerpt that depends on the position in the file.
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
        // A failed load leaves a cleared document.
        QCOMPARE(d.Numer(), QStringLiteral("1"));
        QVERIFY(!d.Modified());
    }

    void version2000IsRead()
    {
        TXmlParser p;
        p.LoadFromBuffer("<kalVERO2Dokument wersja=\"2000\" typ=\"0\"><Waluta>USD</Waluta></kalVERO2Dokument>");
        TDokSprzedazy d;
        d.LoadFromXmlParser(p);
        // The document takes over the version of the file instead of the 2009 that a new one gets.
        // A currency element without attributes is accepted and leaves the rate at zero.
        QCOMPARE(d.Wersja(), quint16(2000));
        QCOMPARE(d.Waluta(), QStringLiteral("USD"));
        QCOMPARE(d.Kurs(), Money());
    }
};

// Starts a core application without a GUI. The include after it is needed because the class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDokSprzedazy)
#include "tst_doksprzedazy.moc"
