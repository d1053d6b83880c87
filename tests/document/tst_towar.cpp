/*
 * Tests the lines of a sales document and their list: unit prices, discounts, VAT, totals,
 * notifications, copying, and reading from XML and CSV. A line sits in a TTowary list, and the
 * discount mode and the buyer's discount come from the TDocumentLink that owns the list. The
 * odBrutto flag chooses whether values are built from the net or the gross side. Rates are
 * fractions such as 0.23 or negative codes such as -1 for exempt; VatCode::AllRates is a key for
 * asking totals, not a rate for a line.
 */
#include <QTest>

#include "document/csvlines.h"
#include "document/documentlink.h"
#include "document/kverror.h"
#include "document/towar.h"
#include "document/xmlparser.h"
#include "document/xmlvalues.h"

namespace {

// Skips the white space before the first element.
bool scanToStart(TXmlParser& p)
{
    // Stops on the first start tag and leaves the parser there, which is where ScanXml begins.
    while (p.Scan())
        if (p.CurPartType() == TXmlParser::ptStartTag)
            return true;
    return false;
}

// Takes text instead of a double, so that a price such as 0.1234 is exact. The dot is accepted
// even though init sets a comma as the separator.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// A sales-document stand-in: discount mode, the buyer's standing discount for the current
// list only (as a correction does for its "before" list), and a change counter.
class Owner : public TDocumentLink {
public:
    // The base class is built before the members, so each list can be handed a pointer to this
    // owner. The list keeps its link to the document that way, and its lines get their discount
    // settings through it.
    TTowary current{this};
    TTowary before{this};
    // With 1 the discount lowers the unit price, with 0 it lowers the value of the line.
    int typRabatu = 0;
    Money buyerRabat;
    int changes = 0;

    void Changed() override { ++changes; }
    int GetTypRabatu() const override { return typRabatu; }
    Money StandingDiscountFor(const TTowary& list) const override
    {
        // The lists are told apart by address, not by content, so before gets a zero discount even
        // when it holds the same lines.
        return &list == &current ? buyerRabat : Money();
    }
};

// Adds a line with neutral values in the fields the sums do not use. The rate is a fraction or a
// code ("0.23", "-1"), but the discount is in percent ("10"). The list owns the line, so the
// returned pointer lasts only until the line is deleted or the list is cleared.
TTowar* addLine(TTowary& list, const char* cena, double ilosc, const char* stawka, bool brutto = false,
                const char* rabat = "0", bool service = false)
{
    // Many neighbouring parameters share a type, so swapped arguments compile without a warning.
    // The number after the service flag is the GTU, and the one after the discount is the store.
    return list.NewTowar(QString(), QStringLiteral("Towar"), QString(), QString(), QStringLiteral("szt."), QString(),
                         QString(), -1, ilosc, m(cena), brutto, service, 0, m(stawka), m(rabat), 0, Money(), QString(),
                         QString(), ZeroDate(), Money(), false);
}

QString s2(Money v)
{
    // The result has a dot whatever separator is set; the comma shows up only in the XML.
    return v.toString(2);
}

} // namespace

class TestTowar : public QObject {
    Q_OBJECT
private slots:
    void init() { SetDecimalSeparator(QLatin1Char(',')); }

