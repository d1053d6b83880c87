/*
 * Exercises a banded report engine from its small parts up to printing. Tests build a report from
 * bands holding text boxes, feed it through callbacks or a counting dataset, and call
 * PrepareReport, which fills Pages with placed copies of the boxes; the checks then read text and
 * millimetre positions from those copies. The band's own boxes keep the template and design size,
 * so one report can be laid out repeatedly. Drawing and printing work on the finished pages, hence
 * PrepareReport comes first. The positions expected here rest on A4 with 20 mm margins, so content
 * runs from 20 to 277 mm down the page.
 */
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include "document/kverror.h"
#include "output/pgreport.h"

namespace {

// A dataset of `count` numbered rows.
struct Rows : TpgDataset {
    int count;
    int i = 0;
    // The callbacks hold the address of this object, so it has to stay where it was made and
    // outlive the layouts that use it. A copy's callbacks would still move the original.
    Rows(const QString& name, int n) : TpgDataset(name), count(n)
    {
        OnFirst = [this](TpgDataset*) { i = 0; };
        OnNext = [this](TpgDataset*) { ++i; };
        // With count 0 the dataset is at its end straight after OnFirst, which is how an empty
        // table is played.
        OnCheckEOF = [this](TpgDataset*, bool& eof) { eof = i >= count; };
        OnGetValue = [this](TpgDataset*, const QString& field, QString& value) {
            // The position counts from 0 and the values from 1. Just the field "Nr" gives a bare
            // number; any other field name, also one that means nothing here, gives "Wiersz N".
            value = field == QLatin1String("Nr") ? QString::number(i + 1)
                                                 : QStringLiteral("Wiersz %1").arg(i + 1);
        };
    }
};

// Line feeds in the text become separate template lines. The box is filled through Memo, the
// template; a layout puts the expanded lines into Memo1, which is what textOf() reads.
TpgMemoView* memo(TpgBand* band, const QString& text, double x = 0, double y = 0, double w = 50,
                  double h = 5)
{
    TpgMemoView* m = band->Views.NewMemo(x, y, w, h, true);
    m->Memo = text.split(QLatin1Char('\n'));
    return m;
}

// Lines are joined with "|", so a line break can be seen in an expected string. A view that is not
// a text box gives an empty string.
QString textOf(const TpgView* v)
{
    auto* m = dynamic_cast<const TpgMemoView*>(v);
    return m ? m->Memo1.join(QLatin1Char('|')) : QString();
}

// The copy on page `page` (from 0) whose text starts with `prefix`.
const TpgView* find(const TpgReport& r, int page, const QString& prefix)
{
    // The first match in placing order wins, and a prefix can match more than it seems: "Wiersz 2"
    // also finds "Wiersz 23". A caller that reads a position from the result relies on the text
    // being there, since null is returned when it is not.
    for (const auto& v : r.Pages[page]->Views) {
        if (textOf(v.get()).startsWith(prefix))
            return v.get();
    }
    return nullptr;
}

// Counts placed boxes, not lines: one box holding a hundred matching lines adds 1.
int countOn(const TpgReport& r, int page, const QString& prefix)
{
    int n = 0;
    for (const auto& v : r.Pages[page]->Views)
        n += textOf(v.get()).startsWith(prefix) ? 1 : 0;
    return n;
}

// An empty result means that nothing was thrown. Exceptions other than KvError pass through and
// end the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const KvError& e) {
        return e.message();
    }
    return {};
}

bool isInk(QRgb c)
{
    // The limit lets pale fills pass as paper. The cell colour 230, 240, 255 used in renderPages
    // has a grey value of 238 and is no ink, while black text is.
    return qGray(c) < 160;
}

} // namespace

