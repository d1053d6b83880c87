/*
 * Checks the printed layout that TDokReport makes of a document, and the jobs that print it. Most
 * tests call build(), which loads a sample, lets the test change it, applies the settings and runs
 * ReMakeReport. They then look at two stages: the design in Bands, whose views hold templates such
 * as "[T_PKWIU]", and the finished Pages, where the values are filled in. findView, countViews and
 * designTexts read the first; AllTexts and PageTexts read the second. Labels live outside the
 * document, so init() resets them before a test.
 */
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "document/doclabels.h"
#include "document/dokkorekta.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "output/dokform.h"
#include "output/makerep.h"
#include "output/pgreport.h"
#include "support/layoutsupport.h"

namespace {

// Gives the template lines joined with a bar, so a caption of two lines reads "first|second". A
// view that is not a memo gives an empty string and therefore matches no search for a text.
QString memoText(const TpgView* v)
{
    auto* m = dynamic_cast<const TpgMemoView*>(v);
    return m ? m->Memo.join(QLatin1Char('|')) : QString();
}

// The first design view whose template text contains `text`, and its band.
std::pair<TpgBand*, TpgMemoView*> findView(const TpgReport& r, const QString& text)
{
    // The search text must not be empty: each string contains the empty one, and the cast below
    // relies on a match having come from a memo.
    for (int i = 0; i < r.Bands.Count(); ++i) {
        for (const auto& v : r.Bands[i]->Views) {
            if (memoText(v.get()).contains(text))
                return {r.Bands[i], static_cast<TpgMemoView*>(v.get())};
        }
    }
    // Two nulls mean that the text is nowhere in the design, which is how some tests check that a
    // block was left out.
    return {nullptr, nullptr};
}

// Counts views and not occurrences: a memo that holds the text twice adds one.
int countViews(const TpgReport& r, const QString& text)
{
    int n = 0;
    for (int i = 0; i < r.Bands.Count(); ++i)
        for (const auto& v : r.Bands[i]->Views)
            n += memoText(v.get()).contains(text) ? 1 : 0;
    return n;
}

// Template texts of all views, band by band, for order checks.
QStringList designTexts(const TpgReport& r)
{
    // Views without text add an empty entry, so a position in this list is the position of a view
    // in the whole design, and two positions can be compared as earlier and later.
    QStringList out;
    for (int i = 0; i < r.Bands.Count(); ++i)
        for (const auto& v : r.Bands[i]->Views)
            out << memoText(v.get());
    return out;
}

// Gives -1 when nothing matches. As -1 is less than any position, a check of the form "before x"
// proves presence only together with an "after y" or ">= 0" on the same text.
int indexOf(const QStringList& list, const QString& text, int from = 0)
{
    for (int i = from; i < list.size(); ++i)
        if (list[i].contains(text))
            return i;
    return -1;
}

// Collects right edges and not widths, in the same order as ids() lists the columns, so the two
// lists can be read side by side.
QList<double> edges(const std::vector<TRepColumn>& cols)
{
    QList<double> out;
    for (const auto& c : cols)
        out << c.Right;
    return out;
}

QList<int> ids(const std::vector<TRepColumn>& cols)
{
    QList<int> out;
    for (const auto& c : cols)
        out << c.Id;
    return out;
}

// The setting switches the original/copy mark off, hence false to have the mark printed.
void markOn(TDokSprzedazy& d)
{
    d.Stngs().SetBool(QStringLiteral("DokOrigCopyOff2013"), false);
}

// The report works on the document owned by the loader. Members are destroyed in reverse order, so
// the report goes first, and as both are on the heap, returning a Built by value leaves their
// addresses unchanged.
struct Built {
    std::unique_ptr<TDokLoader> loader;
    std::unique_ptr<TDokReport> rep;
    TDokSprzedazy& dok() { return *loader->Dok(); }
    TpgReport& r() { return rep->Report(); }
};

Built build(const QString& sample, const TLayoutSettings& s = TLayoutSettings(),
            const std::function<void(TDokSprzedazy&)>& change = {})
{
    Built b;
    b.loader = BuildSample(sample);
    // The change is made before the report object exists, so the first layout already shows it.
    // The default is an empty function, which must not be called.
    if (change)
        change(*b.loader->Dok());
    b.rep = std::make_unique<TDokReport>(b.loader->Dok());
    // The settings are read while the layout is made, so setting them after ReMakeReport would
    // need another call.
    b.rep->Settings = s;
    b.rep->ReMakeReport();
    return b;
}

} // namespace