    // One line: prices, values and VAT in both modes and both price bases.
    void lineValues_data()
    {
        QTest::addColumn<QString>("cena");
        QTest::addColumn<double>("ilosc");
        QTest::addColumn<QString>("stawka");
        QTest::addColumn<bool>("cenaBrutto");
        QTest::addColumn<bool>("odBrutto");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("cenaNetto");
        QTest::addColumn<QString>("cenaBruttoUnit");
        QTest::newRow("net price, net mode") << "10.00" << 3.0 << "0.23" << false << false << "30.00" << "6.90"
                                             << "36.90" << "10.0000" << "12.3000";
        QTest::newRow("gross price, gross mode") << "12.30" << 1.0 << "0.23" << true << true << "10.00" << "2.30"
                                                 << "12.30" << "10.0000" << "12.3000";
        // 0.1234 x 7 = 0.8638, rounded to 0.86, and VAT is taken from the rounded value: 0.1978
        // gives 0.20. The unit gross price is 0.151782, kept to four places as 0.1518.
        QTest::newRow("four-decimal price keeps four places")
            << "0.1234" << 7.0 << "0.23" << false << false << "0.86" << "0.20" << "1.06" << "0.1234" << "0.1518";
        // The net unit price is rounded to grosze first: 1.00 / 1.08 = 0.9259 gives 0.93, and
        // three of them make 2.79. With VAT of 0.22 the gross is 3.01, not three times the gross
        // price of 1.00.
        QTest::newRow("gross price in net mode") << "1.00" << 3.0 << "0.08" << true << false << "2.79" << "0.22"
                                                 << "3.01" << "0.9300" << "1.0000";
        // A negative rate is a code and counts as no VAT; used as a number, -1 would wipe out the
        // gross value.
        QTest::newRow("exempt") << "100.00" << 2.0 << "-1" << false << false << "200.00" << "0.00" << "200.00"
                                << "100.0000" << "100.0000";
        QTest::newRow("reverse charge gross mode") << "50.00" << 1.0 << "-4" << true << true << "50.00" << "0.00"
                                                   << "50.00" << "50.0000" << "50.0000";
        // Values and VAT take the sign of the quantity, while the unit prices stay positive.
        QTest::newRow("negative quantity") << "10.00" << -1.5 << "0.23" << false << false << "-15.00" << "-3.45"
                                           << "-18.45" << "10.0000" << "12.3000";
        // With nothing sold the values are zero, but the unit prices are still given.
        QTest::newRow("zero quantity") << "10.00" << 0.0 << "0.23" << false << false << "0.00" << "0.00" << "0.00"
                                       << "10.0000" << "12.3000";
    }
    void lineValues()
    {
        QFETCH(QString, cena);
        QFETCH(double, ilosc);
        QFETCH(QString, stawka);
        QFETCH(bool, cenaBrutto);
        QFETCH(bool, odBrutto);
        TTowary list;
        // The temporary byte arrays live until the end of this statement, which is long enough
        // because addLine parses them before it returns.
        TTowar* t = addLine(list, cena.toLatin1().constData(), ilosc, stawka.toLatin1().constData(), cenaBrutto);
        QTEST(s2(t->WartoscNetto(odBrutto)), "net");
        QTEST(s2(t->KwotaVat(odBrutto)), "vat");
        QTEST(s2(t->WartoscBrutto(odBrutto)), "gross");
        QTEST(t->CenaNetto().toString(4), "cenaNetto");
        QTEST(t->CenaBrutto().toString(4), "cenaBruttoUnit");
        // A line never shows net + VAT != gross.
        QCOMPARE(t->WartoscNetto(odBrutto) + t->KwotaVat(odBrutto), t->WartoscBrutto(odBrutto));
    }

    void undiscountedPrices()
    {
        TTowary list;
        TTowar* t = addLine(list, "12.30", 1, "0.23", true);
        QCOMPARE(s2(t->GetOrygCenaNetto()), QStringLiteral("10.00"));
        QCOMPARE(s2(t->GetOrygCenaBrutto()), QStringLiteral("12.30"));
        // Setting the net price also changes the price base from gross to net. The gross price is
        // then derived: 10.01 x 1.23 = 12.3123, shown as 12.31.
        t->SetCenaNetto(m("10.01"));
        QVERIFY(!t->IsCenaBrutto());
        QCOMPARE(s2(t->GetOrygCenaBrutto()), QStringLiteral("12.31"));
    }

    // Mode 1 reduces the unit price before the value is formed; mode 0 reduces the rounded value.
    void discountModes()
    {
        Owner o;
        TTowar* t = addLine(o.current, "9.99", 3, "0.23", false, "10");
        // The mode is read from the owner at each call, so the same line gives new results as soon
        // as typRabatu changes, with nothing to recalculate by hand.
        o.typRabatu = 1;
        QCOMPARE(t->CenaNetto().toString(4), QStringLiteral("8.9900")); // 8.991 -> grosze
        QCOMPARE(s2(t->WartoscNetto(false)), QStringLiteral("26.97"));
        o.typRabatu = 0;
        // In mode 0 the unit price is shown without the discount, which appears only in the value.
        QCOMPARE(t->CenaNetto().toString(4), QStringLiteral("9.9900"));
        QCOMPARE(s2(t->WartoscNetto(false)), QStringLiteral("26.97")); // 29.97 * 0.9 = 26.973
        // Mode 0 with a line that rounds differently: 3 x 0.35, 15 %
        TTowar* u = addLine(o.current, "0.35", 3, "0.23", false, "15");
        QCOMPARE(s2(u->WartoscNetto(false)), QStringLiteral("0.89")); // 1.05 * 0.85 = 0.8925
        o.typRabatu = 1;
        QCOMPARE(s2(u->WartoscNetto(false)), QStringLiteral("0.90")); // 0.2975 -> 0.30 x 3
    }

