/*
 * Turns a sales document into the bands, text boxes and pictures of a printable report.
 * MakeDokReport runs a Builder once, which sets margins and default font, then adds the page
 * furniture, the heading, the parties, the goods or note tables and the closing part, in that
 * order. DocTemplate chooses between two headings, while both share the table code. Values mostly
 * go in as bracketed names such as [Numer], and the column lists from GoodsColumnTable or
 * NoteColumnTable drive captions and cells alike. For a bilingual document ForEachLanguageCopy
 * runs the table part twice, once with the document switched to Polish.
 */
#include "output/makerep.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "document/doclabels.h"
#include "document/dokkorekta.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/lang.h"
#include "document/notaksiegowa.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "document/towar.h"
#include "document/xmlvalues.h"
#include "output/layoutsettings.h"
#include "output/pgreport.h"
#include "output/qrcode.h"

namespace {

QString L(const char* key)
{
    return DokLabel(QLatin1String(key));
}

// A picture file read whole; a missing or unreadable file gives a null image, which the layout
// leaves out (a placeholder would end up on the customer's copy).
QImage loadPicture(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return {};
    QImageReader reader(fileName);
    // The format is read from the content, so a PNG saved with a .jpg ending still loads.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// tmPlain is the single table of an ordinary document; tmBefore and tmAfter are the two tables of
// a correction. tmTotal goes to vatSummary() alone, for the difference between the two.
enum TableMode { tmPlain = 0, tmBefore = 1, tmAfter = 2, tmTotal = 3 };

// Holds references to the report, the document and the settings, so all three must outlive it. The
// bands are created in the order in which build() calls the methods, so moving a call moves that
// part of the document.
class Builder {
public:
    Builder(TpgReport& r, TDokSprzedazy& d, const TLayoutSettings& s, bool gross)
        : m_r(r), m_d(d), m_s(s), m_gross(gross), m_typ(d.DokTyp()), m_ed(s.ElementsDist),
          m_kor(dynamic_cast<TDokKorekta*>(&d)), m_nota(dynamic_cast<TDokNotaKsiegowa*>(&d))
    {
        m_lines = TLayoutSettings::toColor(s.LinesColor);
        m_hdrFill = TLayoutSettings::toColor(s.HdrFillColor);
        m_hdrText = TLayoutSettings::toColor(s.HdrTextColor);
        // The switch is the issue date: 31 December 2012 still takes the older wording, 1 January
        // 2013 the newer. It decides the sale-date row and how currency and rate are shown.
        m_before2013 = d.DataWyst() < QDate(2013, 1, 1);
    }

    // Clears the bands first, so a report object that was filled before can be used again. Any
    // DocTemplate other than 1 takes the layout of template 0.
    void build()
    {
        m_r.Bands.Clear();
        m_r.Margin = m_s.PageMargin;
        // The font must be set before the first band is filled, because memo() works out each text
        // size from DefaultFont.Size.
        m_r.DefaultFont = TpgFont();
        m_r.DefaultFont.Name = m_s.FontName.isEmpty() ? QStringLiteral("Arial") : m_s.FontName;
        m_r.DefaultFont.Size = m_s.FontSize > 0 ? m_s.FontSize : 10;

        background();
        pageHeader();
        if (m_s.PageNumbering == 1)
            pageNumberFooter();
        if (m_s.DocTemplate == 1) {
            placeAndDates1();
            title1();
        } else {
            placeAndDates0();
            title0();
        }
        parties();
        if (IsDokTyp(m_typ, DokTyp::NotaKsiegowa))
            noteSection();
        else
            goodsSection();
        closing();
        // Template 1 already has the logo and [Info] in its heading, from placeAndDates1(); these
        // footers would print them a second time.
        if (m_s.DocTemplate != 1)
            footers0();
    }

private:
    // ------------------------------------------------------------ helpers
    TpgBand* band(TBandType t, bool stretch, double marginTop = 0, double marginBottom = 0, double height = 0)
    {
        // NewBand takes the height before the stretch flag, while this helper has the height last,
        // as few callers give one.
        TpgBand* b = m_r.Bands.NewBand(t, height, stretch);
        b->MarginTop = marginTop;
        b->MarginBottom = marginBottom;
        return b;
    }

    // Note the argument order: y comes last here but second in NewMemo. sizeDelta is added to the
    // default size, so -2 with a 10 point font gives 8 points. The text becomes one entry per
    // line, with CR LF counted as a single break. Only the frame's colour is set; a caller that
    // wants a frame sets FrameEdges itself.
    TpgMemoView* memo(TpgBand* b, double x, double w, double h, const QString& text, double sizeDelta = 0,
                      double y = 0)
    {
        TpgMemoView* m = b->Views.NewMemo(x, y, w, h, true);
        static const QRegularExpression breaks(QStringLiteral("\r\n|\n"));
        m->Memo = text.split(breaks);
        m->Font.Size = m_r.DefaultFont.Size + sizeDelta;
        m->FrameColor = m_lines;
        return m;
    }

    void headerColours(TpgMemoView* m)
    {
        m->Font.Color = m_hdrText;
        m->FillColor = m_hdrFill;
    }

    // A column caption of a table header: bold, centred both ways, framed, in the header
    // colours, made smaller rather than cut inside a word ("Raba" over "t").
    void headerCell(TpgMemoView* m)
    {
        m->Shrink = smWords;
        m->Font.Bold = true;
        m->HAlign = haCenter;
        m->VAlign = vaCenter;
        m->FrameEdges = feAll;
        headerColours(m);
    }

    // Any stored value other than 0 and 1 means bottom, the default 2 included.
    TVAlign rowAlign() const
    {
        switch (m_s.RowAlignment) {
        case 0:
            return vaTop;
        case 1:
            return vaCenter;
        default:
            return vaBottom;
        }
    }

    bool stng(const char* name) const { return m_d.StngBool(QLatin1String(name)); }

    bool isPLN() const { return m_d.Waluta() == QLatin1String("PLN"); }

    // Foreign currency is shown on every type but TymWZ. For PLN the row needs an issue date from
    // 2013 on and DokHideCurrencyInfoIfPLN switched off, so a PLN invoice of 2012 has no such row
    // while a EUR invoice of the same day has one.
    bool showCurrency() const
    {
        if (IsDokTyp(m_typ, DokTyp::TymWZ))
            return false;
        if (!isPLN())
            return true;
        return !m_before2013 && !stng(Stng::DokHideCurrencyInfoIfPLN);
    }

    // The sale-date caption, empty when the row is left out.
    QString saleDateCaption() const
    {
        if (!TraitsOf(m_typ).printsSaleDate)
            return {};
        // Before 2013 the row is printed even when both dates are equal, so this test has to come
        // before the comparison below.
        if (m_before2013)
            return L("DataSprz");
        // With issue and sale both on 5 March 2014 the row is dropped, unless SprzedazCiagla()
        // holds or the setting asks for it at all times. Callers take the empty caption as the
        // sign to add no row.
        if (m_d.DataWyst() == m_d.DataSprz() && !m_d.SprzedazCiagla() && !stng(Stng::DokDataZakDostAlwaysVisible))
            return {};
        return stng(Stng::DokDataZakDostSwitch) ? L("DataZakDostawy") : L("DataSprz");
    }

    // All three must hold: a rate above zero, a document version after 2006 and a table name that
    // is not empty. Both callers ask this for foreign currency only.
    bool showTable() const
    {
        return m_d.Kurs() > Money() && m_d.Wersja() > 2006 && !m_d.TabelaWalut().isEmpty();
    }

    // Values in the foreign language in this copy.
    QString nr(bool foreign) const { return foreign ? QStringLiteral("2") : QStringLiteral("1"); }

    // ------------------------------------------------------------ page furniture
    void background()
    {
        const QImage img = loadPicture(m_s.BGFileName);
        if (img.isNull())
            return;
        TpgBand* b = band(btOverlay, true);
        // Positions count from inside the margins, so the picture starts at minus the left and top
        // margin to reach the sheet's corner: with 15 mm margins at -15, -15. 210 by 297 mm is A4,
        // and without KeepRatio the picture is stretched to fill it.
        TpgPictureView* p = b->Views.NewPicture(-m_s.PageMargin.lt, -m_s.PageMargin.tp, 210, 297, false);
        p->Picture = img;
        p->FileName = m_s.BGFileName;
        p->KeepRatio = false;
    }

    void pageHeader()
    {
        TpgBand* b = band(btPageHeader, false, 0, m_ed + 1);
        b->OnFirstPage = m_s.PageHeaderOnFirst;
        // The title takes 90 mm when the page number shares the line and the full 180 mm
        // otherwise. With PageNumbering 2 the header is still made, just without a number.
        TpgMemoView* t = memo(b, 0, m_s.PageNumbering == 0 ? 90 : 180, 3, QStringLiteral("[Tytul] [Numer]"), -2);
        t->FrameEdges = feBottom;
        t->WordWrap = false;
        t->Shrink = smLines; // a long bilingual title and number stay clear of the page number
        if (m_s.PageNumbering == 0) {
            TpgMemoView* n = memo(b, 90, 90, 3, L("Strona") + QStringLiteral(" [_page]"), -2);
            n->HAlign = haRight;
            n->FrameEdges = feBottom;
            n->WordWrap = false;
        }
    }

    void pageNumberFooter()
    {
        TpgBand* b = band(btPageFooter, false, m_ed + 1);
        TpgMemoView* n = memo(b, 0, 180, 3, L("Strona") + QStringLiteral(" [_page]"), -2);
        n->HAlign = haRight;
        n->FrameEdges = feTop;
        n->WordWrap = false;
    }

    void footers0()
    {
        TpgBand* info = band(btPageFooter, true, 1, 1);
        TpgMemoView* m = memo(info, 0, 180, 0, QStringLiteral("[Info]"), -2);
        m->HAlign = haCenter;
        const QImage logo = loadPicture(m_s.LogoFileName);
        if (!logo.isNull()) {
            TpgBand* b = band(btPageFooter, true, 1, 1);
            // Never wider than the printed width, where it would run over the margins.
            const double w = std::min(double(m_s.LogoWidth), 180.0);
            // Centred in the 180 mm: a logo of 50 mm starts at 65, one set to 200 mm is cut to 180
            // and starts at 0.
            TpgPictureView* p = b->Views.NewPicture((180.0 - w) / 2, 0, w, 0, true);
            p->Picture = logo;
            p->FileName = m_s.LogoFileName;
        }
    }

    // ------------------------------------------------------------ heading
    void placeRow(const QString& caption, const QString& value, double marginTop = 0)
    {
        // Each row is a band of its own. The caption ends at 125 mm, aligned right, and the value
        // starts at 127, so the pairs line up along a 2 mm gap.
        TpgBand* b = band(btReportTitle, true, marginTop);
        TpgMemoView* c = memo(b, 0, 125, 0, caption);
        c->HAlign = haRight;
        c->VAlign = vaBottom;
        TpgMemoView* v = memo(b, 127, 53, 0, value);
        v->VAlign = vaBottom;
    }

    // From 2013 on the single value [WalutaKurs] is printed. An older document in foreign currency
    // gets [Waluta] and then a separate row with [SlowoKurs] and [Kurs]. The rows depend on the
    // same conditions as the lines in placeAndDates1(), so a change to one belongs in the other.
    void placeAndDates0()
    {
        placeRow(L("Miejsce") + QLatin1Char(':'), QStringLiteral("[MiejsceWyst]"), m_ed + 0.3);
        placeRow(L("DataWyst") + QLatin1Char(':'), QStringLiteral("[DataWyst]"));
        const QString sale = saleDateCaption();
        if (!sale.isEmpty())
            placeRow(sale + QLatin1Char(':'), QStringLiteral("[DataSprz]"));
        if (showCurrency()) {
            placeRow(L("Waluta") + QLatin1Char(':'),
                     m_before2013 ? QStringLiteral("[Waluta]") : QStringLiteral("[WalutaKurs]"));
            if (!isPLN() && m_before2013)
                placeRow(QStringLiteral("[SlowoKurs]"), QStringLiteral("[Kurs]"));
            if (!isPLN() && showTable())
                placeRow(L("TabelaWalut") + QLatin1Char(':'), QStringLiteral("[TabelaWalut]"));
        }
    }

    // One band holds both halves: the frame with logo and [Info] in the left 90 mm, place and
    // dates from 94 to 180 mm on the right.
    void placeAndDates1()
    {
        TpgBand* b = band(btReportTitle, true, m_ed + 0.3, m_ed + 0.3);
        TpgPictureView* logo = nullptr;
        const QImage img = loadPicture(m_s.LogoFileName);
        if (!img.isNull()) {
            // Kept inside its frame; a wider logo would cover the place and dates beside it.
            logo = b->Views.NewPicture(2, 2, std::min(double(m_s.LogoWidth), 86.0), 0, true);
            logo->Picture = img;
            logo->FileName = m_s.LogoFileName;
        }
        TpgMemoView* frame = memo(b, 0, 90, 0, QStringLiteral(" "));
        // The frame's text is a single blank, and switching the trimming off keeps it from being
        // removed.
        frame->TrimWhiteChars = false;
        // The frame goes round the logo and the seller's information; with neither it would be
        // an empty box on the customer's copy.
        if (m_s.FrameOverLogo && (logo || !m_d.GetValue(QStringLiteral("Info")).trimmed().isEmpty()))
            frame->FrameEdges = feAll;
        // Same inset as the logo: 2 mm from the left edge and 86 mm wide, which leaves 2 mm free
        // on the right of the 90 mm frame. logo is null when no picture was loaded.
        TpgMemoView* info = memo(b, 2, 86, 0, QStringLiteral("[Info]"), -2, 2);
        info->BelowView = logo;

        // The lines are collected first and go into one text box, so a line that does not apply
        // leaves no gap. The order number is printed here because title1(), unlike title0(), does
        // not print it.
        QStringList lines;
        lines << L("Miejsce") + QStringLiteral(":   [MiejsceWyst]");
        lines << L("DataWyst") + QStringLiteral(":   [DataWyst]");
        const QString sale = saleDateCaption();
        if (!sale.isEmpty())
            lines << sale + QStringLiteral(":   [DataSprz]");
        if (showCurrency()) {
            lines << L("Waluta") + (m_before2013 ? QStringLiteral(":   [Waluta]") : QStringLiteral(":   [WalutaKurs]"));
            if (!isPLN() && m_before2013)
                lines << QStringLiteral("[SlowoKursKurs]");
            if (!isPLN() && showTable())
                lines << L("TabelaWalut") + QStringLiteral(":   [TabelaWalut]");
        }
        if (!m_d.NumerZamow().isEmpty())
            lines << L("NumerZamow") + QStringLiteral(": [NumerZamow]");
        memo(b, 94, 86, 0, lines.join(QLatin1Char('\n')), -2);
    }

    // The corrected document with its issue date where the date is known (older files lack it).
    QString dotyczyLine() const
    {
        // Reads m_kor without a test, so it may be called for a correction only; both titles check
        // m_kor first.
        QString line = L("Dotyczy") + QStringLiteral(": [Dotyczy]");
        if (!IsZeroDate(m_kor->DotyczyData()))
            line += QStringLiteral(" [DotyczyZDnia]");
        if (!m_kor->PrzyczynaKorekty().trimmed().isEmpty())
            line += QStringLiteral("\nPrzyczyna korekty: [PrzyczynaKorekty]");
        return line;
    }

    // The title stands in a framed bar in the header colours. With an original/copy mark the bar
    // is split into 125 and 55 mm; without one the title takes all 180 mm.
    void title0()
    {
        const bool mark = m_d.ShowOrigCopy();
        TpgBand* b = band(btReportTitle, true, m_ed + 0.3);
        QString text = QStringLiteral("[Tytul] [Numer]") + ksefNumberLine();
        if (m_kor)
            text += QLatin1Char('\n') + dotyczyLine();
        TpgMemoView* t = memo(b, 0, mark ? 125 : 180, 5, text, 4);
        t->Font.Bold = true;
        headerColours(t);
        // The right edge is left out when the mark follows, and the mark's box has no left edge,
        // so the two look like one bar.
        t->FrameEdges = feLeft | feTop | feBottom | (mark ? 0u : unsigned(feRight));
        if (mark) {
            TpgMemoView* o = memo(b, 125, 55, 5, QStringLiteral("[oryg_kopia]"), 4);
            o->HAlign = haRight;
            o->Font.Bold = true;
            headerColours(o);
            o->FrameEdges = feTop | feRight | feBottom;
        }
        TpgBand* sub = band(btReportTitle, true);
        TpgMemoView* s = memo(sub, 0, 180, 5, QStringLiteral("[Podtytul]"));
        headerColours(s);
        s->FrameEdges = feAll;
        if (!m_d.NumerZamow().isEmpty()) {
            TpgBand* z = band(btReportTitle, true, 0, m_ed + 0.3);
            TpgMemoView* n = memo(z, 0, 180, 5, L("NumerZamow") + QStringLiteral(": [NumerZamow]"));
            headerColours(n);
            n->FrameEdges = feAll;
        }
    }

    void title1()
    {
        TpgBand* b = band(btReportTitle, false, m_ed + 2, m_ed + 4);
        TpgMemoView* t = memo(b, 10, 160, 1, QStringLiteral("[Tytul] [Numer]"), 5);
        t->Font.Bold = true;
        t->HAlign = haCenter;
        QStringList lines;
        // The same number line as ksefNumberLine(), but without its leading line break, since
        // join() puts the breaks in here.
        if (!m_d.KsefMarks.Numer.isEmpty())
            lines << QStringLiteral("Numer KSeF: [NrKSeF]");
        if (m_kor)
            lines << dotyczyLine();
        if (m_d.ShowOrigCopy())
            lines << QStringLiteral("[oryg_kopia]");
        lines << QStringLiteral("[Podtytul]");
        // The subtitle line is added in every case, so this box has at least one line. BelowView
        // ties it to the title box, which may take more than one line.
        TpgMemoView* s = memo(b, 10, 160, 1, lines.join(QLatin1Char('\n')), 0, 1);
        s->HAlign = haCenter;
        s->BelowView = t;
    }

    // ------------------------------------------------------------ parties
    void parties()
    {
        // The width comes from the report and its margins, unlike the fixed 180 mm of the other
        // parts; a 210 mm page with margins of 15 mm gives the same 180.
        const double w = m_r.Width - m_s.PageMargin.lt - m_s.PageMargin.rt;
        const bool three = TraitsOf(m_typ).printsThreeParties && !m_d.Odbiorca().Name().trimmed().isEmpty();
        const int n = three ? 3 : 2;
        // With 180 mm and two columns each is 88 wide, at 0 and 92. With three each is 58 wide, at
        // 0, 62 and 122, and the last ends at 180. The third start is used only when there are
        // three columns.
        const double c = w / n - 2;
        std::array<double, 3> x{0, w / n + 2, 2 * w / 3 + 2};
        std::array<double, 3> cw{c, c, c};
        // Only the buyer's column changes. With the 180 mm above it is 67 wide, at 0 when the
        // seller stands on the right, else at 110. With three columns there is no room for the
        // shift, so the setting has no effect.
        if (m_s.EnvelopePrint && !three) {
            if (m_s.SellerOnRight) {
                cw[0] -= 21;
            } else {
                x[1] += 18;
                cw[1] -= 21;
            }
        }
        const int buyerCol = m_s.SellerOnRight ? 0 : 1;
        const bool noBuyer = TraitsOf(m_typ).receiptMayOmitBuyer && stng(Stng::DokParagonBezNabywcy);
        // Leaving out the buyer empties that column in every row but moves nothing: the seller
        // keeps his place and width.
        auto shown = [&](int col) { return col < n && !(noBuyer && col == buyerCol); };

        const bool nota = IsDokTyp(m_typ, DokTyp::NotaKsiegowa);
        const QString sellerCap = (nota ? L("Nadawca") : L("Sprzedawca")) + QLatin1Char(':');
        const QString buyerCap = (nota ? L("Adresat") : L("Nabywca")) + QLatin1Char(':');
        // The seller's caption comes first when both flags are equal: neither set, or both. The
        // names and addresses picked below follow SellerOnRight alone.
        const bool sellerFirst = TraitsOf(m_typ).swapsPartyColumns == m_s.SellerOnRight;
        const std::array<QString, 3> caps{sellerFirst ? sellerCap : buyerCap, sellerFirst ? buyerCap : sellerCap,
                                          L("Odbiorca") + QLatin1Char(':')};

        // Adds one text per visible column to the band, then lets `style` change each new box. The
        // column numbers index texts, positions and widths alike.
        auto row = [&](TpgBand* b, const std::array<QString, 3>& texts, auto&& style) {
            for (int col = 0; col < 3; ++col) {
                if (!shown(col))
                    continue;
                style(memo(b, x[size_t(col)], cw[size_t(col)], 0, texts[size_t(col)]));
            }
        };

        // Captions, names, addresses and tax numbers each get a band of their own, so a name that
        // wraps in one column pushes the addresses down in all of them. StickWithNext on the first
        // three bands ties the captions to everything down to the tax numbers.
        TpgBand* a = band(btReportTitle, false, m_ed + 0.3, 0.5);
        a->StickWithNext = true;
        row(a, caps, [&](TpgMemoView* m) {
            m->WordWrap = false;
            m->Font.Size -= 2;
            m->Font.Underline = m_s.DocTemplate == 1;
        });

        const bool right = m_s.SellerOnRight;
        auto pick = [&](const char* buyer, const char* seller, const char* recipient) {
            return std::array<QString, 3>{QLatin1String(right ? buyer : seller), QLatin1String(right ? seller : buyer),
                                          QLatin1String(recipient)};
        };
        // For a window envelope 15 mm are left free above the names here and again below the
        // addresses, so the two rows stand apart from the rest.
        TpgBand* bn = band(btReportTitle, true, m_s.EnvelopePrint ? 15 : 0);
        bn->StickWithNext = true;
        row(bn, pick("[NabNazwa]", "[SprzedNazwa]", "[OdbNazwa]"), [](TpgMemoView* m) { m->Font.Bold = true; });

        TpgBand* ba = band(btReportTitle, true, 0, m_s.EnvelopePrint ? 15 : 0);
        ba->StickWithNext = true;
        row(ba, pick("[NabAdres]", "[SprzedAdres]", "[OdbAdres]"), [](TpgMemoView*) {});

        TpgBand* bnip = band(btReportTitle, true, 0, 1);
        row(bnip, pick("[NIP_Nab_Label][NabNIP]", "[NIP_Sp_Label][SprzedNIP]", "[NIP_Odb_Label][OdbNIP]"),
            [](TpgMemoView*) {});

        TpgBand* be = band(btReportTitle, true, 0, m_ed + 2);
        // The seller's remarks follow the seller's column, so they move with SellerOnRight.
        const int sellerCol = right ? 1 : 0;
        TpgMemoView* u = memo(be, x[size_t(sellerCol)], cw[size_t(sellerCol)], 0, QStringLiteral("[UwagiSp]"), -1);
        u->Font.Italic = true;
    }

    // ------------------------------------------------------------ tables
    void tableTitle(const QString& caption, double sizeDelta)
    {
        TpgBand* b = band(btNone, false, m_ed + 2);
        b->StickWithNext = true;
        TpgMemoView* t = memo(b, 0, 40, 0, caption, sizeDelta);
        // The 40 mm are a starting width; AutoSize fits the framed box to its caption.
        t->AutoSize = true;
        t->WordWrap = false;
        t->Font.Bold = true;
        t->HAlign = haCenter;
        t->VAlign = vaCenter;
        t->FrameEdges = feAll;
    }

    void translationSeparator()
    {
        TpgBand* b = band(btNone, false, m_ed + 5);
        b->StickWithNext = true;
        // Kept at its full width so that the caption is centred on the page; a box sized to
        // its text would start at the box's left edge instead.
        TpgMemoView* t = memo(b, 40, 100, 0, L("Tlumaczenie"), 2);
        // The box runs from 40 to 140 mm, so its middle is at 90, half of the 180 mm.
        t->WordWrap = false;
        t->HAlign = haCenter;
        t->Font.Italic = true;
    }

    // Header and data bands of one table from its column table.
    void columnBands(const std::vector<TRepColumn>& cols, const std::function<QString(const TRepColumn&)>& cell,
                     const std::function<QString(const TRepColumn&)>& caption, THAlign (*align)(int),
                     double sizeDelta)
    {
        // Height of one caption line in mm: 5 up to a font size of 10, then growing with it, 10 at
        // size 15.
        const double hh = std::max(5.0, double(m_s.FontSize) - 5.0);
        TpgBand* h = band(btDataHeader, true);
        h->BandRepeatHeader = true;
        h->StickWithNext = true;
        h->Level = 1;
        for (size_t i = 0; i < cols.size(); ++i) {
            const TRepColumn& col = cols[i];
            // A column starts where the one before it ends, except for the tax group. Column 14 is
            // a heading over 15 and 16, which stand one line lower. With a value column ending at
            // 128, 14 covers 128 to 168, 15 covers 128 to 148 and 16 covers 148 to 168, so 15 must
            // skip 14 and start from the column before it.
            double left = i == 0 ? 0 : cols[i - 1].Right;
            if (col.Id == 15 && i >= 2)
                left = cols[i - 2].Right;
            const double top = (col.Id == 15 || col.Id == 16) ? hh : 0;
            TpgMemoView* m = memo(h, left, col.Right - left, hh, caption(col), sizeDelta, top);
            // The tax heading keeps its one line; if it grew with the band it would run over the
            // two captions below it.
            m->Stretcheable = col.Id != 14;
            headerCell(m);
        }
        TpgBand* d = band(btData, true);
        d->Level = 1;
        // Column 14 has no data cell. Since skipping it leaves `left` alone, column 15 starts at
        // the end of the value column, as its caption does.
        double left = 0;
        for (const TRepColumn& col : cols) {
            if (col.Id == 14)
                continue;
            TpgMemoView* m = memo(d, left, col.Right - left, 3, cell(col), sizeDelta);
            m->HAlign = align(col.Id);
            m->VAlign = rowAlign();
            m->Shrink = cellShrink(col.Id);
            m->FrameEdges = feAll;
            left = col.Right;
        }
    }

    // Narrow columns of a wide table: amounts, quantities and codes are made smaller rather
    // than broken at their decimal comma or thousands space, or run into the next cell; short
    // texts rather than cut inside a word. Names wrap as they are.
    static TShrinkMode cellShrink(int id)
    {
        // The ids come from GoodsColumnTable and NoteColumnTable: 1, 3 and 5 are the short texts
        // Symbol, WZ and JM, 2 and 52 the long ones Nazwa and Tresc. A new column gets smLines
        // unless it is listed here.
        switch (id) {
        case 1:
        case 3:
        case 5:
            return smWords;
        case 2:
        case 52:
            return smNone;
        default:
            return smLines;
        }
    }

    // The default covers the amounts and also the unit, id 5. Id 14 does not arrive here, because
    // the data row skips it.
    static THAlign goodsAlign(int id)
    {
        switch (id) {
        case 0:
        case 3:
        case 4:
            return haCenter;
        case 1:
        case 2:
            return haLeft;
        default:
            return haRight;
        }
    }

    bool conversion() const { return m_d.ShowsConversion(); }

    // For a correction both lists of goods must lack the code before the column goes. The answer
    // is then the same for both tables, and their columns match.
    bool pkwiuShown() const
    {
        if (!stng(Stng::DokDontShowEmptyPKWIU))
            return true;
        bool empty = m_d.Towary().AllPKWIUEmpty();
        if (m_kor)
            empty = empty && m_kor->TowaryBylo().AllPKWIUEmpty();
        return !empty;
    }

    // Adds one titled goods table and, depending on `mode`, what belongs under it: the tax
    // summary, the amount due and the payment details. The column list is built again for each
    // call and scaled to the page before use.
    void goodsTable(int mode, bool foreign)
    {
        tableTitle(mode == tmBefore ? L("Bylo") : mode == tmAfter ? L("PowinnoByc") : L("TabelaTowarow"), -2);
        TGoodsColumnOptions o;
        o.DokTyp = m_typ;
        o.Gross = m_gross;
        o.Pkwiu = pkwiuShown();
        o.Symbol = stng(Stng::DokShowSymbol);
        o.WZ = stng(Stng::DokShowWZ);
        o.NettoBrutto = stng(Stng::DokShowNettoBrutto);
        o.RabatActive = m_d.IsRabatActive();
        o.TypRabatu = m_d.TypRabatu();
        std::vector<TRepColumn> cols = GoodsColumnTable(o);
        ScaleColumns(cols);

        // The prefix brings the opening bracket and the names below the closing one: [TB_Ilosc] in
        // the table before a correction, [T_Ilosc] in the others.
        const QString prefix = mode == tmBefore ? QStringLiteral("[TB") : QStringLiteral("[T");
        const bool marks = conversion() && stng(Stng::DokCurrencyInHeaders);
        auto caption = [&](const TRepColumn& c) {
            QString t = c.Caption;
            // Ids 7 to 12 are prices and values, 16 is the tax amount. The tax amount alone can be
            // marked as PLN only, and that test comes first, so it wins over DokCurrConvertAll.
            if (marks && ((c.Id >= 7 && c.Id <= 12) || c.Id == 16)) {
                if (c.Id == 16 && stng(Stng::DokCurrPLNOnlyVAT))
                    t += QStringLiteral("\n(PLN)");
                else if (stng(Stng::DokCurrConvertAll))
                    t += QStringLiteral("\n([Waluta]/PLN)");
                else
                    t += QStringLiteral("\n([Waluta])");
            }
            return t;
        };
        auto cell = [&](const TRepColumn& c) {
            // Ids 9 and 11 share a value, as do 10 and 12, and 18 and 19: documents without a tax
            // layout print the gross fields under neutral captions. An id that is missing here
            // gives an empty cell.
            static const std::map<int, const char*> names = {
                {0, "_Numer]"},          {1, "_Symbol]"},        {3, "_WZ]"},
                {4, "_PKWIU]"},          {6, "_Ilosc]"},         {7, "_CenaNetto]"},
                {8, "_WartoscNetto]"},   {9, "_CenaBrutto]"},    {10, "_WartoscBrutto]"},
                {11, "_CenaBrutto]"},    {12, "_WartoscBrutto]"}, {13, "_Rabat]"},
                {15, "_StawkaVAT]"},     {16, "_KwotaVAT]"},     {17, "_CenaNettoRab]"},
                {18, "_CenaBruttoRab]"}, {19, "_CenaBruttoRab]"},
            };
            if (c.Id == 2)
                return prefix + (foreign ? QStringLiteral("_Nazwa2]") : QStringLiteral("_Nazwa1]"));
            if (c.Id == 5)
                return prefix + (foreign ? QStringLiteral("_JM2]") : QStringLiteral("_JM1]"));
            const auto it = names.find(c.Id);
            return it == names.end() ? QString() : prefix + QLatin1String(it->second);
        };
        columnBands(cols, cell, caption, &Builder::goodsAlign, -2);

        const int tryb = m_kor ? m_kor->TrybKorekty() : 0;
        // Decides whether anything follows the table. With TrybKorekty 0 the table before the
        // correction stands alone; with any other mode it gets its own tax summary. Mode 1 also
        // adds the summary of differences after the second table.
        if (!(mode == tmAfter || mode == tmPlain || (mode == tmBefore && m_kor && tryb != 0)))
            return;
        if (IsVatLayoutType(m_typ)) {
            vatSummary(mode, foreign);
            if (mode == tmAfter && m_kor && tryb == 1)
                vatSummary(tmTotal, foreign);
        }
        // The amount due and the payment details come once per language copy, below the plain
        // table or the one after the correction.
        if (mode == tmBefore || IsDokTyp(m_typ, DokTyp::TymWZ))
            return;
        afterTable(foreign);
    }

    // Prints the totals per tax rate in the right part of the page, from 75 to 180 mm. It has a
    // header and a data band of its own, at the same level as the goods table.
    void vatSummary(int mode, bool foreign)
    {
        static const std::array<double, 5> edges{75, 105, 130, 155, 180};
        const bool marks = conversion() && stng(Stng::DokCurrencyInHeaders);
        TpgBand* h = band(btDataHeader, true, m_ed + 3);
        h->BandRepeatHeader = true;
        h->StickWithNext = true;
        h->Level = 1;
        const std::array<QString, 4> caps{mode == tmTotal ? L("PodsumKorekty") : L("WedlugStawki"), L("ObrotNetto"),
                                          L("KwotaVat"), L("ObrotBrutto")};
        for (size_t i = 0; i < 4; ++i) {
            QString t = caps[i];
            // The rate column has no currency mark. The tax amount is marked as PLN alone when the
            // setting says so; the other columns always name both currencies.
            if (marks && i > 0)
                t += (i == 2 && stng(Stng::DokCurrPLNOnlyVAT)) ? QStringLiteral("\n(PLN)") : QStringLiteral("\n([Waluta]/PLN)");
            headerCell(memo(h, edges[i], edges[i + 1] - edges[i], 2, t, -2));
        }
        TpgBand* d = band(btData, true);
        d->Level = 1;
        QString prefix = QStringLiteral("[S_");
        // Only correction mode 1 has separate totals: [S1_ObrotNetto] before, [S2_ObrotNetto]
        // after and [KorRazemObrotNetto] for the difference. That last prefix has no underscore,
        // so the parts joined to it must not expect one.
        if (m_kor && m_kor->TrybKorekty() == 1) {
            if (mode == tmBefore)
                prefix = QStringLiteral("[S1_");
            else if (mode == tmAfter)
                prefix = QStringLiteral("[S2_");
            else if (mode == tmTotal)
                prefix = QStringLiteral("[KorRazem");
        }
        // The rate column ignores the prefix: it reads [S_StawkaVat1] or [S_StawkaVat2] by
        // language, and a fixed caption in the row of differences.
        const std::array<QString, 4> texts{
            mode == tmTotal ? L("Roznica") : QStringLiteral("[S_StawkaVat") + nr(foreign) + QLatin1Char(']'),
            prefix + QStringLiteral("ObrotNetto]"), prefix + QStringLiteral("KwotaVat]"),
            prefix + QStringLiteral("ObrotBrutto]")};
        for (size_t i = 0; i < 4; ++i) {
            TpgMemoView* m = memo(d, edges[i], edges[i + 1] - edges[i], 2, texts[i], -2);
            m->FrameEdges = feAll;
            m->Shrink = i == 0 ? smWords : smLines;
            if (i == 0) {
                m->HAlign = haCenter;
                m->VAlign = vaCenter;
            } else {
                m->HAlign = haRight;
                m->VAlign = rowAlign();
            }
        }
    }

    // Prints what follows the last table of a language copy. `foreign` picks between value names
    // ending in 1 and 2, while the template decides alignment and frames.
    void afterTable(bool foreign)
    {
        const bool design1 = m_s.DocTemplate == 1;
        if (IsDokTyp(m_typ, DokTyp::FakturaVATUE)) {
            TpgBand* b = band(btNone, true, m_ed);
            memo(b, 75, 105, 0, QLatin1Char('[') + QLatin1String(foreign ? VarVatNote2 : VarVatNote1) + QLatin1Char(']'));
        }
        // One flag switches the caption, the amount and the amount in words together, so the words
        // match the figure above them.
        const bool ordGross = IsDokTyp(m_typ, DokTyp::Zamowienie) && m_s.ZamowDoZaplCenaBrutto;
        TpgBand* due = band(btNone, true, m_ed);
        due->StickWithNext = true;
        TpgMemoView* dm = memo(due, 0, 180, 0,
                               ordGross ? L("DoZaplCenyBrutto") + QStringLiteral(":  [DoZaplCenyBrutto]")
                                        : L(m_d.DoZwrotu() ? "DoZwrotu" : "DoZaplaty") + QStringLiteral(":  [DoZaplaty]"),
                               4);
        dm->Font.Bold = true;
        if (design1)
            dm->HAlign = haRight;
        if (stng(Stng::DokShowKwotaSlownie)) {
            TpgBand* w = band(btNone, true, 0, m_ed + 0.5);
            w->StickWithNext = true;
            // The language number stands inside the name: [Slownie2] in the foreign copy, or
            // [Slownie2CenyBrutto] for an order at gross prices.
            const QString name = ordGross ? QStringLiteral("[Slownie%1CenyBrutto]").arg(nr(foreign))
                                          : QStringLiteral("[Slownie%1]").arg(nr(foreign));
            TpgMemoView* wm = memo(w, 0, 180, 0, L("Slownie") + QStringLiteral(":  ") + name, -1);
            if (design1)
                wm->HAlign = haRight;
        }
        // Types without payments end here, after the amount due and its words.
        if (!TraitsOf(m_typ).hasPayments)
            return;
        TpgBand* p = band(btNone, true, m_ed + 0.5);
        // Both %1 are filled by the one arg() call, giving [FormaPl2] and [TerminPl2] in the
        // foreign copy.
        TpgMemoView* f = memo(p, 0, 105, 0,
                              L("FormaPl") + QStringLiteral(":  [FormaPl%1]\n[TerminPl%1]").arg(nr(foreign)));
        // Three boxes of 105, 35 and 40 mm make up the 180. Template 0 leaves out the inner edges
        // so that they look like one frame; template 1 draws only the lines above and below.
        f->FrameEdges = design1 ? (feTop | feBottom) : (feLeft | feTop | feBottom);
        TpgMemoView* z = memo(p, 105, 35, 0, L("Zaplacono") + QStringLiteral(":\n") + L("PozDoZapl") + QLatin1Char(':'));
        z->FrameEdges = feTop | feBottom;
        TpgMemoView* v = memo(p, 140, 40, 0, QStringLiteral("[Zaplacono]\n[PozDoZapl]"));
        v->HAlign = haRight;
        // Each amount stays on the line of its caption.
        v->Shrink = smLines;
        v->FrameEdges = design1 ? (feTop | feBottom) : (feTop | feRight | feBottom);
        TpgBand* k = band(btNone, true, 0, m_ed + 0.5);
        TpgMemoView* km = memo(k, 0, 180, 0, QStringLiteral("[KontoBankowe%1]").arg(nr(foreign)));
        km->FrameEdges = design1 ? (feTop | feBottom) : feAll;
    }

    // Runs `body` once per language copy, in the order the settings ask for.
    void languageCopies(const std::function<void(bool foreign)>& body)
    {
        ForEachLanguageCopy(m_d, m_s.TranslationLayout, body, [this] { translationSeparator(); });
    }

    void goodsSection()
    {
        // Both tables of a correction belong to one copy, so each language shows its before and
        // after together.
        languageCopies([&](bool foreign) {
            if (m_kor) {
                goodsTable(tmBefore, foreign);
                goodsTable(tmAfter, foreign);
            } else {
                goodsTable(tmPlain, foreign);
            }
        });
    }

    void noteSection()
    {
        languageCopies([&](bool foreign) {
            tableTitle(L("NKInfo"), -1);
            std::vector<TRepColumn> cols = NoteColumnTable();
            ScaleColumns(cols);
            auto cell = [&](const TRepColumn& c) {
                if (c.Id == 50)
                    return QStringLiteral("[PNK_KwotaObc]");
                if (c.Id == 51)
                    return QStringLiteral("[PNK_KwotaUzn]");
                // What remains is id 52, the description. Its Polish name has no digit, so nr()
                // cannot be used to build it.
                return foreign ? QStringLiteral("[PNK_Tresc2]") : QStringLiteral("[PNK_Tresc]");
            };
            auto caption = [](const TRepColumn& c) { return c.Caption; };
            // Descriptions read from the left like the goods names; amounts stay on the right.
            columnBands(cols, cell, caption, [](int id) { return id == 52 ? haLeft : haRight; }, -1);
        });
    }

    // ------------------------------------------------------------ closing
    void closing()
    {
        // The whole closing part goes into summary bands, in the order of the calls: contract,
        // fixed note, signatures, remarks, codes and footer.
        TpgBand* h = band(btReportSummary, true, m_ed + 1.5, m_ed + 0.5);
        h->StickWithNext = true; // the contract's heading goes with its text
        TpgMemoView* hm = memo(h, 0, 180, 0, QStringLiteral("[NaglUmowy]"), 2);
        hm->Font.Bold = true;
        hm->HAlign = haCenter;
        TpgBand* t = band(btReportSummary, true, 0, m_ed + 1.5);
        t->SplitAcrossPages = true; // a contract's text may well be longer than a page
        memo(t, 0, 180, 0, QStringLiteral("[TekstUmowy]"), -1);
        if (!IsDokTyp(m_typ, DokTyp::TymWZ)) {
            TpgBand* s = band(btReportSummary, true, m_ed + 1.5, m_ed + 1.5);
            TpgMemoView* sm = memo(s, 0, 180, 0, QStringLiteral("[StalaUwaga]"), 1);
            sm->Font.Bold = true;
            sm->Font.Italic = true;
            sm->HAlign = haCenter;
        }
        // Labels, names and the signature picture all take their place from these two values, so
        // each side's parts stay in one half when the sides change.
        const bool swap = m_s.WyglWystawilZPrawej;
        const double xIssuer = swap ? 90 : 0;
        const double xReceiver = swap ? 0 : 90;
        TpgBand* c = band(btReportSummary, true, m_ed + 1);
        c->StickWithNext = true;
        for (const auto& [x, text] : {std::pair{xIssuer, "[WystLabel]"}, std::pair{xReceiver, "[OdebrLabel]"}}) {
            TpgMemoView* m = memo(c, x, 90, 0, QLatin1String(text), -1);
            m->Font.Underline = true;
        }
        // The band is created 26 mm high whether or not a signature picture is loaded.
        TpgBand* sg = band(btReportSummary, true, 0, 1, 26);
        for (const auto& [x, text] : {std::pair{xIssuer, "[Wystawil]"}, std::pair{xReceiver, "[Odebral]"}}) {
            TpgMemoView* m = memo(sg, x, 90, 0, QLatin1String(text), 1);
            m->Font.Bold = true;
            // A long name with a position wraps in its own half: on one line it would run
            // over the other signature or off the sheet.
            m->WordWrap = true;
            m->TrimWhiteChars = false;
        }
        const QImage sign = loadPicture(m_s.SignFileName);
        if (!sign.isNull()) {
            TpgPictureView* p = sg->Views.NewPicture(xIssuer, 4, 90, 0, true);
            p->Picture = sign;
            p->FileName = m_s.SignFileName;
        }
        // The setting governs the heading alone; the remarks themselves are added in either case.
        if (stng(Stng::DokShowUwagiWord)) {
            TpgBand* w = band(btReportSummary, true, m_ed + 1.5);
            // A heading never stays behind at the foot of a page without its text.
            w->StickWithNext = true;
            memo(w, 0, 180, 0, QStringLiteral("[SlowoUwagi]"))->Font.Bold = true;
        }
        TpgBand* u = band(btReportSummary, true, 0, m_ed + 1.5);
        u->SplitAcrossPages = true;
        memo(u, 0, 180, 0, QStringLiteral("[Uwagi]"))->HAlign = haJustify;
        ksefCodes();
        if (stng(Stng::DokShowKalVEROFooter)) {
            TpgBand* f = band(btReportSummary, true, m_ed + 1.5);
            TpgMemoView* fm = memo(f, 0, 180, 0, L("Stopka"), -2);
            fm->Font.Italic = true;
            fm->HAlign = haCenter;
        }
    }

    // The verification codes of an e-invoice: KOD I with the KSeF number under it (OFFLINE
    // before there is one) and, for an invoice issued offline, KOD II with CERTYFIKAT.
    void ksefCodes()
    {
        // Without any marks no band is added, so other documents get no empty space here.
        const auto& k = m_d.KsefMarks;
        if (!k.Any())
            return;
        TpgBand* b = band(btReportSummary, true, m_ed + 1.5, m_ed + 1.5);
        b->StickWithNext = false;
        // Places a code of 32 mm with its label 1 mm below. The label is 64 mm wide and starts 16
        // mm further left, which centres it: a code at 16 has its label from 0 to 64, one at 96
        // from 80 to 144, so the two labels do not touch.
        const auto code = [&](double x, const QString& link, const QString& label) {
            TpgPictureView* p = b->Views.NewPicture(x, 0, 32, 32, false);
            p->Picture = QrCodeImage(link.toUtf8(), 8);
            TpgMemoView* m = memo(b, x - 16, 64, 0, label, -2, 33);
            m->HAlign = haCenter;
            m->Font.Bold = true;
        };
        code(16, k.Link, k.Numer.isEmpty() ? QStringLiteral("OFFLINE") : k.Numer);
        if (!k.CertLink.isEmpty())
            code(96, k.CertLink, QStringLiteral("CERTYFIKAT"));
    }

    // The KSeF number under the title once the system has given it.
    QString ksefNumberLine() const
    {
        // The text brings its own line break, so title0() can append it as it is and an empty
        // result adds no blank line.
        return m_d.KsefMarks.Numer.isEmpty() ? QString() : QStringLiteral("\nNumer KSeF: [NrKSeF]");
    }

    TpgReport& m_r;
    TDokSprzedazy& m_d;
    const TLayoutSettings& m_s;
    bool m_gross;
    int m_typ;
    // The ElementsDist setting in mm, added to the margins of many bands to spread the parts of
    // the document.
    double m_ed;
    // Null unless the document is a correction; the methods test this pointer to choose the
    // correction layout.
    TDokKorekta* m_kor;
    TDokNotaKsiegowa* m_nota;
    bool m_before2013 = false;
    QColor m_lines;
    QColor m_hdrFill;
    QColor m_hdrText;
};

} // namespace

// A Polish document (language 0) gets one call with false, a foreign one a single call with true,
// and a bilingual one gets both, with `between` called once in the middle. A translationLayout
// other than 1 puts the Polish copy first.
void ForEachLanguageCopy(TDokSprzedazy& dok, int translationLayout, const std::function<void(bool foreign)>& copy,
                         const std::function<void()>& between)
{
    const int j = dok.Jezyk();
    auto polish = [&] {
        if (j == 0) {
            copy(false);
            return;
        }
        // The document's own language is not Polish here, so it is switched for this copy only.
        // The switch back sits in a destructor and thus runs even when `copy` throws; otherwise
        // the document would stay in Polish.
        dok.ChangeJezykTemp(0);
        struct Back {
            TDokSprzedazy& d;
            ~Back() { d.ChangeJezykTemp(-1); }
        } back{dok};
        copy(false);
    };
    if (IsBilingual(j)) {
        if (translationLayout == 1) {
            copy(true);
            between();
            polish();
        } else {
            polish();
            between();
            copy(true);
        }
    } else if (j != 0) {
        copy(true);
    } else {
        polish();
    }
}

bool IsVatLayoutType(int typ)
{
    return TraitsOf(typ).vatLayout;
}

// Lists the columns from left to right with their right edges. The widths are only proportions,
// which ScaleColumns fits to the page. The order matters: columnBands() takes a column's left edge
// from the entry before it.
std::vector<TRepColumn> GoodsColumnTable(const TGoodsColumnOptions& o)
{
    std::vector<TRepColumn> cols;
    double edge = 0;
    // Adds up the widths: 8, 55, 15 and 15 for the columns that are always present give the edges
    // 8, 63, 78 and 93.
    auto add = [&](int id, const QString& caption, double width) {
        edge += width;
        cols.push_back({id, caption, edge});
    };
    add(0, L("Lp"), 8);
    if (o.Symbol)
        add(1, L("Symbol"), 25);
    add(2, L("Nazwa"), 55);
    if (o.WZ && !IsDokTyp(o.DokTyp, DokTyp::TymWZ))
        add(3, L("WZ"), 35);
    if (o.Pkwiu)
        add(4, L("PKWIU"), 20);
    add(5, L("JM"), 15);
    add(6, L("Ilosc"), 15);
    // This type lists goods and quantities without prices, so its table ends here.
    if (IsDokTyp(o.DokTyp, DokTyp::TymWZ))
        return cols;
    const bool vat = IsVatLayoutType(o.DokTyp);
    if (!vat)
        add(11, L("CenaJ"), 15);
    else if (o.Gross)
        add(9, L("CenaB"), 15);
    else
        add(7, L("CenaN"), 15);
    if (o.RabatActive) {
        add(13, L("Rabat"), 11);
        // Discount type 1 adds a second price column for the reduced price, with an id that
        // matches the price column chosen above.
        if (o.TypRabatu == 1) {
            if (!vat)
                add(19, L("CenaJRab"), 15);
            else if (o.Gross)
                add(18, L("CenaBRab"), 15);
            else
                add(17, L("CenaNRab"), 15);
        }
    }
    if (!vat)
        add(12, L("Wartosc"), 20);
    else if (o.Gross)
        add(10, L("WartoscB"), 20);
    else
        add(8, L("WartoscN"), 20);
    if (!vat)
        return cols;
    const double value = edge;
    // The rate column is narrow as soon as one of the optional columns takes up room, and its
    // caption then shrinks to a "%" sign.
    const double u = (o.Pkwiu || o.NettoBrutto || o.Symbol) ? 9 : 20;
    // Not made with add(), because 14 spans the other two and shares its right edge with 16. After
    // a value column ending at 128 with a rate width of 9, 15 ends at 137 and both others at 157.
    // 14 must come directly before 15, as columnBands() looks two entries back from 15.
    cols.push_back({14, L("PodatekVat"), value + u + 20});
    cols.push_back({15, u == 9 ? QStringLiteral("%") : L("StawkaVat"), value + u});
    cols.push_back({16, L("KwotaVat"), value + u + 20});
    edge = value + u + 20;
    // Adds the value that the main column does not show: net for a gross document, gross for a net
    // one. It continues from the edge of the tax group.
    if (o.NettoBrutto) {
        if (o.Gross)
            add(8, L("WartoscN"), 20);
        else
            add(10, L("WartoscB"), 20);
    }
    return cols;
}

std::vector<TRepColumn> NoteColumnTable()
{
    // These are right edges, not widths: the columns are 30, 55 and 30 wide. The description
    // stands in the middle although its id is the highest.
    return {{50, L("KwotaObc"), 30}, {52, L("Tresc"), 85}, {51, L("KwotaUzn"), 115}};
}

void ScaleColumns(std::vector<TRepColumn>& cols, double width)
{
    // An empty list, or one whose last edge is not positive, stays as it is; this also keeps the
    // division below from meeting a zero.
    if (cols.empty() || cols.back().Right <= 0)
        return;
    // The last edge is the total width, and the factor is taken before the loop changes it. From
    // 168 to 180 every edge grows by 180/168, so 128 becomes about 137.1; a table that is too wide
    // shrinks the same way.
    const double f = width / cols.back().Right;
    for (TRepColumn& c : cols)
        c.Right *= f;
}

// Replaces whatever bands the report held. The document is not const because a bilingual one is
// switched to Polish for one copy and then back.
void MakeDokReport(TpgReport& report, TDokSprzedazy& dok, const TLayoutSettings& s, bool gross)
{
    Builder(report, dok, s, gross).build();
}