class TestPgReport : public QObject {
    Q_OBJECT
private slots:
    void fontsMapToInstalledFamilies_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("family");
        QTest::newRow("Arial") << "Arial" << "Liberation Sans";
        QTest::newRow("Tahoma") << "Tahoma" << "DejaVu Sans";
        QTest::newRow("Verdana") << "Verdana" << "DejaVu Sans";
        // A name the mapping does not know must still give a font that can print, so it falls back
        // to DejaVu Sans.
        QTest::newRow("unknown family") << "Brak Takiej Czcionki" << "DejaVu Sans";
    }
    void fontsMapToInstalledFamilies()
    {
        QFETCH(QString, design);
        QFETCH(QString, family);
        TpgFont f;
        f.Name = design;
        const QFont q = f.physical();
        // What the font system really resolves to: a missing package fails here, not on paper.
        QCOMPARE(QFontInfo(q).family(), family);
        QVERIFY(QFontMetricsF(q).inFont(QChar(0x0105))); // ą
    }

    // Unlike the mapping above, which falls back quietly, this check throws, and the message has
    // to name the family so that the reader knows what to install.
    void missingFamilyIsReported()
    {
        const QString msg = errorOf([] { pgutil::requireFamily(QStringLiteral("Brak Takiej Czcionki")); });
        QVERIFY(msg.contains(QLatin1String("Brak Takiej Czcionki")));
    }

    void pageList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<bool>("named"); // false: the text stands for every page
        QTest::newRow("list") << "1,3" << 9 << QList<int>{1, 3} << true;
        QTest::newRow("range") << "2-4" << 9 << QList<int>{2, 3, 4} << true;
        // Nothing is named by a range that runs backwards, so it is treated like an empty text and
        // stands for the whole report.
        QTest::newRow("reversed range adds nothing") << "3-1" << 9 << QList<int>{} << false;
        QTest::newRow("spaces and order kept") << " 5 , 1 - 2 " << 9 << QList<int>{5, 1, 2} << true;
        QTest::newRow("empty") << "" << 9 << QList<int>{} << false;
        QTest::newRow("range ends at the last page") << "2-9" << 5 << QList<int>{2, 3, 4, 5} << true;
        QTest::newRow("huge range costs only the pages") << "1-999999999" << 3 << QList<int>{1, 2, 3} << true;
        // The end is cut to the last page before the range is walked. Counting up to 2147483647
        // itself would take a 32-bit counter past its largest value.
        QTest::newRow("range up to the largest number") << "3-2147483647" << 4 << QList<int>{3, 4} << true;
        QTest::newRow("pages outside the report dropped") << "0,7,2" << 5 << QList<int>{2} << true;
        // Pages were asked for, but none exist. Here the list is empty and named is true, which is
        // how "print nothing" is told from "print everything"; printingPageLists checks the same
        // difference at the printer.
        QTest::newRow("only pages past the end") << "7,9-12" << 5 << QList<int>{} << true;
        QTest::newRow("range from below the first page") << "0-2" << 5 << QList<int>{1, 2} << true;
    }
    void pageList()
    {
        QFETCH(QString, text);
        QFETCH(int, lastPage);
        QFETCH(QList<int>, pages);
        QFETCH(bool, named);
        // Starts as the opposite of the expected answer, so the test fails if the function leaves
        // the flag untouched.
        bool anyNamed = !named;
        QCOMPARE(pgutil::parsePageList(text, lastPage, &anyNamed), pages);
        QCOMPARE(anyNamed, named);
    }

    // Letters and a range without an end are errors rather than being skipped, so a typing mistake
    // cannot silently print a different set of pages.
    void pageListRejectsText()
    {
        QVERIFY(!errorOf([] { pgutil::parsePageList(QStringLiteral("1,a"), 5); }).isEmpty());
        QVERIFY(!errorOf([] { pgutil::parsePageList(QStringLiteral("2-"), 5); }).isEmpty());
    }

    void roundingIsToNearestEven()
    {
        // A half goes to the even neighbour: 2.5 becomes 2, while rounding half up would give 3.
        // The next value, 3.5, becomes 4 under either rule, so the two lines are needed together.
        QCOMPARE(pgutil::mmToDevice(25.4 * 2.5 / 600, 600), 2); // 2.5 dots
        QCOMPARE(pgutil::mmToDevice(25.4 * 3.5 / 600, 600), 4);
        QCOMPARE(pgutil::mmToDevice(10, 96), 38); // 37.795...
    }

    void variables()
    {
        TpgVariables vars;
        // An empty name is refused with a null result, not an exception, and takes no place in the
        // list: further down "Nazwa" is found at index 1, right after "Cena".
        QVERIFY(!vars.Add(QString()));
        // With a dataset but no field given, the field takes the variable's own name. Without a
        // dataset the variable is a user one, whose value comes from OnGetValue.
        TpgVariable* v = vars.Add(QStringLiteral("Cena"), QStringLiteral("dsPozycje"));
        QCOMPARE(v->Typ, vtDBField);
        QCOMPARE(v->Field, QStringLiteral("Cena"));
        QCOMPARE(vars.Add(QStringLiteral("Nazwa"))->Typ, vtUser);
        QCOMPARE(vars.IndexOf(QStringLiteral("nAZWA")), 1);
        // Names are compared without regard to case, for lookups and for duplicates alike. The
        // message repeats the spelling that was just passed in, not the stored one.
        QCOMPARE(errorOf([&] { vars.Add(QStringLiteral("CENA")); }),
                 QStringLiteral("Variable already exists: \"CENA\""));
    }

    void references_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("inside text") << "Cena: [A] zł" << "Cena: x zł";
        // Expansion is done in one pass. The value of B is the text "[A]", and it must be printed
        // like that, or data containing brackets would be taken for references.
        QTest::newRow("value not expanded again") << "[B]" << "[A]";
        QTest::newRow("adjacent") << "[A][a]" << "xx";
        // The variable is really called Q"]": a closing bracket inside quotes belongs to the name
        // and does not end the reference.
        QTest::newRow("bracket in quotes") << "[Q\"]\"]!" << "q!";
        QTest::newRow("multi-line value") << "[M]" << "L1|L2";
        // The first line holds nothing but spaces once E has expanded to nothing and is dropped;
        // the space after the last reference goes as well. An empty line between two filled ones
        // stays, as the next row shows.
        QTest::newRow("trimmed") << "  [E]  \n[A] " << "x";
        QTest::newRow("empty line kept between") << "[A]\n\n[A]" << "x||x";
        QTest::newRow("page number") << "str. [_page]/[_pages]" << "str. 1/1";
    }
    void references()
    {
        QFETCH(QString, templ);
        QFETCH(QString, expanded);
        TpgReport r;
        for (const char* n : {"A", "B", "Q\"]\"", "M", "E"})
            r.Variables.Add(QString::fromUtf8(n));
        r.OnGetValue = [](const QString& name, QString& value) {
            // These keys are matched by exact case, so "[A][a]" gives "xx" just because the
            // handler is handed the name as it was registered, not as it was typed in the
            // template.
            static const QHash<QString, QString> values = {
                {"A", "x"}, {"B", "[A]"}, {"Q\"]\"", "q"}, {"M", "L1\r\nL2"}, {"E", ""}};
            value = values.value(name);
        };
        memo(r.Bands.NewBand(btNone, 5, false), templ);
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 1);
        QCOMPARE(textOf(r.Pages[0]->Views[0]), expanded);
    }

    void referenceErrors_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown name") << "Razem: [Brutto]" << "Incorrect variable name: \"Brutto\"";
        QTest::newRow("empty name") << "[]" << "Incorrect variable name: \"\"";
        QTest::newRow("unclosed bracket") << "a [Cena" << "Incorrect variable name: \"Cen\"";
        // Ilosc is a known variable, but its dataset dsBrak is never registered. Registering the
        // variable raises no error; the layout does.
        QTest::newRow("dataset not found") << "[Ilosc]" << "No connection with dataset";
        QTest::newRow("two datasets in a box") << "[Nr] [Inny]"
                                               << "TpgMemoView cannot contain fields from different datasets.";
    }
    void referenceErrors()
    {
        QFETCH(QString, templ);
        QFETCH(QString, message);
        TpgReport r;
        Rows a(QStringLiteral("dsA"), 2);
        Rows b(QStringLiteral("dsB"), 2);
        r.RegisterDataset(&a);
        r.RegisterDataset(&b);
        r.Variables.Add(QStringLiteral("Cena"));
        r.Variables.Add(QStringLiteral("Nr"), QStringLiteral("dsA"));
        r.Variables.Add(QStringLiteral("Inny"), QStringLiteral("dsB"));
        r.Variables.Add(QStringLiteral("Ilosc"), QStringLiteral("dsBrak"));
        memo(r.Bands.NewBand(btData, 5, false), templ);
        QCOMPARE(errorOf([&] { r.PrepareReport(); }), message);
    }

    // Each box alone is fine here, with one dataset apiece. The band is what repeats, once per
    // record, so it can follow one dataset and has to refuse the second.
    void twoDatasetsInOneBand()
    {
        TpgReport r;
        Rows a(QStringLiteral("dsA"), 2);
        Rows b(QStringLiteral("dsB"), 2);
        r.RegisterDataset(&a);
        r.RegisterDataset(&b);
        r.Variables.Add(QStringLiteral("Nr"), QStringLiteral("dsA"));
        // The part after the dot must find the registered dsB. Were it not resolved, the layout
        // would stop with the missing connection message instead of the one expected below.
        r.Variables.Add(QStringLiteral("Inny"), QStringLiteral("Okno.dsB")); // owner-qualified name
        TpgBand* band = r.Bands.NewBand(btData, 5, false);
        memo(band, QStringLiteral("[Nr]"));
        memo(band, QStringLiteral("[Inny]"), 60);
        QCOMPARE(errorOf([&] { r.PrepareReport(); }),
                 QStringLiteral("Views at one band cannot contain fields from the different datasets."));
    }

    // Page headers, repeated data headers, stacked footers, overlays and page numbers over a data
    // band that runs across three pages.
    void pagesWithHeadersAndFooters()
    {
        TpgReport r;
        Rows rows(QStringLiteral("dsRows"), 60);
        r.RegisterDataset(&rows);
        r.Variables.Add(QStringLiteral("Wiersz"), QStringLiteral("dsRows"));
        int beginPages = 0;
        int endPages = 0;
        // The counters check that a page is opened and closed exactly once.
        r.OnBeginPage = [&](TpgPage*) { ++beginPages; };
        r.OnEndPage = [&](TpgPage*) { ++endPages; };

        memo(r.Bands.NewBand(btOverlay, 10, true), QStringLiteral("KOPIA"), 100, 2);
        memo(r.Bands.NewBand(btPageHeader, 15, true), QStringLiteral("Nagłówek strony [_page]/[_pages]"));
        memo(r.Bands.NewBand(btPageFooter, 6, true), QStringLiteral("Stopka A [_page]"));
        memo(r.Bands.NewBand(btPageFooter, 6, true), QStringLiteral("Stopka B"));
        TpgBand* dh = r.Bands.NewBand(btDataHeader, 8, true);
        dh->BandRepeatHeader = true;
        memo(dh, QStringLiteral("Nagłówek danych"));
        memo(r.Bands.NewBand(btData, 10, true), QStringLiteral("[Wiersz]"));
        memo(r.Bands.NewBand(btDataFooter, 8, true), QStringLiteral("Koniec danych"));
        memo(r.Bands.NewBand(btReportSummary, 10, true), QStringLiteral("Podsumowanie"));
        r.PrepareReport();

        // Page 1: data header at 20, 23 rows; footers reserve 20 + 6 + 6 mm at the bottom.
        QCOMPARE(r.Pages.Count(), 3);
        // One layout run makes three pages. The data area starts at 20 mm, or at 35 mm below a
        // page header, and ends at 277 - 12 = 265 mm above the two footers.
        QCOMPARE(beginPages, 3);
        QCOMPARE(endPages, 3);
        QVERIFY(!find(r, 0, QStringLiteral("Nagłówek strony")));
        QCOMPARE(find(r, 0, QStringLiteral("Nagłówek danych"))->FY, 20.0);
        // The header takes 20 to 28 mm, leaving 237 mm for rows of 10 mm, so 23 fit. Row 23 starts
        // at 28 + 22 × 10 = 248; row 24 would end at 268, past the footers.
        QCOMPARE(countOn(r, 0, QStringLiteral("Wiersz")), 23);
        QCOMPARE(find(r, 0, QStringLiteral("Wiersz 23"))->FY, 248.0);
        // Footers stack upwards in the order they were added: the first ends at 277 mm and the
        // second sits on top of it.
        QCOMPARE(find(r, 0, QStringLiteral("Stopka A 1"))->FY, 271.0);
        QCOMPARE(find(r, 0, QStringLiteral("Stopka B"))->FY, 265.0);
        for (int p = 1; p < 3; ++p) {
            const QString n = QString::number(p + 1);
            // Both numbers are the current page's. The band's text is expanded while its page is
            // being made, so page 2 of this three-page report reads 2/2, not 2/3.
            QCOMPARE(textOf(find(r, p, QStringLiteral("Nagłówek strony"))), "Nagłówek strony " + n + "/" + n);
            QCOMPARE(find(r, p, QStringLiteral("Nagłówek strony"))->FY, 20.0);
            QCOMPARE(find(r, p, QStringLiteral("Nagłówek danych"))->FY, 35.0);
            QCOMPARE(textOf(find(r, p, QStringLiteral("Stopka A"))), "Stopka A " + n);
        }
        QCOMPARE(find(r, 1, QStringLiteral("Wiersz 24"))->FY, 43.0);
        // The page header costs 15 mm here: from 43 to 265 mm there is room for 22 rows. That
        // leaves 60 - 23 - 22 = 15 for the last page, whose rows end at 43 + 150 = 193 mm, where
        // the data footer follows.
        QCOMPARE(countOn(r, 1, QStringLiteral("Wiersz")), 22);
        QCOMPARE(countOn(r, 2, QStringLiteral("Wiersz")), 15);
        QCOMPARE(find(r, 2, QStringLiteral("Koniec danych"))->FY, 193.0);
        QCOMPARE(find(r, 2, QStringLiteral("Podsumowanie"))->FY, 201.0);
        // The overlay is placed first on every page, at the top margin, and takes no space.
        for (int p = 0; p < 3; ++p) {
            // View 0 is the one drawn first, so later bands lie over the overlay. Its position is
            // that of the box plus the margins: 100 + 20 and 2 + 20.
            QCOMPARE(textOf(r.Pages[p]->Views[0]), QStringLiteral("KOPIA"));
            QCOMPARE(r.Pages[p]->Views[0]->FY, 22.0);
            QCOMPARE(r.Pages[p]->Views[0]->FX, 120.0);
        }
    }

    void bandSpacingAndHeights()
    {
        TpgReport r;
        r.Variables.Add(QStringLiteral("Pusty"));
        TpgBand* a = r.Bands.NewBand(btNone, 10, true);
        a->MarginBottom = 3;
        memo(a, QStringLiteral("A"));
        // Both empty bands stand between A and B on purpose: skipping them must leave the spacing
        // between A and B as if they were not there.
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("[Pusty]")); // empty: takes no space
        r.Bands.NewBand(btNone, 10, true);                                  // no views: skipped too
        TpgBand* b = r.Bands.NewBand(btNone, 20, false);
        b->MarginTop = 5;
        TpgMemoView* one = memo(b, QStringLiteral("B"));
        TpgBand* c = r.Bands.NewBand(btNone, 20, true);
        memo(c, QStringLiteral("C"));
        memo(r.Bands.NewBand(btNone, 5, true), QStringLiteral("D"));
        r.PrepareReport();
        // Four copies for A, B, C and D; the box that expanded to nothing is not copied.
        QCOMPARE(r.Pages[0]->Views.Count(), 4);
        QCOMPARE(find(r, 0, "A")->FY, 20.0);
        // A ends at 30 mm. The gap is the larger of 3 and 5, so B starts at 35 and not at 38.
        QCOMPARE(find(r, 0, "B")->FY, 35.0); // the larger margin, not the sum
        // Not stretchable: only as tall as its one line of text.
        const double lineBox = one->TextHeight + 2 * one->gapy;
        QVERIFY(one->TextHeight > 3 && one->TextHeight < 6);
        QCOMPARE(find(r, 0, "C")->FY, 35.0 + lineBox);
        // C may stretch and keeps its design height of 20 mm although its text is one line, unlike
        // B, which was given the same 20 mm.
        QCOMPARE(find(r, 0, "D")->FY, 35.0 + lineBox + 20.0);
    }

    // A cell that grows takes its neighbours in the row with it, so their frames close at the same
    // height, and the next band starts from that common bottom.
    void stretchedCellsShareTheirBottom()
    {
        TpgReport r;
        TpgBand* row = r.Bands.NewBand(btNone, 5, true);
        TpgMemoView* longCell = memo(row, QStringLiteral("Usługa montażu i uruchomienia urządzeń chłodniczych w "
                                                         "obiekcie zamawiającego"),
                                     0, 0, 30, 5);
        TpgMemoView* shortCell = memo(row, QStringLiteral("1 szt."), 30, 0, 20, 5);
        longCell->FrameEdges = shortCell->FrameEdges = feAll;
        memo(r.Bands.NewBand(btNone, 5, true), QStringLiteral("Dalej"));
        r.PrepareReport();
        const TpgView* a = find(r, 0, QStringLiteral("Usługa"));
        const TpgView* b = find(r, 0, QStringLiteral("1 szt."));
        QVERIFY(a->FHeight > 10);
        QCOMPARE(a->FY + a->FHeight, b->FY + b->FHeight);
        QCOMPARE(find(r, 0, QStringLiteral("Dalej"))->FY, a->FY + a->FHeight);
        // The band's own views are back at their design size for the next layout.
        QCOMPARE(longCell->FHeight, 5.0);
    }

    // The lower box is designed at 5 mm, but its copy starts where the copy of the grown upper box
    // ends, so the two cannot overlap. The shift is made for the copy: the design position is
    // still 5 after the layout.
    void belowView()
    {
        TpgReport r;
        TpgBand* band = r.Bands.NewBand(btNone, 5, false);
        TpgMemoView* top = memo(band, QStringLiteral("Bardzo długi opis, który na pewno zajmie kilka wierszy tekstu"),
                                0, 0, 25, 5);
        TpgMemoView* under = memo(band, QStringLiteral("Pod spodem"), 0, 5, 25, 5);
        under->BelowView = top;
        r.PrepareReport();
        const TpgView* t = find(r, 0, QStringLiteral("Bardzo"));
        QCOMPARE(find(r, 0, QStringLiteral("Pod spodem"))->FY, t->FY + t->FHeight);
        QCOMPARE(under->FY, 5.0);
    }

    void stickWithNext_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<int>("pageOfFirst");
        QTest::newRow("sticky band goes with its partner") << true << 1;
        QTest::newRow("plain band stays") << false << 0;
    }
    // The rows end at 260 mm. The first band, 10 mm, fits into the 17 mm left, the second does
    // not. When the first is sticky the pair needs 20 mm, so both go to page 2; otherwise the
    // first stays behind alone.
    void stickWithNext()
    {
        QFETCH(bool, sticky);
        QFETCH(int, pageOfFirst);
        TpgReport r;
        Rows rows(QStringLiteral("dsRows"), 24); // 24 rows of 10 mm leave 17 mm on page 1
        r.RegisterDataset(&rows);
        r.Variables.Add(QStringLiteral("Wiersz"), QStringLiteral("dsRows"));
        memo(r.Bands.NewBand(btData, 10, true), QStringLiteral("[Wiersz]"));
        TpgBand* a = r.Bands.NewBand(btNone, 10, true);
        a->StickWithNext = sticky;
        memo(a, QStringLiteral("Pierwszy"));
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("Drugi"));
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 2);
        QVERIFY(find(r, pageOfFirst, QStringLiteral("Pierwszy")));
        QVERIFY(find(r, 1, QStringLiteral("Drugi")));
    }

    // The 5 mm header alone would fit into the 8 mm that are left, but header and one record need
    // 10. It therefore moves to the top of page 2, so a heading is not left at the foot of a page
    // without data.
    void stickyHeaderNeedsRoomForOneRecord()
    {
        TpgReport r;
        Rows rows(QStringLiteral("dsRows"), 3);
        r.RegisterDataset(&rows);
        r.Variables.Add(QStringLiteral("Wiersz"), QStringLiteral("dsRows"));
        memo(r.Bands.NewBand(btNone, 249, true), QStringLiteral("Wypełniacz")); // 8 mm left
        TpgBand* h = r.Bands.NewBand(btDataHeader, 5, true);
        h->StickWithNext = true;
        memo(h, QStringLiteral("Nagłówek"));
        memo(r.Bands.NewBand(btData, 5, true), QStringLiteral("[Wiersz]"));
        r.PrepareReport();
        QCOMPARE(find(r, 1, QStringLiteral("Nagłówek"))->FY, 20.0);
    }

    void datasetsDecideRepetition()
    {
        TpgReport r;
        Rows none(QStringLiteral("dsNone"), 0);
        r.RegisterDataset(&none);
        r.Variables.Add(QStringLiteral("Pusty"), QStringLiteral("dsNone"));
        r.Variables.Add(QStringLiteral("Stala"));
        r.OnGetValue = [](const QString&, QString& v) { v = QStringLiteral("stała"); };
        // A band tied to a dataset without records is not printed at all, not even its fixed word
        // "rekord", and takes no height, since the next band starts at 20 mm.
        memo(r.Bands.NewBand(btData, 10, true), QStringLiteral("rekord [Pusty]"));
        // A data band whose variables belong to no dataset has nothing to repeat over and is
        // printed once.
        memo(r.Bands.NewBand(btData, 10, true), QStringLiteral("[Stala]"));
        r.PrepareReport();
        QCOMPARE(r.Pages[0]->Views.Count(), 1);
        QCOMPARE(textOf(r.Pages[0]->Views[0]), QStringLiteral("stała"));
        QCOMPARE(r.Pages[0]->Views[0]->FY, 20.0);
    }

    void masterDetail()
    {
        TpgReport r;
        Rows master(QStringLiteral("dsM"), 2);
        Rows detail(QStringLiteral("dsD"), 3);
        r.RegisterDataset(&master);
        r.RegisterDataset(&detail);
        r.Variables.Add(QStringLiteral("M"), QStringLiteral("dsM"));
        // The third argument names the field, so D reads "Nr" and gives a bare number. M has no
        // field of its own, and the dataset answers "Wiersz N" for it.
        r.Variables.Add(QStringLiteral("D"), QStringLiteral("dsD"), QStringLiteral("Nr"));
        memo(r.Bands.NewBand(btData, 5, true), QStringLiteral("M [M]"));
        TpgBand* d = r.Bands.NewBand(btData, 5, true);
        // Level 1 puts the band under the data band before it. The detail dataset is started again
        // for each master record, so D 1 to D 3 come twice, and the summary waits until the master
        // is through.
        d->Level = 1;
        memo(d, QStringLiteral("D [D]"));
        memo(r.Bands.NewBand(btReportSummary, 5, true), QStringLiteral("Koniec"));
        r.PrepareReport();
        QStringList order;
        for (const auto& v : r.Pages[0]->Views)
            order << textOf(v.get());
        QCOMPARE(order.join(QLatin1Char(',')),
                 QStringLiteral("M Wiersz 1,D 1,D 2,D 3,M Wiersz 2,D 1,D 2,D 3,Koniec"));
    }

    void newPageAfter()
    {
        TpgReport r;
        TpgBand* title = r.Bands.NewBand(btReportTitle, 10, true);
        title->NewPageAfter = true;
        memo(title, QStringLiteral("Tytuł"));
        TpgBand* data = r.Bands.NewBand(btData, 10, true);
        data->NewPageAfter = true; // honoured only for titles, data footers and free bands
        memo(data, QStringLiteral("Dane"));
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("Wolny"));
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 2);
        // The break after the title puts the data band at the top of page 2. The free band follows
        // at 30 mm on the same page, which shows that the flag on the data band had no effect.
        QCOMPARE(find(r, 1, QStringLiteral("Dane"))->FY, 20.0);
        QCOMPARE(find(r, 1, QStringLiteral("Wolny"))->FY, 30.0);
    }

    void bandTooBig()
    {
        {
            TpgReport r;
            // The page has 297 - 40 = 257 mm to fill. A 300 mm band that comes first, with nothing
            // placed before it, is an error.
            memo(r.Bands.NewBand(btNone, 300, true), QStringLiteral("Olbrzym"));
            QCOMPARE(errorOf([&] { r.PrepareReport(); }), QStringLiteral("Cannot build band. Band is too big."));
        }
        TpgReport r;
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("Mały"));
        memo(r.Bands.NewBand(btNone, 300, true), QStringLiteral("Olbrzym"));
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("Po nim"));
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 3);
        // After another band the same height is accepted: the band gets a fresh page to itself,
        // runs past its bottom, and what follows starts on the next page.
        QCOMPARE(find(r, 1, QStringLiteral("Olbrzym"))->FY, 20.0);
        QVERIFY(find(r, 2, QStringLiteral("Po nim")));
    }

    // A text band taller than a page that may be split goes on over the following pages between
    // its lines, every line once and in order, none past a page's bottom; a heading kept with it
    // stays with its first lines wherever the page break falls.
    void longTextContinuesOnNextPages()
    {
        TpgReport r;
        // Design height 0 on a band that may stretch means that the text alone decides how tall it
        // is.
        memo(r.Bands.NewBand(btPageFooter, 0, true), QStringLiteral("Stopka"));
        TpgBand* filler = r.Bands.NewBand(btNone, 200, true);
        memo(filler, QStringLiteral("Początek"));
        TpgBand* heading = r.Bands.NewBand(btNone, 0, true);
        heading->StickWithNext = true;
        memo(heading, QStringLiteral("Nagłówek"));
        TpgBand* text = r.Bands.NewBand(btNone, 0, true);
        text->SplitAcrossPages = true;
        text->MarginBottom = 3;
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("Wiersz %1").arg(i);
        memo(text, lines.join(QLatin1Char('\n')), 0, 0, 100, 0);
        memo(r.Bands.NewBand(btNone, 0, true), QStringLiteral("Po nim"));
        auto pageOf = [&](const QString& prefix) {
            for (int p = 0; p < r.Pages.Count(); ++p)
                if (find(r, p, prefix))
                    return p;
            return -1;
        };
        // The filler grows in steps of 1 mm, so the page break falls at many different places
        // around the heading and the first lines. The same report is laid out again each time,
        // which also shows that no state of one split is carried into the next layout.
        for (double h = 215; h <= 245; h += 1) {
            filler->Height = h;
            r.PrepareReport();
            QVERIFY(r.Pages.Count() >= 3);
            QStringList got;
            for (int p = 0; p < r.Pages.Count(); ++p) {
                // Text may run down to the footer's top edge, which is taken from the footer's
                // copy on that page.
                double footerTop = r.Height;
                for (const auto& v : r.Pages[p]->Views)
                    if (textOf(v.get()) == QLatin1String("Stopka"))
                        footerTop = v->FY;
                for (const auto& v : r.Pages[p]->Views) {
                    const QString t = textOf(v.get());
                    if (!t.startsWith(QLatin1String("Wiersz")))
                        continue;
                    // A page holds a piece of the text as one box. Splitting and collecting the
                    // lines over the pages shows any that were lost, doubled or moved.
                    got << t.split(QLatin1Char('|'));
                    // Positions are sums of doubles, so a millionth of a millimetre is allowed.
                    QVERIFY2(v->FY + v->FHeight <= footerTop + 1e-6, qPrintable(QString::number(h)));
                }
            }
            QCOMPARE(got, lines);
            // pageOf() gives -1 for a text that is not found, and two such answers would compare
            // as equal, so the heading must be found first.
            QVERIFY(pageOf(QStringLiteral("Nagłówek")) >= 0);
            // The second line in the prefix keeps "Wiersz 1" from matching a later piece that
            // starts with a line such as "Wiersz 10". It also asks for at least two lines of text
            // on the heading's page.
            QCOMPARE(pageOf(QStringLiteral("Wiersz 1|Wiersz 2")), pageOf(QStringLiteral("Nagłówek")));
            if (h < 230) // room for the heading and a few lines: the text starts at once
                QCOMPARE(pageOf(QStringLiteral("Nagłówek")), 0);
            const TpgView* after = find(r, r.Pages.Count() - 1, QStringLiteral("Po nim"));
            const TpgView* last = find(r, r.Pages.Count() - 1, QStringLiteral("Wiersz"));
            // The 3 mm bottom margin counts after the last piece of the split text.
            QVERIFY(after && last && after->FY >= last->FY + last->FHeight + 3 - 1e-6);
        }
        // Without the flag a band taller than a page is placed whole on a fresh page, as before.
        text->SplitAcrossPages = false;
        r.PrepareReport();
        int copies = 0;
        for (int p = 0; p < r.Pages.Count(); ++p)
            copies += countOn(r, p, QStringLiteral("Wiersz"));
        // A single box holds all 150 lines, and countOn() counts boxes.
        QCOMPARE(copies, 1);
    }

    // The header is not printed on page 1, so the trouble starts on page 2: the header fills it
    // and leaves no room for B. Moving B on would open a page with the same header again, without
    // end, so B has to be placed there all the same.
    void pageHeaderTallerThanPageDoesNotLoop()
    {
        TpgReport r;
        memo(r.Bands.NewBand(btPageHeader, 300, true), QStringLiteral("Wielki nagłówek"));
        memo(r.Bands.NewBand(btNone, 200, true), QStringLiteral("A"));
        memo(r.Bands.NewBand(btNone, 200, true), QStringLiteral("B"));
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 2);
        QVERIFY(find(r, 1, QStringLiteral("B")));
    }

    void terminateStopsLayout()
    {
        TpgReport r;
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("A"));
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("B"));
        int placed = 0;
        r.OnEndBand = [&](TpgBand*) { ++placed; };
        // Sets the flag from within the layout, the way a cancel button would. No band has reached
        // OnEndBand by then, so the flag is heeded before the first band is completed.
        r.OnProgress = [&](int n, int) { r.Terminate = n >= 1; };
        QCOMPARE(errorOf([&] { r.PrepareReport(); }), QStringLiteral("Terminated by user."));
        QCOMPARE(placed, 0);
        r.OnProgress = nullptr;
        r.PrepareReport(); // Terminate is cleared by the next layout
        QCOMPARE(r.Pages[0]->Views.Count(), 2);
    }

    void lineBreaking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fits");
        QTest::addColumn<QString>("lines");
        QTest::newRow("space is dropped") << "abc def" << "abc d" << "abc|def";
        QTest::newRow("comma stays") << "abc,def" << "abc,d" << "abc,|def";
        QTest::newRow("hyphen stays") << "abc-def" << "abc-d" << "abc-|def";
        QTest::newRow("full stop stays") << "abc.def" << "abc.d" << "abc.|def";
        // A word with no place to break is cut after the letter that no longer fits, not before
        // it. In a box as wide as "abcd" the first line is "abcde", one letter over the width.
        QTest::newRow("long word cut after overflow") << "abcdefgh" << "abcd" << "abcde|fgh";
        QTest::newRow("line feed") << "ab\ncd" << "abcdefgh" << "ab|cd";
        QTest::newRow("fits") << "ab cd" << "ab cd" << "ab cd";
    }
    void lineBreaking()
    {
        QFETCH(QString, text);
        QFETCH(QString, fits);
        QFETCH(QString, lines);
        TpgReport r;
        TpgBand* band = r.Bands.NewBand(btNone, 5, false);
        TpgMemoView* m = memo(band, QString());
        // The expanded lines are set directly, since this test runs the line breaking alone,
        // without PrepareReport.
        m->Memo1 = QStringList{text};
        // A box just wide enough for `fits` at the printer's resolution, less than one more glyph.
        const QImage& canvas = r.measureCanvas();
        // Measured on the same canvas and at the same resolution as the layout uses. With other
        // metrics the box could come out a letter too wide or too narrow and the expected breaks
        // would shift.
        const QFontMetricsF fm(m->Font.physical(), &canvas);
        const double W = pgutil::deviceToMm(fm.horizontalAdvance(fits) + 1, r.PrinterDpiX);
        // The box has a gap of 0.4 mm on each side of the text, which has to be added to the
        // width. The same gaps above and below make up the 0.8 mm in the height checked at the
        // end.
        m->FWidth = W + 2 * 0.4;
        m->CalcViewHeight();
        QStringList got;
        for (const TpgTextLine& l : m->laidOutLines())
            got << l.Text;
        QCOMPARE(got.join(QLatin1Char('|')), lines);
        QVERIFY(m->laidOutLines().back().ParagraphEnd);
        QCOMPARE(m->CalculatedHeight, got.size() * m->TextHeight + 0.8);
    }

    // A box that may shrink its text: amounts stay in one line, captions keep their words, and
    // the line pitch stays that of the full size so neighbouring boxes stay level.
    void shrinkToFit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fits");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<bool>("wrap");
        QTest::newRow("amount kept in one line") << int(smLines) << "711 627,53" << "711 627" << "711 627,53" << true << true;
        QTest::newRow("amount without shrinking breaks") << int(smNone) << "711 627,53" << "711 627" << "711|627,53" << false << true;
        // The box is narrower than the longest word, "rabacie". The size is reduced until that
        // word fits, so no word is cut, and the caption then breaks at its spaces.
        QTest::newRow("caption breaks at spaces only") << int(smWords) << "Cena brutto po rabacie" << "rabac"
                                                       << "Cena|brutto|po|rabacie" << true << true;
        QTest::newRow("room enough: full size") << int(smLines) << "23%" << "23% 1" << "23%" << false << true;
        QTest::newRow("no wrap: the line is set smaller") << int(smLines) << "711 627,53" << "711 627" << "711 627,53" << true << false;
        // An empty expectation means that the exact breaks are not checked: the text must break
        // into several lines, at exactly the smallest size allowed.
        QTest::newRow("no room even at the floor: breaks small")
            << int(smLines) << "1234567890123456" << "1234" << "" << true << true;
    }
    void shrinkToFit()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, fits);
        QFETCH(QString, lines);
        QFETCH(bool, shrunk);
        QFETCH(bool, wrap);
        TpgReport r;
        TpgMemoView* m = memo(r.Bands.NewBand(btNone, 5, true), QString());
        m->Shrink = TShrinkMode(mode);
        m->WordWrap = wrap;
        m->Memo1 = QStringList{text};
        const QImage& canvas = r.measureCanvas();
        const QFontMetricsF fm(m->Font.physical(), &canvas);
        // The width is kept in dots here, because the widths of the laid out lines are compared
        // with it in dots below.
        const double W = fm.horizontalAdvance(fits) + 1;
        m->FWidth = pgutil::deviceToMm(W, r.PrinterDpiX) + 2 * 0.4;
        m->CalcViewHeight();
        QStringList got;
        for (const TpgTextLine& l : m->laidOutLines()) {
            got << l.Text;
            if (!lines.isEmpty())
                QVERIFY2(l.WidthDots <= W, qPrintable(l.Text));
        }
        if (lines.isEmpty()) {
            QVERIFY(got.size() > 1);
            // The floor is a share of the full font size, not a fixed size.
            QCOMPARE(m->FittedSize(), m->Font.Size * TpgMemoView::ShrinkFloor);
        } else {
            QCOMPARE(got.join(QLatin1Char('|')), lines);
        }
        QCOMPARE(m->FittedSize() < m->Font.Size, shrunk);
        QVERIFY(m->FittedSize() >= m->Font.Size * TpgMemoView::ShrinkFloor);
        // The pitch is the full size's.
        TpgMemoView plain(nullptr);
        plain.Memo1 = QStringList{QStringLiteral("x")};
        plain.FWidth = 100;
        plain.LayoutText();
        QVERIFY(qAbs(m->TextHeight - plain.TextHeight) < 0.05);
        // A page copy draws in the fitted size too.
        TpgMemoView copy(m->Parent());
        copy.Assign(*m);
        copy.LayoutText();
        QCOMPARE(copy.FittedSize(), m->FittedSize());
    }

    // A text laid out once and then changed (its text, its box, its font) or copied into
    // another box is laid out as a view seeing it for the first time would lay it out.
    void layoutFollowsTextAndBox_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing changed") << "none";
        QTest::newRow("narrower box") << "width";
        QTest::newRow("other text") << "text";
        QTest::newRow("larger font") << "size";
        QTest::newRow("bold font") << "bold";
        QTest::newRow("no wrapping") << "wrap";
        QTest::newRow("shrinking") << "shrink";
        QTest::newRow("page copy in a narrower box") << "copy";
    }
    void layoutFollowsTextAndBox()
    {
        QFETCH(QString, change);
        TpgReport r;
        TpgBand* band = r.Bands.NewBand(btNone, 5, true);
        const QString text = QStringLiteral("Usługa montażu regałów „Żuraw” & syn, 100%% w terminie_do końca miesiąca");
        // Called twice on the tested box, first for the plain state and then with the change. The
        // fresh box gets just the second call, so any difference between the two comes from what
        // the first layout left behind.
        auto setUp = [&](TpgMemoView* m, bool changed) {
            m->Memo1 = QStringList{text};
            m->FWidth = 40;
            if (!changed)
                return;
            if (change == QLatin1String("width") || change == QLatin1String("copy"))
                m->FWidth = 22;
            else if (change == QLatin1String("text"))
                m->Memo1 = QStringList{QStringLiteral("Krótko"), text + text};
            else if (change == QLatin1String("size"))
                m->Font.Size = 14;
            else if (change == QLatin1String("bold"))
                m->Font.Bold = true;
            else if (change == QLatin1String("wrap"))
                m->WordWrap = false;
            else if (change == QLatin1String("shrink"))
                m->Shrink = smLines;
        };
        auto lines = [](const TpgMemoView* m) {
            QStringList got;
            // The width is part of the compared text, so a change that leaves the breaks where
            // they were, as a bolder font may, is still noticed.
            for (const TpgTextLine& l : m->laidOutLines())
                got << l.Text + QLatin1Char('@') + QString::number(l.WidthDots);
            return got;
        };
        TpgMemoView* laid = memo(band, QString());
        setUp(laid, false);
        laid->CalcViewHeight();
        const QStringList before = lines(laid);
        TpgMemoView* target = laid;
        // Owns the copy until the end of the test; target merely points to it.
        std::unique_ptr<TpgView> copy;
        if (change == QLatin1String("copy")) {
            copy = laid->Create(band);
            copy->Assign(*laid);
            target = static_cast<TpgMemoView*>(copy.get());
        }
        setUp(target, true);
        target->CalcViewHeight();

        // Has not been laid out before, so it cannot hold an earlier result and serves as the
        // measure.
        TpgMemoView* fresh = memo(band, QString());
        setUp(fresh, true);
        fresh->CalcViewHeight();
        QCOMPARE(lines(target), lines(fresh));
        QCOMPARE(target->TextHeight, fresh->TextHeight);
        QCOMPARE(target->CalculatedHeight, fresh->CalculatedHeight);
        QCOMPARE(target->FittedSize(), fresh->FittedSize());
        // Guards the test itself: a change must really alter the lines, or the comparisons above
        // would pass without proving anything. When nothing was changed the lines must be the same
        // as before.
        QCOMPARE(lines(target) == before, change == QLatin1String("none"));
    }

    void pictures()
    {
        TpgReport r;
        TpgBand* band = r.Bands.NewBand(btNone, 5, true);
        TpgPictureView* p = band->Views.NewPicture(0, 0, 100, 10);
        QVERIFY(p->IsViewEmpty());
        // A picture box without a picture counts as empty and takes no height, whatever its design
        // height.
        QCOMPARE(p->CalcViewHeight(), 0.0);
        p->Picture = QImage(400, 200, QImage::Format_RGB32);
        // The height follows from the width and the picture's proportions: 100 × 200 / 400 = 50
        // mm. Without KeepRatio the design height of 10 mm stays.
        QCOMPARE(p->CalcViewHeight(), 50.0);
        p->KeepRatio = false;
        QCOMPARE(p->CalcViewHeight(), 10.0);

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("logo.png"));
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(png));
        TpgPictureView* q = band->Views.NewPicture(0, 0, 10, 10);
        q->LoadFromFile(png);
        QCOMPARE(q->Picture.size(), QSize(40, 20));
        QCOMPARE(q->FileName, png);

        const QString wmf = dir.filePath(QStringLiteral("logo.wmf"));
        QFile f(wmf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xd7\xcd\xc6\x9a not really a metafile");
        f.close();
        // A metafile that cannot be drawn gives a 200 × 40 picture with a red border on white
        // instead of an error, so the report can still be laid out.
        q->LoadFromFile(wmf);
        QCOMPARE(q->Picture.size(), QSize(200, 40));
        QCOMPARE(q->Picture.pixelColor(0, 20), QColor(Qt::red)); // the border
        QCOMPARE(q->Picture.pixelColor(100, 5), QColor(Qt::white));

        TpgPictureView* missing = band->Views.NewPicture(0, 0, 10, 10);
        // A file that is not there is no error either: the view stays empty, and the name is not
        // kept.
        missing->LoadFromFile(dir.filePath(QStringLiteral("brak.jpg")));
        QVERIFY(missing->Picture.isNull());
        QVERIFY(missing->FileName.isEmpty());
        QCOMPARE(errorOf([&] { band->Views.NewView(vtLine, 0, 0, 1, 1, false); }),
                 QStringLiteral("Cannot create new band."));
    }

    // A three-page report drawn at 100 dpi: text where the rows are, nothing outside the margins,
    // and line breaks independent of the drawing resolution.
    void renderPages()
    {
        TpgReport r;
        Rows rows(QStringLiteral("dsRows"), 60);
        r.RegisterDataset(&rows);
        r.Variables.Add(QStringLiteral("Wiersz"), QStringLiteral("dsRows"));
        memo(r.Bands.NewBand(btPageHeader, 10, true), QStringLiteral("Strona [_page]"))->HAlign = haRight;
        // Page headers skip page 1 unless this is set; here the first page is to have one as well.
        r.Bands[0]->OnFirstPage = true;
        TpgBand* data = r.Bands.NewBand(btData, 10, true);
        TpgMemoView* cell = memo(data, QStringLiteral("[Wiersz] – opis pozycji, który zawija się w wąskiej kolumnie"),
                                 0, 0, 60, 5);
        cell->FrameEdges = feAll;
        cell->FillColor = QColor(230, 240, 255);
        r.PrepareReport();
        QVERIFY(r.Pages.Count() >= 3);

        const int dpi = 100;
        const QSize size(pgutil::mmToDevice(210, dpi), pgutil::mmToDevice(297, dpi));
        for (int page = 0; page < r.Pages.Count(); ++page) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            r.PrintOnCanvas(&p, page, dpi);
            p.end();
            // One dot of slack on each side takes up rounding and the thickness of frame lines. At
            // 100 dpi the 20 mm margin is dot 79 and the right edge, 190 mm, dot 748, so 78 to 749
            // is allowed.
            const QRect printable(QPoint(pgutil::mmToDevice(20, dpi) - 1, pgutil::mmToDevice(20, dpi) - 1),
                                  QPoint(pgutil::mmToDevice(190, dpi) + 1, pgutil::mmToDevice(277, dpi) + 1));
            for (int y = 0; y < img.height(); ++y) {
                for (int x = 0; x < img.width(); ++x) {
                    if (!printable.contains(x, y) && img.pixel(x, y) != qRgb(255, 255, 255))
                        QFAIL(qPrintable(QStringLiteral("page %1: ink outside the margins at %2,%3")
                                             .arg(page + 1).arg(x).arg(y)));
                }
            }
            // Every row copy has ink inside its inner rectangle.
            for (const auto& v : r.Pages[page]->Views) {
                if (!textOf(v.get()).startsWith(QLatin1String("Wiersz")))
                    continue;
                // Taken 1 mm inside the box, which keeps the frame lines out. Since the pale fill
                // is no ink either, what is counted must be text.
                const QRect inner(QPoint(pgutil::mmToDevice(v->FX + 1, dpi), pgutil::mmToDevice(v->FY + 1, dpi)),
                                  QPoint(pgutil::mmToDevice(v->FX + v->FWidth - 1, dpi),
                                         pgutil::mmToDevice(v->FY + v->FHeight - 1, dpi)));
                int ink = 0;
                for (int y = inner.top(); y <= inner.bottom(); ++y)
                    for (int x = inner.left(); x <= inner.right(); ++x)
                        ink += isInk(img.pixel(x, y)) ? 1 : 0;
                QVERIFY2(ink > 50, qPrintable(textOf(v.get())));
            }
        }
        // The copies were laid out at the printer's resolution; drawing again at another
        // resolution and zoom keeps their lines.
        auto* copy = static_cast<TpgMemoView*>(const_cast<TpgView*>(find(r, 0, QStringLiteral("Wiersz 1"))));
        const QStringList lines = copy->Memo1;
        QVERIFY(lines.size() >= 2);
        QImage small(200, 300, QImage::Format_RGB32);
        QPainter p(&small);
        // A scale of 0.37 at 72 dpi is far from the resolution of the layout. Had the text been
        // broken again for it, rounded glyph widths could have moved the breaks.
        r.Pages.Draw(&p, 0, 0, 0, 0.37, 72);
        QCOMPARE(copy->Memo1, lines);
        // The counter stands at the number of lines, so the drawing went through all of them.
        QCOMPARE(copy->CurStrNo, lines.size());
    }

    void justifiedLinesReachTheRightEdge()
    {
        TpgReport r;
        TpgMemoView* m = memo(r.Bands.NewBand(btNone, 5, true),
                              QStringLiteral("Zapłata nastąpi przelewem na rachunek bankowy sprzedawcy w terminie "
                                             "czternastu dni od daty wystawienia faktury."),
                              0, 0, 80, 5);
        m->HAlign = haJustify;
        r.PrepareReport();
        const int dpi = 200;
        // 80 mm of page height are enough, because the paragraph starts at 20 mm.
        QImage img(pgutil::mmToDevice(210, dpi), pgutil::mmToDevice(80, dpi), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        r.PrintOnCanvas(&p, 0, dpi);
        p.end();
        auto* copy = static_cast<const TpgMemoView*>(r.Pages[0]->Views[0]);
        QVERIFY(copy->Memo1.size() >= 3);
        // Scans the strip of one text line across the whole image, not just the box, so a line
        // running over the right edge would be seen too.
        auto rightmostInk = [&](int line) {
            const int top = pgutil::mmToDevice(copy->FY + copy->gapy + line * copy->TextHeight, dpi);
            const int bottom = pgutil::mmToDevice(copy->FY + copy->gapy + (line + 1) * copy->TextHeight, dpi);
            int right = -1;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (isInk(img.pixel(x, y)))
                        right = std::max(right, x);
            return right;
        };
        const int innerRight = pgutil::mmToDevice(copy->FX + copy->FWidth - copy->gapx, dpi);
        // At 200 dpi 4 dots are about half a millimetre, enough for the blank space beside the
        // last letter. The 40 dots below are about 5 mm.
        QVERIFY(std::abs(rightmostInk(0) - innerRight) <= 4);
        QVERIFY(innerRight - rightmostInk(int(copy->Memo1.size()) - 1) > 40); // last line not stretched
    }

    void drawingWithoutCanvas()
    {
        TpgReport r;
        memo(r.Bands.NewBand(btNone, 5, true), QStringLiteral("Tekst"));
        r.PrepareReport();
        QCOMPARE(errorOf([&] { r.Pages.Draw(nullptr, 0, 0, 0, 1.0, 96); }),
                 QStringLiteral("MemoView.Draw: Canvas missing;"));
    }

    void printingPageLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("printed");
        // The list counts pages from 1, the log from 0, so "1,3" is logged as 0 and 2.
        QTest::newRow("1,3") << "1,3" << "0,2";
        QTest::newRow("3-1 prints all") << "3-1" << "0,1,2,3,4";
        QTest::newRow("2-4") << "2-4" << "1,2,3";
        QTest::newRow("written order does not matter") << "3,1" << "0,2";
        QTest::newRow("empty prints all") << "" << "0,1,2,3,4";
        QTest::newRow("huge range ends at the last page") << "2-999999999" << "1,2,3,4";
        QTest::newRow("pages past the end print nothing") << "7" << "";
    }
    void printingPageLists()
    {
        QFETCH(QString, list);
        QFETCH(QString, printed);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        printer.setResolution(300);
        TpgReport r;
        // Set before the layout, so that lines are measured at the printer's 300 dpi.
        r.SetPrinter(&printer);
        r.Title = QStringLiteral("Faktura VAT");
        for (int i = 1; i <= 5; ++i) {
            // Two bands of 200 mm do not fit into 257 mm, so each gets a page of its own.
            TpgBand* b = r.Bands.NewBand(btNone, 200, true);
            memo(b, QStringLiteral("Strona %1").arg(i));
        }
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 5);
        QStringList pages;
        QString title;
        r.OnLogInfo = [&](const QString&, const QString& text) {
            // The log is the way to see which pages were sent. The numbers 17 and 14 are the
            // lengths of the two prefixes and must change together with them.
            if (text.startsWith(QLatin1String("Printing, PageNo=")))
                pages << text.mid(17);
            if (text.startsWith(QLatin1String("Printer.Title=")))
                title = text.mid(14);
        };
        bool after = false;
        r.AfterPrint = [&](TpgReport*) { after = true; };
        // The 2 does not double the pages in the file: the count at the end expects each listed
        // page once.
        r.PrintReport(list, 2);
        if (printed.isEmpty()) {
            // No page to print: no job, no blank sheet.
            QVERIFY(!after);
            QVERIFY(!QFile::exists(printer.outputFileName()));
            return;
        }
        QVERIFY(after);
        QCOMPARE(pages.join(QLatin1Char(',')), printed);
        QCOMPARE(title, QStringLiteral("Faktura VAT"));
        QCOMPARE(r.PrinterDpiX, 300);
        QVERIFY(!r.Printing && !r.Drawing);
        QFile pdf(printer.outputFileName());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // The character after /Page must not be an s, so the page tree, of type /Pages, is not
        // counted. Reading the bytes as Latin-1 maps each byte to one character, which lets binary
        // data be searched too.
        static const QRegularExpression pageObj(QStringLiteral("/Type\\s*/Page[^s]"));
        QCOMPARE(QString::fromLatin1(bytes).count(pageObj), int(printed.count(QLatin1Char(',')) + 1));
    }

    void printingErrors()
    {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        printer.setOutputFileName(out);
        TpgReport r;
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("Tekst"));
        r.PrepareReport();
        r.PrintReport(QStringLiteral("1"), 1); // no printer set: nothing happens
        r.SetPrinter(&printer);
        // The list is read before the job is started, so a wrong one leaves no file behind.
        QVERIFY(!errorOf([&] { r.PrintReport(QStringLiteral("1,x"), 1); }).isEmpty());
        QVERIFY(!QFile::exists(out));
        // An error from a callback reaches the caller wrapped in a general message, with the cause
        // on the line below it. The flags have to be reset on this path as well, or the report
        // would go on looking as if it were printing.
        r.BeforePrint = [](TpgReport*) { throw KvError(QStringLiteral("brak papieru")); };
        QCOMPARE(errorOf([&] { r.PrintReport(QString(), 1); }),
                 QStringLiteral("Wystąpił błąd podczas drukowania dokumentu. Treść błędu: \r\nbrak papieru"));
        QVERIFY(!r.Printing && !r.Drawing);
    }

    void clearingBandsDropsPages()
    {
        TpgReport r;
        memo(r.Bands.NewBand(btNone, 10, true), QStringLiteral("Tekst"));
        r.PrepareReport();
        QCOMPARE(r.Pages.Count(), 1);
        // Dropping the bands drops the finished pages along with them, so no copy outlives the
        // band it was made from.
        r.Bands.Clear();
        QCOMPARE(r.Pages.Count(), 0);
        QImage img(10, 10, QImage::Format_RGB32);
        QPainter p(&img);
        r.PrintOnCanvas(&p, 0, 96); // nothing to draw, nothing dangling
    }
};

QTEST_MAIN(TestPgReport)
#include "tst_pgreport.moc"