    // The buyer's standing discount applies to lines without their own discount, and never to
    // the "before" list of a correction.
    void buyerDiscount()
    {
        Owner o;
        o.buyerRabat = m("5");
        // The zero rate keeps VAT out of the figures, so any difference from 100.00 comes from the
        // discount.
        TTowar* cur = addLine(o.current, "100.00", 1, "0", false);
        TTowar* own = addLine(o.current, "100.00", 1, "0", false, "10");
        TTowar* old = addLine(o.before, "100.00", 1, "0", false);
        QCOMPARE(cur->GetCurrentRabat(), m("5"));
        QCOMPARE(s2(cur->WartoscNetto(false)), QStringLiteral("95.00"));
        // The line's own discount replaces the buyer's and is not added to it: 10, not 15.
        QCOMPARE(own->GetCurrentRabat(), m("10"));
        QCOMPARE(old->GetCurrentRabat(), Money());
        QCOMPARE(s2(old->WartoscNetto(false)), QStringLiteral("100.00"));
        // A line outside any document: no discount mode, no buyer.
        TTowary loose;
        TTowar* l = addLine(loose, "100.00", 1, "0");
        QCOMPARE(l->GetTypRabatu(), 0);
        QCOMPARE(l->GetCurrentRabat(), Money());
    }

    void perRateAndSummedVat_data()
    {
        QTest::addColumn<QString>("lineNet");
        QTest::addColumn<QString>("perRate");
        QTest::addColumn<QString>("asSum");
        // One line has VAT of 0.0115, rounded to 0.01, so the sum is 0.02. The joint base of 0.10
        // gives 0.023, also 0.02.
        QTest::newRow("0.05 + 0.05") << "0.05" << "0.02" << "0.02";
        // Here the two methods part: each line has 0.0046, which rounds to nothing, but the joint
        // base of 0.04 gives 0.0092, rounded to 0.01.
        QTest::newRow("0.02 + 0.02") << "0.02" << "0.01" << "0.00";
    }
    void perRateAndSummedVat()
    {
        QFETCH(QString, lineNet);
        TTowary list;
        // Held in a variable because both calls below need the pointer; a temporary would be gone
        // after the first.
        const QByteArray p = lineNet.toLatin1();
        addLine(list, p.constData(), 1, "0.23");
        addLine(list, p.constData(), 1, "0.23");
        // The three flags are, in order: values from gross, VAT summed per line instead of per
        // rate, and services only.
        QTEST(s2(list.KwotaVat(m("0.23"), false, false, false)), "perRate");
        QTEST(s2(list.KwotaVat(m("0.23"), false, true, false)), "asSum");
        // With a single rate in the list, asking for all rates must give the same amount as asking
        // for that rate.
        QTEST(s2(list.KwotaVat(VatCode::AllRates, false, false, false)), "perRate");
        QTEST(s2(list.KwotaVat(VatCode::AllRates, false, true, false)), "asSum");
    }