class TestMakeRep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitLayoutTests(); }
    // Runs before each test and each data row. The labels are shared by the whole program, and a
    // test that builds a document in another language leaves that language in force.
    void init() { DokLoadLabels(0); }

    void columnTable_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("gross");
        QTest::addColumn<bool>("pkwiu");
        QTest::addColumn<bool>("symbol");
        QTest::addColumn<bool>("rabat");
        QTest::addColumn<int>("typRabatu");
        QTest::addColumn<bool>("nettoBrutto");
        QTest::addColumn<QList<int>>("expectIds");
        QTest::addColumn<QList<double>>("expectEdges");
        // Edges need not grow along the list. Column 14 spans 128 to 168 and is the joint heading
        // of column 15, from 128 to 148, and column 16, from 148 to 168.
        QTest::newRow("net VAT invoice, no PKWIU, no discount")
            << 30 << false << false << false << false << 0 << false << QList<int>{0, 2, 5, 6, 7, 8, 14, 15, 16}
            << QList<double>{8, 63, 78, 93, 108, 128, 168, 148, 168};
        // PKWIU takes 20 units, from 63 to 83, and moves what follows. Column 15 shrinks from 20
        // to 9, from 148 to 157, so the table ends at 177 and not at 188.
        QTest::newRow("with PKWIU the rate column is narrow")
            << 30 << false << true << false << false << 0 << false << QList<int>{0, 2, 4, 5, 6, 7, 8, 14, 15, 16}
            << QList<double>{8, 63, 83, 98, 113, 128, 148, 177, 157, 177};
        // Here column 8 stands last, behind the pair under the joint heading: 14 ends at 208 and 8
        // takes the 20 units up to 228.
        QTest::newRow("gross, discount on the unit price, net and gross values")
            << 30 << true << false << true << true << 1 << true
            << QList<int>{0, 1, 2, 5, 6, 9, 13, 18, 10, 14, 15, 16, 8}
            << QList<double>{8, 33, 88, 103, 118, 133, 144, 159, 179, 208, 188, 208, 228};
        QTest::newRow("bill without VAT, discount on the value")
            << 20 << false << false << false << true << 0 << false << QList<int>{0, 2, 5, 6, 11, 13, 12}
            << QList<double>{8, 63, 78, 93, 108, 119, 139};
        // The table stops at column 6 even though a discount is asked for, so this document type
        // overrides the options that concern prices.
        QTest::newRow("goods issue note ends with the quantity")
            << 199 << false << true << false << true << 1 << false << QList<int>{0, 2, 4, 5, 6}
            << QList<double>{8, 63, 83, 98, 113};
    }

    void columnTable()
    {
        QFETCH(int, typ);
        QFETCH(bool, gross);
        QFETCH(bool, pkwiu);
        QFETCH(bool, symbol);
        QFETCH(bool, rabat);
        QFETCH(int, typRabatu);
        QFETCH(bool, nettoBrutto);
        QFETCH(QList<int>, expectIds);
        QFETCH(QList<double>, expectEdges);
        TGoodsColumnOptions o;
        o.DokTyp = typ;
        o.Gross = gross;
        o.Pkwiu = pkwiu;
        o.Symbol = symbol;
        o.RabatActive = rabat;
        o.TypRabatu = typRabatu;
        o.NettoBrutto = nettoBrutto;
        std::vector<TRepColumn> cols = GoodsColumnTable(o);
        QCOMPARE(ids(cols), expectIds);
        QCOMPARE(edges(cols), expectEdges);
        // Stretches or shrinks the table to the printed width of 180 by one factor for all edges.
        // With a table of 168 the edge 63 becomes 63 * 180 / 168 = 67.5.
        ScaleColumns(cols);
        QCOMPARE(cols.back().Right, 180.0);
        const double f = 180.0 / expectEdges.last();
        for (size_t i = 0; i < cols.size(); ++i)
            QVERIFY(qFuzzyCompare(cols[i].Right, expectEdges[qsizetype(i)] * f));
        // Column 15 is searched for because the bill and the goods issue note do not have it; for
        // them the caption check is skipped.
        const auto rate = std::find_if(cols.begin(), cols.end(), [](const TRepColumn& c) { return c.Id == 15; });
        // The full caption needs the wide column. Any one of PKWIU, symbol or the pair of net and
        // gross values makes the column narrow, and "%" is what fits.
        if (rate != cols.end())
            QCOMPARE(rate->Caption, (pkwiu || symbol || nettoBrutto) ? QStringLiteral("%") : DokLabel(QStringLiteral("StawkaVat")));
    }

    // The worked example: the cells of a net-price invoice without PKWIU on the page.
    void netInvoiceCells()
    {
        // With PKWIU emptied on all items the column disappears, and the table has the widths of
        // the first row of columnTable_data, 168 before scaling.
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), [](TDokSprzedazy& d) {
            for (int i = 0; i < d.Towary().Count(); ++i)
                d.Towary().Item(i)->SetPKWIU(QString());
        });
        // The expected places are the unscaled ones times this factor: the rate cell starts at 128
        // * 180 / 168, about 137.14.
        const double f = 180.0 / 168.0;
        auto [band, rate] = findView(b.r(), QStringLiteral("[T_StawkaVAT]"));
        QVERIFY(band && band->Typ == btData && band->Level == 1);
        QCOMPARE(rate->FX, 128 * f);
        QCOMPARE(rate->FWidth, 20 * f);
        QCOMPARE(rate->HAlign, haRight);
        QCOMPARE(rate->VAlign, vaBottom);
        auto [hband, span] = findView(b.r(), DokLabel(QStringLiteral("PodatekVat")));
        // The heading is printed again on each page the table reaches, and is kept with the band
        // after it so that it does not end a page alone.
        QVERIFY(hband && hband->Typ == btDataHeader && hband->BandRepeatHeader && hband->StickWithNext);
        QVERIFY(!span->Stretcheable);
        QCOMPARE(span->FX, 128 * f);
        QCOMPARE(span->FWidth, 40 * f);
        auto [hb2, rateHdr] = findView(b.r(), DokLabel(QStringLiteral("StawkaVat")));
        QCOMPARE(hb2, hband);
        // The heading has two levels: the joint caption spans both VAT columns, and the caption of
        // the rate starts 5 lower, beneath it.
        QCOMPARE(rateHdr->FY, 5.0);
        QCOMPARE(countViews(b.r(), QStringLiteral("[T_PKWIU]")), 0);
        QCOMPARE(countViews(b.r(), QStringLiteral("[T_Rabat]")), 0);
        // The cells of a row reach the height of the tallest: a long name in a narrow column.
        b.r().PrepareReport();
        const TpgView* name = nullptr;
        const TpgView* qty = nullptr;
        // Relies on the views of a page being in printing order: the first cell that reads exactly
        // "8" after the long name belongs to the same row.
        for (const auto& v : b.r().Pages[0]->Views) {
            auto* m = dynamic_cast<const TpgMemoView*>(v.get());
            // Memo1 holds the text with the values filled in, while Memo keeps the template. The
            // lines are joined because a long name may be stored in several.
            if (m && m->Memo1.join(QLatin1Char(' ')).startsWith(QStringLiteral("Krzesło tapicerowane")))
                name = m;
            if (name && !qty && m && m != name && m->Memo1 == QStringList{QStringLiteral("8")})
                qty = m;
        }
        QVERIFY(name && qty);
        // Without a cell that really grew, the equal heights checked next would prove nothing.
        QVERIFY(name->FHeight > 6);
        QCOMPARE(qty->FHeight, name->FHeight);
    }

    void pageNumbering_data()
    {
        QTest::addColumn<int>("numbering");
        QTest::addColumn<double>("titleWidth");
        QTest::addColumn<bool>("inHeader");
        QTest::addColumn<bool>("inFooter");
        // A page number in the header takes half the line, so the title box is 90 wide; in the
        // other two cases the title has all 180.
        QTest::newRow("in the header") << 0 << 90.0 << true << false;
        QTest::newRow("in the footer") << 1 << 180.0 << false << true;
        QTest::newRow("none") << 2 << 180.0 << false << false;
    }

    void pageNumbering()
    {
        QFETCH(int, numbering);
        QFETCH(double, titleWidth);
        QFETCH(bool, inHeader);
        QFETCH(bool, inFooter);
        TLayoutSettings s;
        s.PageNumbering = numbering;
        Built b = build(QStringLiteral("faktura"), s);
        TpgBand* header = b.r().Bands[0];
        QCOMPARE(header->Typ, btPageHeader);
        QVERIFY(!header->Stretcheable);
        QCOMPARE(header->Views[0]->FWidth, titleWidth);
        QCOMPARE(memoText(header->Views[0]), QStringLiteral("[Tytul] [Numer]"));
        // A line under the header and, in the footer, a line above the number mark off the text
        // between them.
        QCOMPARE(header->Views[0]->FrameEdges, TFrameEdges(feBottom));
        const QString number = DokLabel(QStringLiteral("Strona")) + QStringLiteral(" [_page]");
        // The number is looked for by its template. When numbering is off both results are null,
        // and the last comparison of the test demands just that.
        auto [band, view] = findView(b.r(), number);
        QCOMPARE(band == header, inHeader);
        QCOMPARE(band && band->Typ == btPageFooter, inFooter);
        if (inFooter) {
            QCOMPARE(view->FrameEdges, TFrameEdges(feTop));
            QCOMPARE(b.r().Bands[1], band); // the lowest footer
        }
        QCOMPARE(!band, !inHeader && !inFooter);
    }

    void headerOnFirstPage()
    {
        TLayoutSettings s;
        s.PageHeaderOnFirst = false;
        Built b = build(QStringLiteral("faktura_dluga"), s);
        QVERIFY(b.rep->PagesCount() >= 2);
        // Pages are indexed from 0 and numbered from 1, so index 0 would carry "Strona 1" if the
        // first page had a header.
        QVERIFY(!PageTexts(b.r(), 0).contains(QStringLiteral("Strona 1")));
        QVERIFY(PageTexts(b.r(), 1).contains(QStringLiteral("Strona 2")));
        // Counting compares whole entries, so the second page has to show the document's title and
        // number exactly once, as the header sets them.
        QCOMPARE(PageTexts(b.r(), 1).count(QStringLiteral("Faktura FV/156/12/2026")), 1);
    }

    // The long invoice: its page count, the table header on every page, the totals once.
    void longInvoicePages()
    {
        Built b = build(QStringLiteral("faktura_dluga"));
        // The exact count is a guard for the whole layout: a change of margins, fonts or row
        // heights that moves the page breaks shows up here.
        QCOMPARE(b.rep->PagesCount(), 4);
        const QString lp = DokLabel(QStringLiteral("Lp"));
        for (int p = 0; p < b.rep->PagesCount(); ++p)
            QVERIFY2(PageTexts(b.r(), p).contains(lp), qPrintable(QString::number(p + 1)));
        const QStringList all = AllTexts(b.r());
        // One entry per line of the invoice: a row lost or printed twice at a page break would
        // change the number.
        QCOMPARE(all.filter(QStringLiteral("Listwa przypodłogowa")).size(), 90);
        QCOMPARE(all.filter(DokLabel(QStringLiteral("DoZaplaty")) + QLatin1Char(':')).size(), 1);
    }

    void parties_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<bool>("envelope");
        QTest::addColumn<bool>("sellerOnRight");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<QList<double>>("ws");
        QTest::newRow("two columns") << "faktura" << QString() << false << false << 2 << QList<double>{0, 92}
                                     << QList<double>{88, 88};
        // Three columns of 58 start at 0, 62 and 122 and so end at 58, 120 and 180. Two columns of
        // 88 start at 0 and 92 and end at 88 and 180.
        QTest::newRow("recipient gives three") << "faktura" << "Magazyn Nowy Targ" << false << false << 3
                                               << QList<double>{0, 62, 122} << QList<double>{58, 58, 58};
        QTest::newRow("bill with recipient") << "rachunek" << "Magazyn" << false << false << 3
                                             << QList<double>{0, 62, 122} << QList<double>{58, 58, 58};
        // For a window envelope the buyer's column is 67 wide wherever it stands: it begins at 110
        // on the right, or at 0 on the left with the seller starting at 92.
        QTest::newRow("envelope, buyer on the right") << "faktura" << QString() << true << false << 2
                                                      << QList<double>{0, 110} << QList<double>{88, 67};
        QTest::newRow("envelope, buyer on the left") << "faktura" << QString() << true << true << 2
                                                     << QList<double>{0, 92} << QList<double>{67, 88};
        QTest::newRow("receipt without buyer") << "paragon" << QString() << false << false << 1
                                               << QList<double>{0} << QList<double>{88};
    }

    void parties()
    {
        QFETCH(QString, sample);
        QFETCH(QString, recipient);
        QFETCH(bool, envelope);
        QFETCH(bool, sellerOnRight);
        QFETCH(int, columns);
        QFETCH(QList<double>, xs);
        QFETCH(QList<double>, ws);
        TLayoutSettings s;
        s.EnvelopePrint = envelope;
        s.SellerOnRight = sellerOnRight;
        // The name is set in all rows. An empty one leaves the recipient's column out, and a
        // filled one adds the third.
        Built b = build(sample, s, [&](TDokSprzedazy& d) { d.Odbiorca().SetName(recipient); });
        auto [names, seller] = findView(b.r(), QStringLiteral("[SprzedNazwa]"));
        QVERIFY(names && names->Typ == btReportTitle && names->StickWithNext);
        QCOMPARE(names->Views.Count(), columns);
        // The envelope layout moves the names down by 15.
        QCOMPARE(names->MarginTop, envelope ? 15.0 : 0.0);
        for (int i = 0; i < columns; ++i) {
            QCOMPARE(names->Views[i]->FX, xs[i]);
            QCOMPARE(names->Views[i]->FWidth, ws[i]);
            QVERIFY(names->Views[i]->Stretcheable);
            QVERIFY(static_cast<TpgMemoView*>(names->Views[i])->Font.Bold);
        }
        // With the seller on the right the first view is the buyer's, so the seller is expected at
        // index 1 of the same band.
        QCOMPARE(memoText(names->Views[sellerOnRight ? 1 : 0]), QStringLiteral("[SprzedNazwa]"));
        // Captions, addresses and tax numbers follow the same columns.
        for (const char* t : {"[SprzedAdres]", "[NIP_Sp_Label][SprzedNIP]"})
            QCOMPARE(findView(b.r(), QLatin1String(t)).first->Views.Count(), columns);
        auto [caps, sellerCap] = findView(b.r(), DokLabel(QStringLiteral("Sprzedawca")) + QLatin1Char(':'));
        QCOMPARE(caps->Views.Count(), columns);
        QVERIFY(!caps->Stretcheable);
        QCOMPARE(sellerCap->FX, xs[sellerOnRight ? 1 : 0]);
        // The receipt has no buyer, so the buyer's template must be missing altogether and not
        // merely print as empty.
        QCOMPARE(countViews(b.r(), QStringLiteral("[NabNazwa]")), sample == QLatin1String("paragon") ? 0 : 1);
        QCOMPARE(countViews(b.r(), QStringLiteral("[OdbNazwa]")), columns == 3 ? 1 : 0);
    }

    // Which blocks follow the lines table, by type.
    void blocksAfterTable_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("payment");
        QTest::newRow("VAT invoice") << "faktura" << true << true;
        QTest::newRow("bill: no VAT, but a payment block") << "rachunek" << false << true;
        QTest::newRow("receipt: summary, no payment block") << "paragon" << true << false;
    }

    void blocksAfterTable()
    {
        QFETCH(QString, sample);
        QFETCH(bool, summary);
        QFETCH(bool, payment);
        Built b = build(sample);
        // The VAT column of the lines table and the VAT summary come and go together: the bill has
        // neither, the other two have both.
        QCOMPARE(countViews(b.r(), QStringLiteral("[S_ObrotNetto]")), summary ? 1 : 0);
        QCOMPARE(countViews(b.r(), QStringLiteral("[T_KwotaVAT]")), summary ? 1 : 0);
        QCOMPARE(countViews(b.r(), QStringLiteral("[FormaPl1]")), payment ? 1 : 0);
        QCOMPARE(countViews(b.r(), QStringLiteral("[KontoBankowe1]")), payment ? 1 : 0);
        // The amount due does not depend on the payment block: the receipt prints it although it
        // has no such block.
        QCOMPARE(countViews(b.r(), QStringLiteral("[DoZaplaty]")), 1);
        const QStringList texts = AllTexts(b.r());
        QVERIFY(!texts.filter(DokLabel(QStringLiteral("DoZaplaty"))).isEmpty());
    }

    void correctionSummaries_data()
    {
        QTest::addColumn<bool>("two");
        QTest::newRow("one summary of differences") << false;
        QTest::newRow("two summaries and the total") << true;
    }

    void correctionSummaries()
    {
        QFETCH(bool, two);
        Built b = build(QStringLiteral("korekta"), TLayoutSettings(), [&](TDokSprzedazy& d) {
            d.Stngs().SetBool(QStringLiteral("DokShowKorDwaPodsumowania"), two);
        });
        const QStringList t = designTexts(b.r());
        // The two captions divide the design, and each block is placed by comparing its position
        // with theirs. Variables beginning with TB_ belong to the table before the correction,
        // those with T_ to the one after it.
        const int before = indexOf(t, DokLabel(QStringLiteral("Bylo")));
        const int after = indexOf(t, DokLabel(QStringLiteral("PowinnoByc")));
        QVERIFY(before >= 0 && after > before);
        QVERIFY(indexOf(t, QStringLiteral("[TB_Nazwa1]")) > before);
        QVERIFY(indexOf(t, QStringLiteral("[TB_Nazwa1]")) < after);
        QVERIFY(indexOf(t, QStringLiteral("[T_Nazwa1]")) > after);
        const QString korTitle = DokLabel(QStringLiteral("Dotyczy")) + QStringLiteral(": [Dotyczy] [DotyczyZDnia]");
        QCOMPARE(countViews(b.r(), korTitle), 1);
        if (!two) {
            QCOMPARE(countViews(b.r(), QStringLiteral("[S_ObrotNetto]")), 1);
            QVERIFY(indexOf(t, QStringLiteral("[S_ObrotNetto]")) > after);
            // The closing bracket is left out on purpose, so the check covers all the totals whose
            // names begin this way.
            QCOMPARE(countViews(b.r(), QStringLiteral("[KorRazem")), 0);
            QCOMPARE(countViews(b.r(), DokLabel(QStringLiteral("PodsumKorekty"))), 0);
        } else {
            // With two summaries S1_ belongs to the state before and S2_ to the state after. The
            // total heading and the differences have to come behind both.
            QVERIFY(indexOf(t, QStringLiteral("[S1_ObrotNetto]")) > before);
            QVERIFY(indexOf(t, QStringLiteral("[S1_ObrotNetto]")) < after);
            QVERIFY(indexOf(t, QStringLiteral("[S2_KwotaVat]")) > after);
            const int total = indexOf(t, DokLabel(QStringLiteral("PodsumKorekty")));
            QVERIFY(total > indexOf(t, QStringLiteral("[S2_KwotaVat]")));
            QVERIFY(indexOf(t, QStringLiteral("[KorRazemObrotBrutto]")) > total);
            auto [band, roz] = findView(b.r(), DokLabel(QStringLiteral("Roznica")));
            QVERIFY(band && band->Typ == btData);
            // Printed once: the difference row reads no dataset.
            QCOMPARE(AllTexts(b.r()).filter(DokLabel(QStringLiteral("Roznica"))).size(), 1);
        }
        // The amount due and the payment block come once, after the after-table.
        QCOMPARE(countViews(b.r(), QStringLiteral("[DoZaplaty]")), 1);
        QVERIFY(indexOf(t, QStringLiteral("[DoZaplaty]")) > after);
    }

    void bilingualOrder_data()
    {
        QTest::addColumn<int>("translationLayout");
        QTest::newRow("Polish first") << 0;
        QTest::newRow("foreign first") << 1;
    }

    void bilingualOrder()
    {
        QFETCH(int, translationLayout);
        TLayoutSettings s;
        s.TranslationLayout = translationLayout;
        Built b = build(QStringLiteral("faktura_eur_de"), s);
        const QStringList t = designTexts(b.r());
        // The ending 1 marks cells of the Polish copy and 2 those of the foreign one. The
        // separator has to lie between them, whichever comes first.
        const int pl = indexOf(t, QStringLiteral("[T_Nazwa1]"));
        const int de = indexOf(t, QStringLiteral("[T_Nazwa2]"));
        const int sep = indexOf(t, QStringLiteral("Tłumaczenie"));
        QVERIFY(pl >= 0 && de >= 0 && sep >= 0);
        if (translationLayout == 0)
            QVERIFY(pl < sep && sep < de);
        else
            QVERIFY(de < sep && sep < pl);
        // Each copy has its own summary, amount due and payment block in its language.
        QVERIFY(indexOf(t, QStringLiteral("[S_StawkaVat1]")) >= 0);
        QVERIFY(indexOf(t, QStringLiteral("[S_StawkaVat2]")) >= 0);
        // Both copies print the amount due through the same variable, so its template stands in
        // the design twice.
        QCOMPARE(countViews(b.r(), QStringLiteral("[DoZaplaty]")), 2);
        QVERIFY(indexOf(t, QStringLiteral("[FormaPl2]")) >= 0);
        QVERIFY(indexOf(t, QStringLiteral("[KontoBankowe2]")) >= 0);
        // Polish captions in the Polish copy, German in the other; the document's labels stay.
        QVERIFY(indexOf(t, DokLangTable(0, QStringLiteral("TabelaTowarow"))) >= 0);
        // The label table is picked by number, here 2 for German, while the document's language 1
        // means German together with Polish. Building must not leave the document on either of the
        // single languages.
        QVERIFY(indexOf(t, DokLangTable(2, QStringLiteral("TabelaTowarow"))) >= 0);
        QCOMPARE(b.dok().Jezyk(), 1);
        // Currency marks in the headers.
        QVERIFY(indexOf(t, QStringLiteral("([Waluta]/PLN)")) >= 0);
        // In the design the currency is still a variable; on the page it has become the document's
        // own, EUR.
        const QString all = AllTexts(b.r()).join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("(EUR/PLN)")));
    }

    void languageCopies_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("jezyk");
        QTest::addColumn<QString>("polishCell");
        QTest::addColumn<QString>("foreignCell");
        QTest::addColumn<int>("polish");
        QTest::addColumn<int>("foreign");
        // In these rows language 3 prints a Polish copy as well, 4 and 6 print the foreign copy
        // alone, and 0 the Polish one alone. The two counts say how many copies of each are
        // expected.
        QTest::newRow("English note with Polish") << "nota" << 3 << "[PNK_Tresc]" << "[PNK_Tresc2]" << 1 << 1;
        QTest::newRow("English note alone") << "nota" << 4 << "[PNK_Tresc]" << "[PNK_Tresc2]" << 0 << 1;
        QTest::newRow("French invoice alone") << "faktura" << 6 << "[S_StawkaVat1]" << "[S_StawkaVat2]" << 0 << 1;
        QTest::newRow("Polish invoice") << "faktura" << 0 << "[S_StawkaVat1]" << "[S_StawkaVat2]" << 1 << 0;
    }

    void languageCopies()
    {
        QFETCH(QString, sample);
        QFETCH(int, jezyk);
        QFETCH(QString, polishCell);
        QFETCH(QString, foreignCell);
        QFETCH(int, polish);
        QFETCH(int, foreign);
        Built b = build(sample, TLayoutSettings(), [&](TDokSprzedazy& d) { d.SetJezyk(jezyk); });
        QCOMPARE(countViews(b.r(), polishCell), polish);
        QCOMPARE(countViews(b.r(), foreignCell), foreign);
        // The separator is wanted only between two copies: 1 + 1 gives one, while a single copy
        // gives none.
        QCOMPARE(countViews(b.r(), DokLabel(QStringLiteral("Tlumaczenie"))), polish + foreign == 2 ? 1 : 0);
        QCOMPARE(b.dok().Jezyk(), jezyk);
        // The document's own labels are in force again after the build.
        QCOMPARE(DokLabelsIndex(), jezyk);
    }

    void pictures()
    {
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("zepsute.jpg"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file exists and has a picture's extension but no picture in it, so checking that the
        // file is there is not enough for the builder to leave it out.
        f.write("not a picture");
        // Closing writes the buffered bytes out before the builder opens the same file.
        f.close();
        const QString logo = QStringLiteral(KV_TEST_DATA "/layout/logo.png");
        // Lists the pictures in design order with the kind of band each is in. The pointers belong
        // to the report and last only until it is rebuilt.
        auto pictureBands = [](const TpgReport& r) {
            QList<std::pair<TBandType, const TpgPictureView*>> out;
            for (int i = 0; i < r.Bands.Count(); ++i)
                for (const auto& v : r.Bands[i]->Views)
                    if (auto* p = dynamic_cast<const TpgPictureView*>(v.get()))
                        out << std::pair{r.Bands[i]->Typ, p};
            return out;
        };
        TLayoutSettings s;
        s.BGFileName = logo;
        s.LogoFileName = logo;
        s.LogoWidth = 40;
        s.SignFileName = broken; // unreadable: left out rather than printed as a placeholder
        Built b = build(QStringLiteral("faktura"), s);
        auto pics = pictureBands(b.r());
        QCOMPARE(pics.size(), 2);
        // Positions count from the printed area, so -15 reaches the paper's edge: 180 and twice 15
        // give the 210 of an A4 sheet. The background fills the sheet even if its proportions have
        // to change.
        QCOMPARE(pics[0].first, btOverlay);
        QCOMPARE(pics[0].second->FX, -15.0);
        QCOMPARE(pics[0].second->FY, -15.0);
        QCOMPARE(pics[0].second->FWidth, 210.0);
        QCOMPARE(pics[0].second->FHeight, 297.0);
        QVERIFY(!pics[0].second->KeepRatio);
        QCOMPARE(pics[1].first, btPageFooter);
        // The logo is centred in the printed width: (180 - 40) / 2 = 70.
        QCOMPARE(pics[1].second->FX, 70.0);
        QCOMPARE(pics[1].second->FWidth, 40.0);
        // The second build swaps the parts: now the background is the unreadable file and the
        // signature is a good one, so two pictures are expected again.
        s.DocTemplate = 1;
        s.BGFileName = broken;
        s.SignFileName = logo;
        Built d1 = build(QStringLiteral("faktura"), s);
        pics = pictureBands(d1.r());
        QCOMPARE(pics.size(), 2);
        QCOMPARE(pics[0].first, btReportTitle); // the logo in the heading
        QCOMPARE(pics[0].second->FX, 2.0);
        QCOMPARE(pics[1].first, btReportSummary); // the signature in the issuer's column
        QCOMPARE(pics[1].second->FY, 4.0);
        QCOMPARE(pics[1].second->FWidth, 90.0);
        // The information text hangs below the logo, so its place follows from the height the logo
        // gets.
        QCOMPARE(findView(d1.r(), QStringLiteral("[Info]")).second->BelowView, pics[0].second);
    }

    void orderNumberAndEmptyBands()
    {
        TLayoutSettings s;
        Built without = build(QStringLiteral("faktura"), s);
        const QString z = DokLabel(QStringLiteral("NumerZamow"));
        QCOMPARE(countViews(without.r(), z), 0);
        Built with = build(QStringLiteral("faktura"), s, [](TDokSprzedazy& d) { d.SetNumerZamow(QStringLiteral("ZAM-77")); });
        QCOMPARE(countViews(with.r(), z), 1);
        // In the first design the order number is an entry of its own, so the whole text is
        // compared.
        QVERIFY(AllTexts(with.r()).contains(z + QStringLiteral(": ZAM-77")));
        s.DocTemplate = 1;
        Built d1 = build(QStringLiteral("faktura"), s, [](TDokSprzedazy& d) { d.SetNumerZamow(QStringLiteral("ZAM-77")); });
        // In the second design the number may share a memo with other lines, so it is searched for
        // in the joined text.
        QVERIFY(AllTexts(d1.r()).join(QLatin1Char('|')).contains(z + QStringLiteral(": ZAM-77")));
        // No contract heading: its band takes no space and leaves no box on the page.
        QCOMPARE(countViews(without.r(), QStringLiteral("[NaglUmowy]")), 1);
        // Views on a page keep their template, so a box left by the empty heading would be found
        // even though it shows nothing.
        for (const auto& v : without.r().Pages[0]->Views)
            QVERIFY(!memoText(v.get()).contains(QStringLiteral("[NaglUmowy]")));
    }

    // A correction names the corrected invoice with its issue date wherever the date is known.
    void correctionNamesInvoiceDate_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<bool>("dateKnown");
        QTest::addColumn<QString>("line");
        const QString known = QStringLiteral("Dotyczy: Faktura VAT FV/154/12/2026 z dnia 2026-12-10");
        QTest::newRow("design 1, date known") << 0 << true << known;
        QTest::newRow("design 2, date known") << 1 << true << known;
        QTest::newRow("older file without the date") << 0 << false << QStringLiteral("Dotyczy: Faktura VAT FV/154/12/2026");
    }
    void correctionNamesInvoiceDate()
    {
        QFETCH(int, design);
        QFETCH(bool, dateKnown);
        QFETCH(QString, line);
        // The fixture is read as bytes and not through BuildSample, so the date can be cut out
        // before the loader parses the file.
        QFile f(FixturePath(QStringLiteral("korekta")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray xml = f.readAll();
        // The replaced text has to match the fixture exactly, with its two spaces and CR LF. If it
        // did not, the date would stay and the last check would fail.
        if (!dateKnown)
            xml.replace("  <DotyczyData>2026-12-10</DotyczyData>\r\n", "");
        TDokLoader loader;
        loader.OpenXml(xml);
        TDokReport rep(loader.Dok());
        rep.Settings.DocTemplate = design;
        rep.ReMakeReport();
        const QString all = AllTexts(rep.Report()).join(QLatin1Char('\n'));
        // The line break added to the search makes the line end there, so the row without a date
        // cannot pass with a date printed behind the number.
        QVERIFY2(all.contains(line + QLatin1Char('\n')), qPrintable(all.left(400)));
        QVERIFY(dateKnown || !all.contains(QStringLiteral("z dnia")));
    }

    void designTwoTitle()
    {
        TLayoutSettings s;
        s.DocTemplate = 1;
        Built b = build(QStringLiteral("korekta"), s, markOn);
        auto [band, title] = findView(b.r(), QStringLiteral("[Tytul] [Numer]"));
        // The first match is the page header; the title band is a report title.
        for (int i = 0; i < b.r().Bands.Count(); ++i) {
            TpgBand* bd = b.r().Bands[i];
            // The title band is told from the page header by its kind and from other title bands
            // by having two views, the first with exactly this template.
            if (bd->Typ == btReportTitle && bd->Views.Count() == 2 && memoText(bd->Views[0]) == QStringLiteral("[Tytul] [Numer]"))
                band = bd;
        }
        QVERIFY(band && !band->Stretcheable);
        QCOMPARE(band->MarginTop, 2.0);
        QCOMPARE(band->MarginBottom, 4.0);
        auto* sub = static_cast<TpgMemoView*>(band->Views[1]);
        // The subtitle is placed relative to the title, so a title that needs more height pushes
        // it down.
        QCOMPARE(sub->BelowView, band->Views[0]);
        QCOMPARE(sub->Memo.first(), DokLabel(QStringLiteral("Dotyczy")) + QStringLiteral(": [Dotyczy] [DotyczyZDnia]"));
        // The mark is a line of the subtitle in this design, and has no box of its own beside the
        // title.
        QVERIFY(sub->Memo.contains(QStringLiteral("[oryg_kopia]")));
        // Design 2 has no page footers for the information text and logo.
        for (int i = 0; i < b.r().Bands.Count(); ++i)
            QVERIFY(b.r().Bands[i]->Typ != btPageFooter);
        QCOMPARE(countViews(b.r(), QStringLiteral("[Info]")), 1);
    }

    void origCopyMark()
    {
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), markOn);
        QCOMPARE(countViews(b.r(), QStringLiteral("[oryg_kopia]")), 1);
        // A document in its default print mode shows both words with a slash between them.
        QVERIFY(AllTexts(b.r()).contains(DokLabel(QStringLiteral("Oryginal")) + QStringLiteral(" / ") + DokLabel(QStringLiteral("Kopia"))));
        Built off = build(QStringLiteral("faktura"), TLayoutSettings(), [](TDokSprzedazy& d) {
            d.Stngs().SetBool(QStringLiteral("DokOrigCopyOff2013"), true);
        });
        QCOMPARE(countViews(off.r(), QStringLiteral("[oryg_kopia]")), 0);
        auto [band, title] = findView(off.r(), QStringLiteral("[Tytul] [Numer]"));
        Q_UNUSED(band);
        // page header first; the title box of the title band spans the width
        bool wide = false;
        for (int i = 0; i < off.r().Bands.Count(); ++i) {
            TpgBand* bd = off.r().Bands[i];
            // Without the mark no box stands at the right, so the title takes all 180 and has to
            // draw the right edge of the frame itself.
            if (bd->Typ == btReportTitle && memoText(bd->Views[0]).startsWith(QStringLiteral("[Tytul]")))
                wide = bd->Views[0]->FWidth == 180 && (bd->Views[0]->FrameEdges & feRight);
        }
        QVERIFY(wide);
    }

    void saleDateRow_data()
    {
        QTest::addColumn<QDate>("sale");
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("switchCaption");
        QTest::addColumn<QString>("caption");
        // An empty expected caption means that the row is not printed. That happens only when the
        // sale date equals the issue date and the setting does not force the row.
        QTest::newRow("same as the issue date: hidden") << QDate(2026, 12, 10) << false << false << QString();
        QTest::newRow("other date") << QDate(2026, 12, 8) << false << false << QStringLiteral("DataSprz");
        QTest::newRow("always visible") << QDate(2026, 12, 10) << true << false << QStringLiteral("DataSprz");
        QTest::newRow("delivery caption") << QDate(2026, 12, 8) << false << true << QStringLiteral("DataZakDostawy");
    }

    void saleDateRow()
    {
        QFETCH(QDate, sale);
        QFETCH(bool, always);
        QFETCH(bool, switchCaption);
        QFETCH(QString, caption);
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), [&](TDokSprzedazy& d) {
            d.SetDataSprz(sale);
            d.Stngs().SetBool(QStringLiteral("DokDataZakDostAlwaysVisible"), always);
            d.Stngs().SetBool(QStringLiteral("DokDataZakDostSwitch"), switchCaption);
        });
        auto [band, value] = findView(b.r(), QStringLiteral("[DataSprz]"));
        QCOMPARE(band != nullptr, !caption.isEmpty());
        // A label may hold a line break. memoText joins lines with a bar, so the break in the
        // expected label is turned into one before comparing.
        if (band)
            QCOMPARE(memoText(band->Views[0]), QString(DokLabel(caption) + QLatin1Char(':')).replace(QStringLiteral("\r\n"), QStringLiteral("|")));
    }

    void signaturesAndRemarks()
    {
        TLayoutSettings s;
        // The issuer moves to the right half, which starts at 90 of the 180, and the receiver
        // takes the left half from 0. Names and their captions have to move together.
        s.WyglWystawilZPrawej = true;
        Built b = build(QStringLiteral("faktura"), s, [](TDokSprzedazy& d) {
            d.Stngs().SetBool(QStringLiteral("DokShowUwagiWord"), true);
        });
        auto [band, issuer] = findView(b.r(), QStringLiteral("[Wystawil]"));
        QVERIFY(band && band->Typ == btReportSummary);
        QCOMPARE(band->Height, 26.0);
        QCOMPARE(issuer->FX, 90.0);
        // Spaces and empty lines around the issuer's name are kept, since trimming them would move
        // the text inside its box.
        QVERIFY(!issuer->TrimWhiteChars);
        QCOMPARE(findView(b.r(), QStringLiteral("[WystLabel]")).second->FX, 90.0);
        QCOMPARE(findView(b.r(), QStringLiteral("[OdebrLabel]")).second->FX, 0.0);
        // The remarks are running text and are set to both margins.
        QCOMPARE(findView(b.r(), QStringLiteral("[Uwagi]")).second->HAlign, haJustify);
        const QStringList texts = AllTexts(b.r());
        QVERIFY(texts.contains(QStringLiteral("Jan Kowalski")));
        QVERIFY(texts.contains(DokLabel(QStringLiteral("Uwagi")) + QLatin1Char(':')));
    }

    void intraEuNote()
    {
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), [](TDokSprzedazy& d) {
            auto l = BuildSample(QStringLiteral("faktura"));
            Q_UNUSED(l);
            d.SetVatInfo(QStringLiteral("Odwrotne obciążenie [art. 17]"));
        });
        QCOMPARE(countViews(b.r(), QStringLiteral("[UwagaVat_")), 0); // only type 31 has it
        TDokLoader l;
        l.OpenNew(31);
        // This value is a marker and not a text: the report prints the standard note from the
        // labels for it.
        l.Dok()->SetVatInfo(QStringLiteral("#old#"));
        TDokReport rep(l.Dok());
        rep.ReMakeReport();
        QVERIFY(AllTexts(rep.Report()).contains(DokLabel(QStringLiteral("UwagaVATUE"))));
        // Brackets normally name a variable. Text that comes from a value must not be expanded
        // again, so "[art. 42 ust. 1]" has to print as it stands.
        l.Dok()->SetVatInfo(QStringLiteral("Dostawa zwolniona [art. 42 ust. 1]"));
        // The same report is made again, so this also shows that it takes the note from the
        // document each time and keeps no old one.
        rep.ReMakeReport();
        QVERIFY(AllTexts(rep.Report()).contains(QStringLiteral("Dostawa zwolniona [art. 42 ust. 1]")));
    }

    // Crowded tables and large foreign amounts: no amount is broken at its decimal comma or
    // thousands space or runs out of its box, and no caption is cut inside a word.
    void amountsKeptWhole_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("text");
        QTest::newRow("value in a crowded table") << "faktura" << "711 627,53";
        // The gross follows from the net in the row above: 23% of 711 627,53 is 163 674,33, and
        // together they give 875 301,86.
        QTest::newRow("gross value beside it") << "faktura" << "875 301,86";
        QTest::newRow("rate in the narrow rate column") << "faktura" << "23%";
        QTest::newRow("discount caption") << "faktura" << "Rabat";
        QTest::newRow("amount left to pay in EUR and PLN") << "faktura_eur_de" << "188.458,14 € (794 068,37 zł)";
    }

    void amountsKeptWhole()
    {
        QFETCH(QString, sample);
        QFETCH(QString, text);
        Built b = build(sample, TLayoutSettings(), [](TDokSprzedazy& d) {
            // The sample in EUR only needs a larger quantity to get long amounts in two
            // currencies; the extra columns below are for the other sample.
            if (d.Waluta() == QLatin1String("EUR")) {
                d.Towary().Item(0)->SetIlosc(200);
                return;
            }
            // Each of these settings adds to the table, and the discount adds more, so the columns
            // are squeezed while the quantity and the discount make the amounts long.
            for (const char* k : {"DokShowSymbol", "DokShowWZ", "DokShowNettoBrutto"})
                d.Stngs().SetBool(QLatin1String(k), true);
            d.SetTypRabatu(1);
            d.Towary().Item(1)->SetIlosc(1234.5);
            d.Towary().Item(1)->SetRabat(Money::parse(QStringLiteral("10")));
        });
        TpgMemoView* box = nullptr;
        for (const auto& v : b.r().Pages[0]->Views) {
            auto* m = dynamic_cast<TpgMemoView*>(v.get());
            // Memo1 is a list, so contains asks for a whole line equal to the text and not for a
            // part of one.
            if (m && !box && m->Memo1.contains(text))
                box = m; // the first: the table's cell before the summary's
        }
        QVERIFY2(box, qPrintable(AllTexts(b.r()).join(QLatin1Char('\n'))));
        box->CalcViewHeight();
        // The room for text is the box less the gap on both sides, converted to printer dots
        // because the widths of the lines are measured in those.
        const double inner = pgutil::mmToDeviceF(box->FWidth - 2 * box->gapx, b.r().PrinterDpiX);
        // As many laid out lines as there are lines in the text means that none was wrapped.
        QCOMPARE(box->laidOutLines().size(), size_t(box->Memo1.size()));
        for (const TpgTextLine& l : box->laidOutLines())
            QVERIFY2(l.WidthDots <= inner, qPrintable(l.Text));
    }

    // Texts that are longer than their box keep inside it: a long name with a position wraps in
    // its half of the signature band, a long number in the page header is set smaller.
    void longTextsInsideTheirBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        // The signature boxes are half the band wide and may grow, so two lines are allowed. The
        // page header cannot grow, so its text has to stay on one line in a smaller size.
        QTest::newRow("issuer's name") << "Jan Maria Kowalski-Wierzchowski, starszy specjalista ds. sprzedaży" << 2;
        QTest::newRow("receiver's name") << "Anna Wierchowa-Zakopiańska, kierownik recepcji hotelu" << 2;
        QTest::newRow("page header") << "Faktura FV/2026/12/000154/ODDZIAŁ-ZAKOPANE-KRUPÓWKI-SKLEP-NR-2" << 1;
    }

    void longTextsInsideTheirBoxes()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), [](TDokSprzedazy& d) {
            // All three texts are set in each row, so a long one must not disturb the boxes of the
            // others.
            d.SetNumer(QStringLiteral("FV/2026/12/000154/ODDZIAŁ-ZAKOPANE-KRUPÓWKI-SKLEP-NR-2"));
            d.SetWystawil(QStringLiteral("Jan Maria Kowalski-Wierzchowski, starszy specjalista ds. sprzedaży"));
            d.SetOdebral(QStringLiteral("Anna Wierchowa-Zakopiańska, kierownik recepcji hotelu"));
        });
        TpgMemoView* box = nullptr;
        for (const auto& v : b.r().Pages[0]->Views) {
            auto* m = dynamic_cast<TpgMemoView*>(v.get());
            if (m && !box && m->Memo1 == QStringList{text})
                box = m;
        }
        QVERIFY2(box, qPrintable(AllTexts(b.r()).join(QLatin1Char('\n'))));
        // Lays the text out again, so the lines read below are those of this box at its final
        // width.
        box->CalcViewHeight();
        const double inner = pgutil::mmToDeviceF(box->FWidth - 2 * box->gapx, b.r().PrinterDpiX);
        // An exact count catches both faults: a name that was cut short and a header that wrapped.
        QCOMPARE(int(box->laidOutLines().size()), lines);
        for (const TpgTextLine& l : box->laidOutLines())
            QVERIFY2(l.WidthDots <= inner, qPrintable(l.Text));
    }

    // A contract's text or remarks longer than a page go on over the next pages: every paragraph
    // is printed once, and none runs into the footer or off the sheet.
    void longTextsOverPages_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::newRow("contract text") << true;
        QTest::newRow("remarks") << false;
    }

    void longTextsOverPages()
    {
        QFETCH(bool, contract);
        QStringList paragraphs;
        // The number appears twice in the pattern and one arg() fills both places. The paragraph
        // sign and the number at the start let the test recognise each paragraph on the page.
        for (int i = 1; i <= 70; ++i)
            paragraphs << QStringLiteral("§%1. Postanowienie numer %1, na tyle długie, że zajmuje całą szerokość wiersza "
                                         "i jeszcze trochę następnego.").arg(i);
        // A contract of the invoice's parties and lines.
        auto sample = BuildSample(QStringLiteral("faktura"));
        TDokLoader l;
        l.OpenNew(contract ? 60 : 30);
        TDokSprzedazy& d = *l.Dok();
        // Assign takes over the parties and lines of the sample, so the new document prints a full
        // first page while its type stays the one it was opened with.
        d.Assign(sample->Dok());
        // The information text is printed in the page footer, and the test needs it on each page
        // to know where the footer begins.
        d.Sprzedawca().SetPrintInfo(true);
        if (contract) {
            d.SetNaglUmowy(QStringLiteral("Umowa o dzieło"));
            d.SetTekstUmowy(paragraphs.join(QStringLiteral("\r\n")));
        } else {
            d.SetUwagi(paragraphs.join(QStringLiteral("\r\n")));
        }
        TDokReport rep(&d);
        rep.ReMakeReport();
        const TpgReport& r = rep.Report();
        QVERIFY(rep.PagesCount() >= 2);
        QStringList printed;
        for (int p = 0; p < rep.PagesCount(); ++p) {
            // Starts at the height of the page, which stands for "no footer found". The check
            // after the loop refuses that value, so a page without the footer fails.
            double footerTop = r.Height;
            for (const auto& v : r.Pages[p]->Views)
                if (PageTexts(r, p).contains(d.GetValue(QStringLiteral("Info"))) && dynamic_cast<const TpgMemoView*>(v.get()) &&
                    static_cast<const TpgMemoView*>(v.get())->Memo == QStringList{QStringLiteral("[Info]")})
                    footerTop = std::min(footerTop, v->FY);
            QVERIFY(footerTop < r.Height);
            for (const auto& v : r.Pages[p]->Views) {
                auto* m = dynamic_cast<const TpgMemoView*>(v.get());
                // 0xa7 is the paragraph sign. Boxes that hold no numbered paragraph at their start
                // are left out of the check.
                if (!m || !m->Memo1.join(QString()).startsWith(QLatin1Char(0xa7)))
                    continue;
                // A paragraph wraps over several lines, but only its first begins with the sign.
                // Taking the text up to the first space gives "§12." and the like.
                for (const QString& l : m->Memo1)
                    if (l.startsWith(QLatin1Char(0xa7)))
                        printed << l.section(QLatin1Char(' '), 0, 0);
                // The lower edge of each box has to end at or above the footer. Comparing only the
                // upper edges would miss a box that starts in time and runs on.
                QVERIFY2(v->FY + v->FHeight <= footerTop, qPrintable(QString::number(p + 1)));
            }
        }
        QStringList expected;
        for (int i = 1; i <= 70; ++i)
            expected << QStringLiteral("§%1.").arg(i);
        // Comparing the whole lists shows at once that no paragraph is missing, doubled or out of
        // order at a page break.
        QCOMPARE(printed, expected);
    }

    // An oversized logo stays within the printed width (design 1) or its frame (design 2).
    void logoWidth_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("w");
        QTest::newRow("footer logo as set") << 0 << 40 << 70.0 << 40.0;
        // A width of 200 is cut to 180, and centring then gives (180 - 180) / 2 = 0. In the
        // heading the left edge stays at 2 and 120 is cut to 86.
        QTest::newRow("footer logo wider than the page") << 0 << 200 << 0.0 << 180.0;
        QTest::newRow("heading logo as set") << 1 << 40 << 2.0 << 40.0;
        QTest::newRow("heading logo wider than its frame") << 1 << 120 << 2.0 << 86.0;
    }

    void logoWidth()
    {
        QFETCH(int, design);
        QFETCH(int, width);
        QFETCH(double, x);
        QFETCH(double, w);
        TLayoutSettings s;
        s.DocTemplate = design;
        s.LogoFileName = QStringLiteral(KV_TEST_DATA "/layout/logo.png");
        s.LogoWidth = width;
        Built b = build(QStringLiteral("faktura"), s);
        // The loop keeps the last picture it meets. The logo is the only picture file set here, so
        // that is the one.
        const TpgPictureView* logo = nullptr;
        for (int i = 0; i < b.r().Bands.Count(); ++i)
            for (const auto& v : b.r().Bands[i]->Views)
                if (auto* p = dynamic_cast<const TpgPictureView*>(v.get()))
                    logo = p;
        QVERIFY(logo);
        QCOMPARE(logo->FX, x);
        QCOMPARE(logo->FWidth, w);
    }

    // Design 2 frames the logo and the seller's information; with neither there is no frame.
    void designTwoFrame_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<bool>("info");
        QTest::addColumn<bool>("frameOverLogo");
        QTest::addColumn<bool>("framed");
        QTest::newRow("logo and information") << true << true << true << true;
        QTest::newRow("information only") << false << true << true << true;
        QTest::newRow("logo only") << true << false << true << true;
        // The frame needs the setting and something to enclose; the logo or the information alone
        // is enough.
        QTest::newRow("neither: no empty box") << false << false << true << false;
        QTest::newRow("frame switched off") << true << true << false << false;
    }

    void designTwoFrame()
    {
        QFETCH(bool, logo);
        QFETCH(bool, info);
        QFETCH(bool, frameOverLogo);
        QFETCH(bool, framed);
        TLayoutSettings s;
        s.DocTemplate = 1;
        s.FrameOverLogo = frameOverLogo;
        if (logo)
            s.LogoFileName = QStringLiteral(KV_TEST_DATA "/layout/logo.png");
        Built b = build(QStringLiteral("faktura"), s, [&](TDokSprzedazy& d) { d.Sprzedawca().SetPrintInfo(info); });
        auto [band, infoBox] = findView(b.r(), QStringLiteral("[Info]"));
        QVERIFY(band && band->Typ == btReportTitle);
        // The frame is a view of its own, placed just before the information box and holding a
        // single space.
        const TpgView* frame = band->Views[band->Views.IndexOf(infoBox) - 1];
        QCOMPARE(memoText(frame), QStringLiteral(" "));
        // When there is nothing to enclose the view stays in the band without edges, so the order
        // of views is the same in all rows.
        QCOMPARE(frame->FrameEdges, framed ? feAll : TFrameEdges(0));
    }

    // A heading is never left at the foot of a page with its text on the next: remarks after
    // "Uwagi:", a contract's text after its heading. Lines are added one by one so that every
    // position of the heading near the page's end is tried.
    void headingsKeptWithText_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::newRow("remarks") << "[SlowoUwagi]" << "[Uwagi]";
        QTest::newRow("contract") << "[NaglUmowy]" << "[TekstUmowy]";
    }

    void headingsKeptWithText()
    {
        QFETCH(QString, heading);
        QFETCH(QString, text);
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), [](TDokSprzedazy& d) {
            d.Stngs().SetBool(QStringLiteral("DokShowUwagiWord"), true);
            d.SetNaglUmowy(QStringLiteral("Warunki umowy"));
            d.SetTekstUmowy(QStringLiteral("§1. Wykonawca wykona meble.\r\n§2. Zapłata w terminie 14 dni.\r\n"
                                           "§3. Spory rozstrzyga sąd właściwy dla Wykonawcy."));
        });
        auto [band, view] = findView(b.r(), heading);
        QVERIFY(band && band->StickWithNext);
        // A band is kept with the one directly after it, so the text has to follow its heading
        // with no other band between them.
        QVERIFY(memoText(b.r().Bands.NextTo(band)->Views[0]).contains(text));
        const QString headingText = heading == QLatin1String("[SlowoUwagi]")
                                        ? DokLabel(QStringLiteral("Uwagi")) + QLatin1Char(':')
                                        : QStringLiteral("Warunki umowy");
        const QString body = heading == QLatin1String("[SlowoUwagi]") ? b.dok().Uwagi() : QStringLiteral("§1. Wykonawca");
        // Reads the current pages at each call and gives the index of the first page with an entry
        // that starts with the text, or -1.
        auto pageOf = [&](const QString& t) {
            for (int p = 0; p < b.r().Pages.Count(); ++p)
                for (const QString& s : PageTexts(b.r(), p))
                    if (s.startsWith(t))
                        return p;
            return -1;
        };
        bool crossed = false;
        // One more line of goods per turn moves the heading down by a row, and 45 turns carry it
        // over the end of the first page.
        for (int n = 0; n < 45; ++n) {
            b.dok().Towary().NewTowar(QString(), QStringLiteral("Listwa %1").arg(n), QString(), QString(),
                                      QStringLiteral("mb"), QString(), QString(), -1, 1, Money::parse(QStringLiteral("10")),
                                      false, false, 0, Money::parse(QStringLiteral("0.23")), Money(), 0, Money(),
                                      QString(), QString(), QDate(), Money(), false);
            b.rep->ReMakeReport();
            const int h = pageOf(headingText);
            QVERIFY(h >= 0);
            // The beginning of the text is enough: a long text may run on to the next page as long
            // as it starts under its heading.
            QCOMPARE(pageOf(body), h);
            crossed = crossed || h > 0;
        }
        QVERIFY(crossed); // the heading did move over a page break on the way
    }

    // The amount due must not be left at the foot of a page while its words start the next:
    // a band kept with the next one measures the next band's text before it is expanded.
    void stickWithNextMeasuresNextText()
    {
        TpgReport r;
        r.Variables.Add(QStringLiteral("Slowa"));
        // Answers any variable with three lines, while the template asking for it is only one line
        // long.
        r.OnGetValue = [](const QString&, QString& v) { v = QStringLiteral("jeden\r\ndwa\r\ntrzy"); };
        // Takes up most of the page, so what is left has to be measured correctly: the amount and
        // its three lines of words do not fit together.
        TpgBand* filler = r.Bands.NewBand(btNone, 240, true);
        filler->Views.NewMemo(0, 0, 100, 0)->Memo = QStringList{QStringLiteral("a")};
        TpgBand* due = r.Bands.NewBand(btNone, 0, true);
        // Only the amount is tied to its successor; the words are the last band and need no such
        // tie.
        due->StickWithNext = true;
        due->Views.NewMemo(0, 0, 100, 0)->Memo = QStringList{QStringLiteral("Do zapłaty")};
        TpgBand* words = r.Bands.NewBand(btNone, 0, true);
        words->Views.NewMemo(0, 0, 100, 0)->Memo = QStringList{QStringLiteral("[Slowa]")};
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 2);
        // Both bands are expected on the second page, which leaves the filler alone on the first.
        QCOMPARE(PageTexts(r, 1), (QStringList{QStringLiteral("Do zapłaty"), QStringLiteral("jeden|dwa|trzy")}));
    }

    void variablesAndDatasets()
    {
        // Variables and datasets are registered by the constructor, so they have to be there
        // before a document is given.
        TDokReport rep;
        const TpgVariables& v = rep.Report().Variables;
        QCOMPARE(v[0]->Name, QStringLiteral("MiejsceWyst"));
        // An empty second name marks a variable that is bound to no dataset and is answered by the
        // document as a whole.
        const QList<std::pair<const char*, const char*>> bound = {
            {"T_Nazwa1", "dtsTowary"},      {"T_KwotaVAT", "dtsTowary"},  {"TB_Numer", "dtsTowaryBylo"},
            {"TB_KwotaVAT", "dtsTowaryBylo"}, {"S_StawkaVat1", "dtsSummary"}, {"S2_ObrotBrutto", "dtsSummary"},
            {"PNK_KwotaUzn", "dtsPozycjeNK"}, {"TB_Tytul1", ""},              {"Info", ""},
            {"T_Tytul2", ""},
        };
        for (const auto& [name, ds] : bound) {
            TpgVariable* var = v.Find(QLatin1String(name));
            QVERIFY2(var, name);
            QCOMPARE(var->DSetName, QLatin1String(ds));
            // The first character of the name is zero only for an empty one, so a variable has to
            // be a database field exactly when a dataset is named.
            QCOMPARE(var->Typ == vtDBField, *ds != 0);
        }
        QVERIFY(v.IndexOf(QStringLiteral("T_Tytul2")) < v.IndexOf(QStringLiteral("T_Numer")));
        QVERIFY(v.IndexOf(QStringLiteral("S2_ObrotBrutto")) < v.IndexOf(QStringLiteral("KorRazemStawkaVat1")));
        QVERIFY(v.IndexOf(QStringLiteral("Info")) < v.IndexOf(QStringLiteral("PNK_Tresc")));
        for (const char* ds : {"dtsTowary", "dtsTowaryBylo", "dtsSummary", "dtsPozycjeNK"})
            QVERIFY(rep.Report().FindDataset(QLatin1String(ds)));
    }

    void sellerRefreshedOnlyBeforeIssue()
    {
        auto l = BuildSample(QStringLiteral("faktura"));
        TDokReport rep(l->Dok());
        int calls = 0;
        // The callback counts its calls and changes the seller, so the test sees both whether it
        // was asked and whether its answer reached the page.
        rep.RefreshSeller = [&](TDokSprzedazy& d) {
            ++calls;
            d.Sprzedawca().SetName(QStringLiteral("Nowa Nazwa"));
        };
        rep.ReMakeReport();
        QCOMPARE(calls, 0); // issued: the stored seller prints
        // With this number the document counts as not yet issued. The same report then asks for
        // the current seller before it is laid out.
        l->Dok()->SetIDHard(-1);
        rep.ReMakeReport();
        QCOMPARE(calls, 1);
        QVERIFY(AllTexts(rep.Report()).contains(QStringLiteral("Nowa Nazwa")));
    }

    void printJobs_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("noConversion");
        QTest::addColumn<bool>("possible");
        QTest::addColumn<QList<int>>("expect"); // mode, copies, pause for each job
        // Read in threes: mode 0, one copy, no pause; then mode 1, one copy, after a pause of 500.
        QTest::newRow("original and copy") << int(TPrintChoice::OriginalAndCopy) << 1 << false << true
                                           << QList<int>{0, 1, 0, 1, 1, 500};
        QTest::newRow("copy only") << int(TPrintChoice::CopyOnly) << 1 << false << false << QList<int>{1, 1, 0};
        // Self-copying paper gives a single job, and the tick box for conversion changes nothing
        // about it.
        QTest::newRow("self-copying paper") << int(TPrintChoice::SelfCopy) << 1 << true << true << QList<int>{2, 1, 0};
        QTest::newRow("three copies") << int(TPrintChoice::Copies) << 3 << false << true << QList<int>{3, 3, 0};
        // The three copies are split: one in mode 4 and, after the pause, the remaining 3 - 1 = 2
        // in mode 3.
        QTest::newRow("three copies, first without conversion")
            << int(TPrintChoice::Copies) << 3 << true << true << QList<int>{4, 1, 0, 3, 2, 500};
        // With a single copy nothing remains after the first job, so there must be no second one
        // with zero copies.
        QTest::newRow("one copy without conversion") << int(TPrintChoice::Copies) << 1 << true << true << QList<int>{4, 1, 0};
        // The tick box counts only where there is a conversion to leave out; otherwise both copies
        // stay together in mode 3.
        QTest::newRow("tick box without a conversion to leave out")
            << int(TPrintChoice::Copies) << 2 << true << false << QList<int>{3, 2, 0};
    }

    void printJobs()
    {
        QFETCH(int, choice);
        QFETCH(int, copies);
        QFETCH(bool, noConversion);
        QFETCH(bool, possible);
        QFETCH(QList<int>, expect);
        QList<int> got;
        // Each job is flattened into three numbers, so the order and the number of jobs are
        // compared together with their contents.
        for (const TPrintJob& j : PrintJobs(TPrintChoice(choice), copies, noConversion, possible))
            got << int(j.Mode) << j.Copies << j.PauseBefore;
        QCOMPARE(got, expect);
    }

    void groupJobsAndDialogTexts()
    {
        auto flat = [](const std::vector<TPrintJob>& jobs) {
            QList<int> out;
            for (const auto& j : jobs)
                out << int(j.Mode) << j.PauseBefore;
            return out;
        };
        // The first and third flags give two jobs, modes 0 and 1, with a pause of 50 between them.
        // The first two flags together give one job in mode 2.
        QCOMPARE(flat(GroupPrintJobs({true, false, true})), (QList<int>{0, 0, 1, 50}));
        QCOMPARE(flat(GroupPrintJobs({true, true, false})), (QList<int>{2, 0}));
        QCOMPARE(flat(GroupPrintJobs({false, false, true})), (QList<int>{1, 0}));
        // A document of one page is offered as "1" and not as "1-1".
        QCOMPARE(InitialPageList(1), QStringLiteral("1"));
        QCOMPARE(InitialPageList(4), QStringLiteral("1-4"));
        QVERIFY(NotIssuedPrintQuestion().endsWith(QStringLiteral("\"Gotowe\" widoczny nad obrazem dokumentu.")));
    }

    // Printing to a PDF printer: the job title, the printed flag, the mark and the currency
    // headings follow the print mode of the job; the preview keeps its own.
    void printToPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        // The dash makes the tool write the text to its standard output, where it is read once the
        // process has ended.
        auto pdfText = [&](const QString& file) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            p.waitForFinished();
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), markOn);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = dir.filePath(QStringLiteral("kopia.pdf"));
        printer.setOutputFileName(file);
        // The printer is handed over first, since PrintReport without one prints nothing, as
        // printingModes shows.
        b.r().SetPrinter(&printer);
        b.rep->PrintReport(InitialPageList(b.rep->PagesCount()), 1, TPrintMode::Copy);
        QVERIFY(b.dok().Printed());
        QCOMPARE(printer.docName(), b.rep->JobTitle() + QStringLiteral(" kopia"));
        // The mode of the job is put back after printing. The checks that follow compare the file,
        // which has only the copy mark, with the preview, which still has both.
        QCOMPARE(b.dok().PrintMode, TPrintMode::OriginalAndCopy);
        const QString text = pdfText(file);
        QVERIFY2(text.contains(DokLabel(QStringLiteral("Kopia"))), qPrintable(text));
        QVERIFY(!text.contains(DokLabel(QStringLiteral("Oryginal"))));
        QVERIFY(AllTexts(b.r()).contains(DokLabel(QStringLiteral("Oryginal")) + QStringLiteral(" / ") +
                                         DokLabel(QStringLiteral("Kopia"))));

        Built eur = build(QStringLiteral("faktura_eur_de"));
        const QString file2 = dir.filePath(QStringLiteral("eur.pdf"));
        // The same printer serves the second document; a new file name keeps the first file as it
        // is.
        printer.setOutputFileName(file2);
        eur.r().SetPrinter(&printer);
        eur.rep->PrintReport(QString(), 1, TPrintMode::Export);
        const QString noPln = pdfText(file2);
        QVERIFY(noPln.contains(QStringLiteral("3.367,74")));
        // The export mode drops the mark for the second currency from the headings as well as the
        // converted amounts, while the figure in EUR stays.
        QVERIFY2(!noPln.contains(QStringLiteral("/PLN")), qPrintable(noPln));
        QVERIFY(!noPln.contains(QStringLiteral("14 189,97")));
        // The report in memory still shows both currencies, so the job's mode was not left in the
        // preview.
        QVERIFY(AllTexts(eur.r()).join(QLatin1Char('|')).contains(QStringLiteral("(EUR/PLN)")));
    }

    void printingModes()
    {
        Built b = build(QStringLiteral("faktura"), TLayoutSettings(), markOn);
        // Shows that the flag starts unset, so that the checks below tell something about
        // printing.
        QVERIFY(!b.dok().Printed());
        // Without a printer nothing is printed and the mode is restored.
        b.rep->PrintReport(QStringLiteral("1"), 1, TPrintMode::Original);
        QCOMPARE(b.dok().PrintMode, TPrintMode::OriginalAndCopy);
        QVERIFY(AllTexts(b.r()).contains(DokLabel(QStringLiteral("Oryginal")) + QStringLiteral(" / ") + DokLabel(QStringLiteral("Kopia"))));
        QVERIFY(!b.dok().Printed());
        // The job title and what AfterPrint does.
        QCOMPARE(b.rep->JobTitle(), QStringLiteral("FV/154/12/2026 - ") + DokLabel(QStringLiteral("FakturaVat")));
        // The event is raised by hand, because without a printer the call above does not reach it.
        // It is this handler that marks the document as printed.
        b.r().AfterPrint(&b.r());
        QVERIFY(b.dok().Printed());
    }
};

QTEST_MAIN(TestMakeRep)
#include "tst_makerep.moc"