    void totals()
    {
        TTowary list;
        addLine(list, "10.00", 3, "0.23");                       // 30.00 / 6.90
        addLine(list, "19.99", 2, "0.08");                       // 39.98 / 3.20
        addLine(list, "100.00", 1, "-1");                        // exempt 100.00
        addLine(list, "0.33", 3, "0.23", false, "0", true);      // service 0.99 / 0.23
        const Money all = VatCode::AllRates;
        // 30.00 + 39.98 + 100.00 + 0.99; the exempt line counts in the turnover although it has no
        // VAT.
        QCOMPARE(s2(list.ObrotNetto(all, false, false, false)), QStringLiteral("170.97"));
        // VAT per rate: 0.23 x 30.99 = 7.1277 -> 7.13; 0.08 x 39.98 = 3.1984 -> 3.20; exempt ignored
        QCOMPARE(s2(list.KwotaVat(m("0.23"), false, false, false)), QStringLiteral("7.13"));
        // Each rate is rounded by itself and then added: 7.13 + 3.20.
        QCOMPARE(s2(list.KwotaVat(all, false, false, false)), QStringLiteral("10.33"));
        QCOMPARE(s2(list.KwotaVat(m("-1"), false, false, false)), QStringLiteral("0.00"));
        QCOMPARE(s2(list.ObrotNetto(m("-1"), false, false, false)), QStringLiteral("100.00"));
        // The gross total is the net total plus the VAT above, 170.97 + 10.33, so the three
        // figures agree.
        QCOMPARE(s2(list.ObrotBrutto(all, false, false, false)), QStringLiteral("181.30"));
        // Services only.
        QCOMPARE(s2(list.ObrotNetto(all, false, false, true)), QStringLiteral("0.99"));
        QCOMPARE(s2(list.KwotaVat(all, false, false, true)), QStringLiteral("0.23"));
    }

    void totalsGrossMode()
    {
        TTowary list;
        addLine(list, "12.30", 1, "0.23", true);
        addLine(list, "1.01", 3, "0.23", true); // 3.03
        addLine(list, "5.40", 1, "0.08", true);
        const Money all = VatCode::AllRates;
        // Per rate from the gross total: 15.33 x 0.23 / 1.23 = 2.8666 -> 2.87; 5.40 x 0.08 / 1.08 = 0.40
        QCOMPARE(s2(list.ObrotBrutto(all, true, false, false)), QStringLiteral("20.73"));
        QCOMPARE(s2(list.KwotaVat(all, true, false, false)), QStringLiteral("3.27"));
        // In gross mode the gross total is fixed and the net is what remains after VAT: 20.73 -
        // 3.27.
        QCOMPARE(s2(list.ObrotNetto(all, true, false, false)), QStringLiteral("17.46"));
        // Summed per line: 2.30 + 0.57 + 0.40
        QCOMPARE(s2(list.KwotaVat(all, true, true, false)), QStringLiteral("3.27"));
    }

    void cenyBrutto()
    {
        Owner o;
        addLine(o.current, "10.00", 5, "0.23");          // 12.30, quantity ignored
        addLine(o.current, "10.00", 1, "0.23", false, "10"); // mode 0: 12.30 x 0.9 = 11.07
        // Adds one gross unit price per line, 12.30 + 11.07. In mode 0 the unit price itself
        // carries no discount, so this sum has to take it off.
        QCOMPARE(s2(o.current.CenyBrutto()), QStringLiteral("23.37"));
    }

    void jpkUnitPrices()
    {
        TTowary list;
        TTowar* t = addLine(list, "0.1234", 3, "0.23");
        // The price is worked back from the rounded value of the line, 0.3702 rounded to 0.37, and
        // not taken from the stored 0.1234.
        QCOMPARE(s2(t->CenaNettoForJPK(false)), QStringLiteral("0.12")); // 0.37 / 3
        // A zero quantity cannot be divided by, so the unit prices are used instead: 0.1234 gives
        // 0.12 net and 0.1518 gives 0.15 gross.
        t->SetIlosc(0);
        QCOMPARE(s2(t->CenaNettoForJPK(false)), QStringLiteral("0.12"));
        QCOMPARE(s2(t->CenaBruttoForJPK(false)), QStringLiteral("0.15"));
    }

    void notificationsAndList()
    {
        Owner o;
        int fired = 0;
        o.current.OnChange = [&](TTowary&) { ++fired; };
        TTowar* t = addLine(o.current, "1.00", 1, "0.23");
        // Clears whatever adding the line has counted, so that only the setters below are
        // measured.
        fired = 0;
        // Setting a value that is already there must stay silent, otherwise a form that writes its
        // fields back would mark the document as changed.
        t->SetIlosc(1);
        t->SetNazwa(1, QStringLiteral("Towar"));
        QCOMPARE(fired, 0);
        t->SetIlosc(2);
        // The number 1.00 stays the same, but the base changes from net to gross, and that alone
        // is a change worth a notification.
        t->SetCenaBrutto(m("1.00")); // flag changes
        t->SetIsCenaBrutto(false);   // plain value
        // Three calls above, two notifications: SetIsCenaBrutto sets the flag without telling the
        // list.
        QCOMPARE(fired, 2);
        addLine(o.current, "2.00", 1, "0.23");
        fired = 0;
        // Positions outside the list are ignored without a notification; Count() is already one
        // past the last line.
        o.current.Delete(-1);
        o.current.Delete(o.current.Count());
        QCOMPARE(fired, 0);
        QCOMPARE(o.current.Count(), 2);
        // Takes the line at 1 and puts it at 0. The lines are moved and not copied, so the pointer
        // t still leads to its line, now at 1.
        o.current.Move(1, 0);
        QCOMPARE(o.current.Item(0)->Cena(), m("2.00"));
        QCOMPARE(o.current.IndexOf(t), 1);

        // Cursor
        o.current.First();
        QCOMPARE(o.current.CurrentTowar(), 0);
        o.current.Next();
        // The second step leaves the two-line list. Eof turns true, but the current index stays on
        // the last line, 1, so Eof has to be asked separately.
        o.current.Next();
        QVERIFY(o.current.Eof());
        QCOMPARE(o.current.CurrentTowar(), 1);
        // The lines are destroyed with the list's content, so t must not be used from here on. An
        // empty list is at its end at once and has no current line, which shows as -1.
        o.current.Clear();
        QVERIFY(o.current.Eof());
        QCOMPARE(o.current.CurrentTowar(), -1);
    }

    // Assign copies the 21 fields and notifies once; WZ stays, and so do a before line's flags.
    void assignCopiesAllButWZ()
    {
        TTowary a;
        // Each field gets a value of its own that differs from the default, so a field forgotten
        // in Assign fails one of the comparisons below.
        TTowar* src = a.NewTowar(QStringLiteral("S1"), QStringLiteral("Nazwa"), QStringLiteral("Name"),
                                 QStringLiteral("WZ 1/2026"), QStringLiteral("kg"), QStringLiteral("Kilo"),
                                 QStringLiteral("10.11"), 7, 2.5, m("3.3333"), true, true, 5, m("0.08"), m("2"), 3,
                                 m("4.3"), QStringLiteral("EUR"), QStringLiteral("001/A/NBP/2026"),
                                 QDate(2026, 1, 2), m("1.5"), true);
        Owner o;
        auto owned = std::make_unique<TTowarBylo>();
        // The plain pointer has to be taken before the move, because Add takes over ownership and
        // leaves owned empty.
        TTowarBylo* bylo = owned.get();
        o.before.Add(std::move(owned));
        bylo->SetDeleted(true);
        bylo->SetWZ(QStringLiteral("WZ 9/2026"));
        int fired = 0;
        // Connected only after the flags and WZ are set, so that the count covers Assign alone.
        o.before.OnChange = [&](TTowary&) { ++fired; };
        bylo->Assign(src);
        QCOMPARE(fired, 1);
        const TTowar* c = bylo;
        QCOMPARE(c->Symbol(), QStringLiteral("S1"));
        QCOMPARE(c->Nazwa1(), QStringLiteral("Nazwa"));
        QCOMPARE(c->Nazwa2(), QStringLiteral("Name"));
        QVERIFY(c->IsService());
        QCOMPARE(c->JM1(), QStringLiteral("kg"));
        QCOMPARE(c->JM2(), QStringLiteral("Kilo"));
        QCOMPARE(c->PKWIU(), QStringLiteral("10.11"));
        QCOMPARE(c->Ilosc(), 2.5);
        QCOMPARE(c->Cena(), m("3.3333"));
        QVERIFY(c->IsCenaBrutto());
        QCOMPARE(c->StawkaVat(), m("0.08"));
        QCOMPARE(c->GTU(), 5);
        QCOMPARE(c->Rabat(), m("2"));
        QCOMPARE(c->TowID(), 7);
        QCOMPARE(c->StoreID(), 3);
        QCOMPARE(c->PrevKurs(), m("4.3"));
        QCOMPARE(c->PrevWaluta(), QStringLiteral("EUR"));
        QCOMPARE(c->PrevNumerTabeli(), QStringLiteral("001/A/NBP/2026"));
        QCOMPARE(c->PrevDataPublikacji(), QDate(2026, 1, 2));
        QCOMPARE(c->PrevCena(), m("1.5"));
        QVERIFY(c->PrevPrintInTowar());
        QCOMPARE(c->WZ(), QStringLiteral("WZ 9/2026"));
        QVERIFY(bylo->Deleted());
        // A null source changes nothing and sends no notification.
        bylo->Assign(nullptr);
        QCOMPARE(fired, 1);

        // A list copy turns "before" lines into plain lines.
        TTowary d;
        // The list copy makes new plain lines and does not clone the type of each one, so the
        // deleted and changed flags of a "before" line are not carried over.
        d.Assign(&o.before);
        QVERIFY(dynamic_cast<TTowarBylo*>(d.Item(0)) == nullptr);
        QCOMPARE(d.Item(0)->Cena(), m("3.3333"));
        QCOMPARE(d.Item(0)->PrevCena(), m("1.5"));
    }

    void xmlRoundTrip()
    {
        // The texts hold ampersands, angle brackets, quotes and a line break, so the test covers
        // escaping on writing and its reversal on reading.
        TTowary list;
        TTowar* t = list.NewTowar(QStringLiteral("A&B <1>"), QStringLiteral("Śruba \"M6\" 'ocynk'\r\nlinia 2"),
                                  QStringLiteral("Schraube"), QStringLiteral("WZ<1>"), QStringLiteral("szt."),
                                  QStringLiteral("Stk."), QStringLiteral("25.94"), 12, 1.5, m("0.1234"), false, false,
                                  6, m("0.23"), m("2.5"), 4, m("4.2512"), QStringLiteral("EUR"),
                                  QStringLiteral("012/A/NBP/2026"), QDate(2026, 1, 19), m("0.0290"), true);
        QByteArray bytes;
        list.WriteData(bytes, QStringLiteral("Towar"));
        const QString xml = QString::fromUtf8(bytes);
        QVERIFY(xml.startsWith(QStringLiteral("  <Towar towid=\"12\">\r\n    <Tow_Symbol>A&amp;B &lt;1&gt;</Tow_Symbol>\r\n")));
        QVERIFY(xml.contains(QStringLiteral("<Tow_Nazwa1>Śruba &quot;M6&quot; 'ocynk'\r\nlinia 2</Tow_Nazwa1>")));
        // Quantity and price are written with four decimals and the comma set in init; the date
        // has a fixed year-month-day form.
        QVERIFY(xml.contains(QStringLiteral("    <Tow_Ilosc>1,5000</Tow_Ilosc>\r\n")));
        QVERIFY(xml.contains(QStringLiteral("    <Tow_Cena>0,1234</Tow_Cena>\r\n")));
        QVERIFY(xml.contains(QStringLiteral("    <Tow_StoreID>4</Tow_StoreID>\r\n")));
        QVERIFY(xml.contains(QStringLiteral("    <Tow_PrevDataPublikacji>2026-01-19</Tow_PrevDataPublikacji>\r\n")));
        QVERIFY(xml.endsWith(QStringLiteral("</Tow_PrevPrintInTowar>\r\n  </Towar>\r\n")));

        TXmlParser p;
        p.LoadFromBuffer(xml.toUtf8());
        QVERIFY(scanToStart(p) && p.IsStartTag(QStringLiteral("Towar")));
        TTowar r;
        // ScanXml gets no element name here, unlike that of a party, so the parser must already
        // stand on the line's start tag.
        r.ScanXml(p);
        QVERIFY(p.IsEndTag(QStringLiteral("Towar")));
        QCOMPARE(r.Symbol(), t->Symbol());
        QCOMPARE(r.Nazwa1(), t->Nazwa1());
        QCOMPARE(r.WZ(), t->WZ());
        QCOMPARE(r.Cena(), t->Cena());
        QCOMPARE(r.Rabat(), t->Rabat());
        QCOMPARE(r.Ilosc(), 1.5);
        QCOMPARE(r.GTU(), 6);
        QCOMPARE(r.StoreID(), 4);
        QCOMPARE(r.PrevKurs(), m("4.2512"));
        QCOMPARE(r.PrevNumerTabeli(), QStringLiteral("012/A/NBP/2026"));
        QCOMPARE(r.PrevDataPublikacji(), QDate(2026, 1, 19));
        QVERIFY(r.PrevPrintInTowar());
        QCOMPARE(r.TowID(), 12);
    }

    void xmlBeforeLineAndDefaults()
    {
        // Shows how tolerant reading is: a dot is accepted although the comma is set, "tak" counts
        // as true and "0" as false, and the Tow_Nowy element does not stop the reading.
        const QByteArray xml = "<ByloTowar towid=\"-1\">\r\n    <Tow_Nazwa1></Tow_Nazwa1>\r\n"
                               "    <Tow_Cena>1.5</Tow_Cena>\r\n    <Tow_Deleted>tak</Tow_Deleted>\r\n"
                               "    <Tow_Changed>0</Tow_Changed>\r\n    <Tow_Nowy>x</Tow_Nowy>\r\n</ByloTowar>";
        TXmlParser p;
        p.LoadFromBuffer(xml);
        p.Scan();
        TTowarBylo b;
        b.ScanXml(p);
        QCOMPARE(b.Nazwa1(), QStringLiteral("[Brak]")); // empty element keeps the default
        QCOMPARE(b.Cena(), m("1.5"));
        QVERIFY(b.Deleted());
        QVERIFY(!b.Changed());
        QByteArray out;
        b.WriteData(out, QStringLiteral("ByloTowar"));
        // Booleans are written in one form whatever was read, so "tak" goes out as 1.
        QVERIFY(out.contains(QByteArrayLiteral("    <Tow_Deleted>1</Tow_Deleted>\r\n    <Tow_Changed>0</Tow_Changed>\r\n")));
    }

    void xmlErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("cause");
        // The towid attribute is required on a line, whereas a party without an id is accepted
        // with -1.
        QTest::newRow("missing towid") << QByteArray("<Towar><Tow_Cena>1</Tow_Cena></Towar>") << "towid";
        QTest::newRow("non-numeric towid") << QByteArray("<Towar towid=\"x\"></Towar>") << "Nieprawidłowa wartość liczbowa: \"x\".";
        QTest::newRow("bad price") << QByteArray("<Towar towid=\"1\"><Tow_Cena>1,2,3</Tow_Cena></Towar>")
                                   << "Nieprawidłowa wartość liczbowa: \"1,2,3\".";
        QTest::newRow("bad date") << QByteArray("<Towar towid=\"1\"><Tow_PrevDataPublikacji>19.01.2026"
                                                "</Tow_PrevDataPublikacji></Towar>")
                                  << "Nieprawidłowa data: \"19.01.2026\".";
        QTest::newRow("bad boolean") << QByteArray("<Towar towid=\"1\"><Tow_JestBrutto>maybe</Tow_JestBrutto></Towar>")
                                     << "StrToBool convert error. Cannot convert string: maybe";
        // A file cut off in the text and one cut off inside a tag must both be reported as the end
        // of the file.
        QTest::newRow("truncated") << QByteArray("<Towar towid=\"1\"><Tow_Cena>1") << "koniec pliku";
        QTest::newRow("truncated tag") << QByteArray("<Towar towid=\"1\"><Tow_Cena") << "koniec pliku";
        QTest::newRow("bad entity") << QByteArray("<Towar towid=\"1\"><Tow_Symbol>a &bogus; b</Tow_Symbol></Towar>")
                                    << "encja";
    }
    // A line's rate is a code or a fraction below 1; the all-rates key and rates of 100 % and more
    // are refused where a file brings them in, and the totals never recurse on them.
    void lineRates_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("23 %") << "0,2300" << true;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("99.99 %") << "0,9999" << true;
        QTest::newRow("exempt") << "-1" << true;
        QTest::newRow("reverse charge") << "-4" << true;
        // As a rate of a line this value would be mistaken for the request for all rates, so it is
        // refused although it is a valid number.
        QTest::newRow("the all-rates key") << "10,0000" << false;
        QTest::newRow("500 %") << "5" << false;
        QTest::newRow("100 %") << "1" << false;
        QTest::newRow("no such code") << "-5" << false;
        QTest::newRow("negative fraction") << "-0,5" << false;
    }
    void lineRates()
    {
        QFETCH(QString, rate);
        QFETCH(bool, accepted);
        // The name is part of the input because the refusal quotes it to tell the user which line
        // is wrong.
        const QByteArray xml = "<Towar towid=\"1\"><Tow_Nazwa1>Śruba \"M8\"</Tow_Nazwa1><Tow_Cena>200</Tow_Cena>"
                               "<Tow_StawkaVAT>" + rate.toUtf8() + "</Tow_StawkaVAT></Towar>";
        TXmlParser p;
        p.LoadFromBuffer(xml);
        p.Scan();
        TTowar t;
        QString err;
        try {
            t.ScanXml(p);
        } catch (const KvError& e) {
            err = e.message();
        }
        // An empty message means that no error was thrown, so this one comparison covers accepted
        // and refused rates.
        QCOMPARE(err.isEmpty(), accepted);
        if (!accepted) {
            QVERIFY2(err.contains(QStringLiteral("Pozycja „Śruba \"M8\"”: niedozwolona stawka VAT")), qPrintable(err));
            // Only the row with the all-rates key goes on; for the other refused rates the message
            // is the whole test.
            if (Money::parse(rate) != VatCode::AllRates)
                return;
            // Set directly on the model, the key still gives totals instead of endless recursion.
            TTowary list;
            // The setter does not check the rate as the file reader does, so the key can still get
            // into a list this way.
            addLine(list, "200", 1, "0.23")->SetStawkaVat(Money::parse(rate));
            addLine(list, "100", 1, "0.23");
            // Only the second line counts: 100 x 0.23. The line with the all-rates key adds no
            // VAT.
            QCOMPARE(s2(list.KwotaVat(VatCode::AllRates, false, false, false)), QStringLiteral("23.00"));
        }
    }

    void csvLineRates_data()
    {
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("rate");
        // Whole numbers such as 23 are read as percent and divided by 100, with or without the
        // sign. "0,08" is already a fraction, and a negative code such as -4 is kept as it is.
        QTest::newRow("23") << "23" << "0.2300";
        QTest::newRow("23 %") << "23%" << "0.2300";
        QTest::newRow("fraction") << "0,08" << "0.0800";
        QTest::newRow("reverse charge code") << "-4" << "-4.0000";
        // The blank is dropped as a thousands separator: 1000 percent is 10, the value of the
        // all-rates key. An empty expected rate means that the line must be refused.
        QTest::newRow("1 000 becomes the all-rates key") << "1 000" << QString();
        QTest::newRow("500") << "500" << QString();
        QTest::newRow("100") << "100" << QString();
    }
    void csvLineRates()
    {
        QFETCH(QString, vat);
        QFETCH(QString, rate);
        QString got;
        try {
            // The tested rate is in the second data line. The header counts as row 1, which is why
            // an error speaks of row 3 while the parsed line is at index 1.
            const QList<TCsvLine> lines = ParseCsvLines(QStringLiteral("Nazwa;Cena;Ilość;VAT\nŚruba;1;1;23\nNakrętka;2;1;%1\n").arg(vat));
            got = lines.at(1).StawkaVat.toString(4);
        } catch (const KvError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("wierszu 3")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("niedozwolona stawka VAT")), qPrintable(e.message()));
        }
        // After an error got is still empty and equals the empty rate of a refused row; a rate
        // refused by mistake fails here too, because its row expects a number.
        QCOMPARE(got, rate);
    }

    void xmlErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, cause);
        TXmlParser p;
        p.LoadFromBuffer(xml);
        p.Scan();
        TTowar t;
        try {
            t.ScanXml(p);
            QFAIL("no error");
        } catch (const KvError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Błąd w pliku w pobliżu:\r\n\"(...) ")), qPrintable(e.message()));
            // For a line the message goes on after the excerpt with the cause, so the reason found
            // deep in the conversion still reaches the user.
            QVERIFY2(e.message().contains(QStringLiteral(" (...)\".\r\nTreść błędu: \r\n")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
        }
    }
};

QTEST_APPLESS_MAIN(TestTowar)
#include "tst_towar.moc"
