/*
 * Writes a document as one self-contained HTML page and saves such a page to disk. MakeDokHtml
 * puts the print mode, language and locales in force, and a Page then appends its sections from
 * top to bottom to a shared list of lines, which build() joins. Values are read by name from the
 * document, and those of goods and VAT rows depend on where the document's cursors stand, so the
 * loops move a cursor before asking. Text is escaped as it is fetched, so the sections only join
 * finished fragments. SaveHtmlFile works apart from this and takes any HTML string.
 */
#include "output/dokhtml.h"

#include <QBuffer>
#include <QSaveFile>

#include "document/currencyformat.h"
#include "document/doclabels.h"
#include "document/dokkorekta.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/lang.h"
#include "document/settingnames.h"
#include "document/textutils.h"
#include "document/towar.h"
#include "output/layoutsettings.h"
#include "output/makerep.h"
#include "output/qrcode.h"

namespace {

// The raw label, not yet fit for HTML. Page::L_ is the escaped form; header() uses this one to
// choose a caption first and escape it once.
QString L(const char* key)
{
    return DokLabel(QLatin1String(key));
}

// Escaped text; line breaks become "<br />".
QString esc(const QString& s)
{
    // Escaping comes first, otherwise the tags added below would be escaped too. CR LF is reduced
    // before a lone CR, so a Windows line end gives one break: "a<b", CR LF, "c" becomes
    // "a&lt;b<br />c".
    QString t = s.toHtmlEscaped();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n')).join(QStringLiteral("<br />"));
}

// Builds one page and is then done with: m_lines is never cleared, so a second build() would
// append to the first. It keeps references, so the document and the settings must outlive it.
class Page {
public:
    Page(TDokSprzedazy& d, const TLayoutSettings& s) : m_d(d), m_s(s), m_typ(d.DokTyp())
    {
        // Set only when the type is a correction and the object really is a TDokKorekta. The rest
        // of the class uses a non-null m_kor as the test for a correction.
        m_kor = IsKorektaTyp(m_typ) ? dynamic_cast<TDokKorekta*>(&d) : nullptr;
        // Chooses between two forms of the header. A document issued on 1 January 2013 already
        // gets the newer one.
        m_before2013 = d.DataWyst() < QDate(2013, 1, 1);
    }

    QString build()
    {
        head();
        header();
        title();
        parties();
        copies();
        closing();
        // Closes the outer table, row, cell and div that head() leaves open around the whole
        // content.
        add(QStringLiteral("</div></td></tr></table></body></html>"));
        QString out;
        for (const QString& l : std::as_const(m_lines))
            out += l + QStringLiteral("\r\n");
        return out;
    }

private:
    // Returns finished HTML, so the result must not go through esc() again. For goods and VAT rows
    // the answer belongs to the row the document's cursor is on.
    QString v(const QString& name) { return esc(m_d.GetValue(name)); }
    bool stng(const char* name) const { return m_d.StngBool(QLatin1String(name)); }
    void add(const QString& line) { m_lines << line; }
    QString L_(const char* key) const { return esc(L(key)); }

    void head()
    {
        // The local L hides the label function of the same name inside this method; here it is the
        // line colour.
        const int F = m_s.FontSize;
        const QString L = ColorToHex(m_s.LinesColor), HF = ColorToHex(m_s.HdrFillColor), HT = ColorToHex(m_s.HdrTextColor);
        add(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><html><head><title>") +
            esc(DokCaptionLocal(m_d)) + QStringLiteral("</title>"));
        add(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
        add(QStringLiteral("<meta name=\"description\" content=\"Dokument wygenerowany programem kalVERO 2\">"));
        add(QStringLiteral("</head>"));
        add(QStringLiteral("<style><!--"));
        add(QStringLiteral("body, td {font-family: Verdana, Arial, Helvetica, sans-serif; font-size: %1pt; color: black; background: white}").arg(F));
        add(QStringLiteral("body {margin: 15}"));
        add(QStringLiteral("th {background: %1; font-weight: bold; font-size: %2pt; color: %3; padding: 2; "
                           "border-bottom: 1px solid %4; border-right: 1px solid %4}").arg(HF).arg(F).arg(HT, L));
        // Other sizes follow from the base font: with FontSize 8 the title is 14 pt and the
        // subtitle 10 pt.
        add(QStringLiteral(".title {background: %1; font-weight: bold; font-size: %2pt; color: %3}").arg(HF).arg(F + 6).arg(HT));
        add(QStringLiteral(".subtitle {background: %1; font-weight: bold; font-size: %2pt; color: %3; border-top: 1px solid %4}")
                .arg(HF).arg(F + 2).arg(HT, L));
        add(QStringLiteral("td.data {padding: 2; text-align: right; vertical-align: bottom; "
                           "border-bottom: 1px solid %1; border-right: 1px solid %1}").arg(L));
        add(QStringLiteral("--></style>"));
        add(QStringLiteral("<body><table cellspacing=0 cellpadding=0 border=0 width=\"100%\"><tr><td align=left valign=top><div>"));
    }

    QString lines() const { return ColorToHex(m_s.LinesColor); }

    // Both arguments must already be escaped. The empty first cell takes 55% of the width and
    // pushes caption and value into the right part of the table.
    void headerRow(const QString& caption, const QString& value)
    {
        add(QStringLiteral("<tr><td width=\"55%\"></td><td>") + caption + QStringLiteral("</td><td align=right>") + value +
            QStringLiteral("</td></tr>"));
    }

    void header()
    {
        add(QStringLiteral("<table cellspacing=4 width=\"100%\" style=\"border: 1px solid %1\">").arg(lines()));
        headerRow(L_("Miejsce") + QLatin1Char(':'), v(QStringLiteral("MiejsceWyst")));
        headerRow(L_("DataWyst") + QLatin1Char(':'), v(QStringLiteral("DataWyst")));
        if (TraitsOf(m_typ).printsSaleDate) {
            // An empty caption means that no sale date row is printed. Up to the end of 2012 the
            // row is always there; later it appears when the two dates differ or a setting demands
            // it, and a second setting chooses which caption it carries.
            QString caption;
            if (m_before2013)
                caption = L("DataSprz");
            else if (m_d.DataWyst() != m_d.DataSprz() || stng(Stng::DokDataZakDostAlwaysVisible))
                caption = stng(Stng::DokDataZakDostSwitch) ? L("DataZakDostawy") : L("DataSprz");
            if (!caption.isEmpty())
                headerRow(esc(caption) + QLatin1Char(':'), v(QStringLiteral("DataSprz")));
        }
        const bool pln = m_d.Waluta() == QLatin1String("PLN");
        // A document in PLN shows its currency only in the newer form, and only while the setting
        // does not hide it. A foreign currency is shown in both forms.
        if (!pln || (!m_before2013 && !stng(Stng::DokHideCurrencyInfoIfPLN))) {
            // The older form prints the bare currency code and gives the rate a row of its own
            // below; the newer form uses the WalutaKurs value for this row instead.
            headerRow(L_("Waluta") + QLatin1Char(':'), m_before2013 ? esc(m_d.Waluta()) : v(QStringLiteral("WalutaKurs")));
            if (!pln && m_before2013 && m_d.Kurs() > Money())
                headerRow(v(QStringLiteral("SlowoKurs")), v(QStringLiteral("Kurs")));
            // The exchange table needs a rate above the default Money, a Wersja() later than 2006
            // and a name that is not empty.
            if (!pln && m_d.Kurs() > Money() && m_d.Wersja() > 2006 && !m_d.TabelaWalut().isEmpty())
                headerRow(L_("TabelaWalut") + QLatin1Char(':'), v(QStringLiteral("TabelaWalut")));
        }
        if (!m_d.GetValue(QStringLiteral("NumerZamow")).isEmpty())
            headerRow(L_("NumerZamow") + QLatin1Char(':'), v(QStringLiteral("NumerZamow")));
        add(QStringLiteral("</table>"));
    }

    void title()
    {
        add(QStringLiteral("<table cellpadding=3 width=\"100%\" style=\"border: 1px solid %1; margin-top: 4\">").arg(lines()));
        QString t = QStringLiteral("<tr class=title><td class=title>") + v(QStringLiteral("Tytul")) + QLatin1Char(' ') +
                    v(QStringLiteral("Numer"));
        if (!m_d.KsefMarks.Numer.isEmpty())
            t += QStringLiteral("<br>Numer KSeF: ") + v(QStringLiteral("NrKSeF"));
        // A correction also names what it corrects. The reason is left out when it is blank or
        // holds nothing but spaces.
        if (m_kor) {
            t += QStringLiteral("<br>") + L_("Dotyczy") + QStringLiteral(": ") + v(QStringLiteral("Dotyczy"));
            if (!m_kor->PrzyczynaKorekty().trimmed().isEmpty())
                t += QStringLiteral("<br>Przyczyna korekty: ") + v(QStringLiteral("PrzyczynaKorekty"));
        }
        t += QStringLiteral("</td>");
        // The original/copy mark is a second cell in the title row, which is why the subtitle
        // below spans two columns.
        if (m_d.ShowOrigCopy())
            t += QStringLiteral("<td class=title align=right>") + v(QStringLiteral("oryg_kopia")) + QStringLiteral("</td>");
        add(t + QStringLiteral("</tr>"));
        const QString sub = v(QStringLiteral("Podtytul"));
        if (!sub.isEmpty())
            add(QStringLiteral("<tr><td class=subtitle colspan=2>") + sub + QStringLiteral("</td></tr>"));
        add(QStringLiteral("</table>"));
    }

    void parties()
    {
        const bool nota = IsDokTyp(m_typ, DokTyp::NotaKsiegowa);
        const QString sellerCap = (nota ? L_("Nadawca") : L_("Sprzedawca")) + QLatin1Char(':');
        const QString buyerCap = (nota ? L_("Adresat") : L_("Nabywca")) + QLatin1Char(':');
        // For these two types the captions change sides while the names and addresses stay where
        // they are.
        const bool swapped = IsDokTyp(m_typ, DokTyp::FakturaWewn) || IsDokTyp(m_typ, DokTyp::UmowaKS);
        // True when the seller's caption stands on the left. With the seller on the left, an
        // ordinary document gives false == false, so the caption is above the seller's data; a
        // swapped type gives true == false, so the buyer's caption is there instead. With
        // SellerOnRight both cases turn round.
        const bool captionLeft = swapped == m_s.SellerOnRight;
        const bool right = m_s.SellerOnRight;
        // Callers pass the seller's cell first whatever the layout; the lambda puts it in the
        // column that SellerOnRight asks for.
        auto row = [&](const QString& seller, const QString& buyer) {
            const QString& a = right ? buyer : seller;
            const QString& b = right ? seller : buyer;
            add(QStringLiteral("<tr><td width=\"50%\" valign=top>") + a + QStringLiteral("</td><td width=\"50%\" valign=top>") + b +
                QStringLiteral("</td></tr>"));
        };
        add(QStringLiteral("<table width=\"100%\" style=\"margin-top: 4\">"));
        const QString s = QStringLiteral("<u>") + sellerCap + QStringLiteral("</u>");
        const QString b = QStringLiteral("<u>") + buyerCap + QStringLiteral("</u>");
        add(QStringLiteral("<tr><td width=\"50%\">") + (captionLeft ? s : b) + QStringLiteral("</td><td width=\"50%\">") +
            (captionLeft ? b : s) + QStringLiteral("</td></tr>"));
        row(QStringLiteral("<b>") + v(QStringLiteral("SprzedNazwa")) + QStringLiteral("</b>"),
            QStringLiteral("<b>") + v(QStringLiteral("NabNazwa")) + QStringLiteral("</b>"));
        row(v(QStringLiteral("SprzedAdres")), v(QStringLiteral("NabAdres")));
        row(v(QStringLiteral("NIP_Sp_Label")) + v(QStringLiteral("SprzedNIP")),
            v(QStringLiteral("NIP_Nab_Label")) + v(QStringLiteral("NabNIP")));
        const QString uwagiSp = v(QStringLiteral("UwagiSp"));
        // The seller's remark keeps an empty cell on the buyer's side, so it stays in the seller's
        // column.
        if (!uwagiSp.isEmpty())
            row(QStringLiteral("<i style=\"font-size: %1pt\">").arg(m_s.FontSize - 1) + uwagiSp + QStringLiteral("</i>"), QString());
        add(QStringLiteral("</table>"));
    }

    // Each language copy, in the order the settings ask for; a Polish copy is built with the
    // document switched to Polish.
    void copies()
    {
        // Only the goods tables, with the summary and amounts under them, are repeated for each
        // language. Header, title, parties and closing are written once for the page. The second
        // callback writes the translation heading.
        ForEachLanguageCopy(m_d, m_s.TranslationLayout, [this](bool foreign) { copy(foreign); }, [this] {
            add(QStringLiteral("<div align=center style=\"margin-top: 8\"><i>") + L_("Tlumaczenie") + QStringLiteral("</i></div>"));
        });
    }

    // A correction gets two goods tables: mode 1 shows the state before it and mode 2 the state
    // after it. Mode 0 is the single table of any other document.
    void copy(bool foreign)
    {
        if (m_kor) {
            goods(1, foreign);
            goods(2, foreign);
        } else {
            goods(0, foreign);
        }
    }

    // Mode 1 must come with a non-null m_kor, which copy() ensures. Mode 2 reads the document's
    // current goods with the same T variables as mode 0.
    void goods(int mode, bool foreign)
    {
        const QString prefix = mode == 1 ? QStringLiteral("TB") : QStringLiteral("T");
        add(QStringLiteral("<table style=\"margin-top: 6\"><tr><td><b>") +
            (mode == 1 ? L_("Bylo") : mode == 2 ? L_("PowinnoByc") : L_("TabelaTowarow")) + QStringLiteral("</b></td></tr></table>"));
        TGoodsColumnOptions o;
        o.DokTyp = m_typ;
        o.Gross = m_d.OdCenBrutto();
        // The column is dropped only when the setting asks for it and no line has a code. For a
        // correction both lists must be without codes, so its two tables keep the same columns.
        o.Pkwiu = !stng(Stng::DokDontShowEmptyPKWIU) || !(m_d.Towary().AllPKWIUEmpty() && (!m_kor || m_kor->TowaryBylo().AllPKWIUEmpty()));
        o.Symbol = stng(Stng::DokShowSymbol);
        o.WZ = stng(Stng::DokShowWZ);
        o.NettoBrutto = stng(Stng::DokShowNettoBrutto);
        o.RabatActive = m_d.IsRabatActive();
        o.TypRabatu = m_d.TypRabatu();
        const std::vector<TRepColumn> cols = GoodsColumnTable(o);
        // Column 14 is the heading that covers columns 15 and 16. When it is present the table
        // head needs two rows.
        const bool vatCols = std::any_of(cols.begin(), cols.end(), [](const TRepColumn& c) { return c.Id == 14; });

        add(QStringLiteral("<table width=\"100%\" cellspacing=0 style=\"border-top: 1px solid %1; border-left: 1px solid %1\">").arg(lines()));
        // With the group heading, h1 holds it across two columns and the other captions over two
        // rows, while h2 takes the captions of 15 and 16. Head and body then have the same number
        // of columns, since the body writes no cell for 14.
        QString h1 = QStringLiteral("<tr>"), h2;
        for (const TRepColumn& c : cols) {
            const QString cap = esc(c.Caption);
            if (!vatCols)
                h1 += QStringLiteral("<th>") + cap + QStringLiteral("</th>");
            else if (c.Id == 14)
                h1 += QStringLiteral("<th colspan=2>") + cap + QStringLiteral("</th>");
            else if (c.Id == 15 || c.Id == 16)
                h2 += QStringLiteral("<th>") + cap + QStringLiteral("</th>");
            else
                h1 += QStringLiteral("<th rowspan=2>") + cap + QStringLiteral("</th>");
        }
        add(h1 + QStringLiteral("</tr>"));
        if (vatCols)
            add(QStringLiteral("<tr>") + h2 + QStringLiteral("</tr>"));

        // The part of the variable name after the T or TB prefix, by column. Several columns share
        // a value: 11 and 12 read the same gross fields as 9 and 10, and 19 the same as 18. A
        // column that is neither here nor in the switch below gets an empty cell.
        static const std::map<int, const char*> names = {
            {5, "_JM"},           {6, "_Ilosc"},         {7, "_CenaNetto"},     {8, "_WartoscNetto"},
            {9, "_CenaBrutto"},   {10, "_WartoscBrutto"}, {11, "_CenaBrutto"},  {12, "_WartoscBrutto"},
            {13, "_Rabat"},       {15, "_StawkaVAT"},    {16, "_KwotaVAT"},     {17, "_CenaNettoRab"},
            {18, "_CenaBruttoRab"}, {19, "_CenaBruttoRab"},
        };
        // This must be the very list that GetValue reads for the prefix chosen above: v() takes no
        // row number and answers for the line the list's cursor is on. The loop leaves that cursor
        // at the end.
        TTowary& list = mode == 1 ? m_kor->TowaryBylo() : m_d.Towary();
        // Lines are numbered here from 1, and the number starts again in every table.
        int n = 0;
        for (list.First(); !list.Eof(); list.Next()) {
            ++n;
            QString r = QStringLiteral("<tr>");
            for (const TRepColumn& c : cols) {
                QString text;
                QString attr = QStringLiteral(" class=data");
                switch (c.Id) {
                case 0: text = QString::number(n), attr += QStringLiteral(" style=\"text-align: center\""); break;
                case 1: text = v(prefix + QStringLiteral("_Symbol")), attr += QStringLiteral(" style=\"text-align: left\""); break;
                case 2: text = v(prefix + (foreign ? QStringLiteral("_Nazwa2") : QStringLiteral("_Nazwa1"))),
                        attr += QStringLiteral(" style=\"text-align: left\""); break;
                case 3: text = v(prefix + QStringLiteral("_WZ")), attr += QStringLiteral(" style=\"text-align: center\""); break;
                case 4: text = v(prefix + QStringLiteral("_PKWIU")), attr += QStringLiteral(" style=\"text-align: center\""); break;
                // Inside the switch, `continue` goes on with the next column, so the group heading
                // adds no cell to the row.
                case 14: continue;
                case 5: text = v(prefix + (foreign ? QStringLiteral("_JM2") : QStringLiteral("_JM1"))); break;
                default:
                    if (const auto it = names.find(c.Id); it != names.end())
                        text = v(prefix + QLatin1String(it->second));
                }
                // An empty value is replaced by a non-breaking space, so that the cell has content
                // and keeps its height and borders.
                r += QStringLiteral("<td") + attr + QLatin1Char('>') + (text.isEmpty() ? QStringLiteral("&nbsp;") : text) +
                     QStringLiteral("</td>");
            }
            add(r + QStringLiteral("</tr>"));
        }
        add(QStringLiteral("</table>"));
        // The table from before a correction ends here. The VAT summary and the amount due follow
        // once, under the table with the corrected state.
        if (mode == 1)
            return;
        if (IsVatLayoutType(m_typ))
            summary(foreign);
        if (!IsDokTyp(m_typ, DokTyp::TymWZ))
            due(foreign);
    }

    void summary(bool foreign)
    {
        add(QStringLiteral("<div align=right style=\"margin-top: 6\"><table cellspacing=0 "
                           "style=\"border-top: 1px solid %1; border-left: 1px solid %1\">").arg(lines()));
        add(QStringLiteral("<tr><th>") + L_("WedlugStawki") + QStringLiteral("</th><th>") + L_("ObrotNetto") +
            QStringLiteral("</th><th>") + L_("KwotaVat") + QStringLiteral("</th><th>") + L_("ObrotBrutto") + QStringLiteral("</th></tr>"));
        // Uses the document's own cursor over the VAT rates, which is what the S_ variables read.
        // The four widths, 31% and three times 23%, fill the table.
        for (m_d.FirstStawka(); !m_d.EndOfSummary(); m_d.NextStawka())
            add(QStringLiteral("<tr><td class=data width=\"31%\" style=\"text-align: center\">") +
                v(foreign ? QStringLiteral("S_StawkaVat2") : QStringLiteral("S_StawkaVat1")) +
                QStringLiteral("</td><td class=data width=\"23%\">") + v(QStringLiteral("S_ObrotNetto")) +
                QStringLiteral("</td><td class=data width=\"23%\">") + v(QStringLiteral("S_KwotaVat")) +
                QStringLiteral("</td><td class=data width=\"23%\">") + v(QStringLiteral("S_ObrotBrutto")) + QStringLiteral("</td></tr>"));
        // The intra-EU remark is one more row of the summary, spanning its four columns.
        if (IsDokTyp(m_typ, DokTyp::FakturaVATUE))
            add(QStringLiteral("<tr><td class=data colspan=4 style=\"text-align: left\">") + L_("UwagaVATUE") + QStringLiteral("</td></tr>"));
        add(QStringLiteral("</table></div>"));
    }

    // Variables that exist in two languages end in 1 or 2, and `foreign` picks the second. For an
    // order that shows gross prices too, "Slownie%1CenyBrutto" becomes Slownie2CenyBrutto in the
    // foreign copy.
    void due(bool foreign)
    {
        const QString nr = foreign ? QStringLiteral("2") : QStringLiteral("1");
        const bool ordGross = IsDokTyp(m_typ, DokTyp::Zamowienie) && m_s.ZamowDoZaplCenaBrutto;
        // Only the label tells a refund from a payment; the amount is read from DoZaplaty in both
        // cases.
        QString d = QStringLiteral("<div style=\"font-weight: bold; font-size: 16pt; margin-top: 6\">") + L_(m_d.DoZwrotu() ? "DoZwrotu" : "DoZaplaty") +
                    QStringLiteral(": ") + v(QStringLiteral("DoZaplaty"));
        if (ordGross)
            d += QStringLiteral("<br>") + L_("DoZaplCenyBrutto") + QStringLiteral(": ") + v(QStringLiteral("DoZaplCenyBrutto"));
        add(d + QStringLiteral("</div>"));
        if (stng(Stng::DokShowKwotaSlownie))
            add(QStringLiteral("<div>") + L_("Slownie") + QStringLiteral(": ") +
                v((ordGross ? QStringLiteral("Slownie%1CenyBrutto") : QStringLiteral("Slownie%1")).arg(nr)) + QStringLiteral("</div>"));
        // Types without payments end with the amounts: no payment form, term, paid sum or bank
        // account.
        if (!TraitsOf(m_typ).hasPayments)
            return;
        add(QStringLiteral("<table width=\"100%\" style=\"border: 1px solid %1; margin-top: 4\">").arg(lines()));
        add(QStringLiteral("<tr><td>") + L_("FormaPl") + QStringLiteral(":  ") + v(QStringLiteral("FormaPl") + nr) +
            QStringLiteral("</td><td>") + L_("Zaplacono") + QStringLiteral(":</td><td align=right>") + v(QStringLiteral("Zaplacono")) +
            QStringLiteral("</td></tr>"));
        add(QStringLiteral("<tr><td>") + v(QStringLiteral("TerminPl") + nr) + QStringLiteral("</td><td>") + L_("PozDoZapl") +
            QStringLiteral(":</td><td align=right>") + v(QStringLiteral("PozDoZapl")) + QStringLiteral("</td></tr>"));
        add(QStringLiteral("</table>"));
        const QString konto = v(QStringLiteral("KontoBankowe") + nr);
        // Drawn without a top border, so the account looks like a further row of the payment table
        // directly above it.
        if (!konto.isEmpty())
            add(QStringLiteral("<div style=\"border: 1px solid %1; border-top: 0\">").arg(lines()) + konto + QStringLiteral("</div>"));
    }

    // Writes what stands once at the end of the page, leaving out the parts that are empty. Sizes
    // are relative to the base font: with FontSize 8 the contract heading is 10 pt, its text 7 pt,
    // the fixed remark 9 pt and the closing information 6 pt.
    void closing()
    {
        const int F = m_s.FontSize;
        const QString nagl = v(QStringLiteral("NaglUmowy"));
        if (!nagl.isEmpty())
            add(QStringLiteral("<div align=center style=\"font-weight: bold; font-size: %1pt\">").arg(F + 2) + nagl + QStringLiteral("</div>"));
        const QString tekst = v(QStringLiteral("TekstUmowy"));
        if (!tekst.isEmpty())
            add(QStringLiteral("<div align=justify style=\"font-size: %1pt\">").arg(F - 1) + tekst + QStringLiteral("</div>"));
        const QString stala = v(QStringLiteral("StalaUwaga"));
        if (!IsDokTyp(m_typ, DokTyp::TymWZ) && !stala.isEmpty())
            add(QStringLiteral("<div align=center style=\"font-weight: bold; font-style: italic; font-size: %1pt; margin-top: 6\">").arg(F + 1) +
                stala + QStringLiteral("</div>"));

        const QString wyst = v(QStringLiteral("Wystawil"));
        const QString odebr = v(QStringLiteral("Odebral"));
        const bool always = stng(Stng::DokAlwaysShowSignatures);
        // Without the setting, a caption is printed only beside a name that is filled in, and the
        // table disappears when both are empty. Both cells are written in either case, so a single
        // signature stays on its own side.
        if (always || !wyst.isEmpty() || !odebr.isEmpty()) {
            add(QStringLiteral("<table width=\"100%\" style=\"margin-top: 12\">"));
            add(QStringLiteral("<tr><td width=\"50%\"><u>") + (always || !wyst.isEmpty() ? L_("Wystawil") + QLatin1Char(':') : QString()) +
                QStringLiteral("</u></td><td width=\"50%\"><u>") +
                (always || !odebr.isEmpty() ? L_("Odebral") + QLatin1Char(':') : QString()) + QStringLiteral("</u></td></tr>"));
            add(QStringLiteral("<tr><td style=\"font-weight: bold; font-size: %1pt\">").arg(F + 1) + wyst +
                QStringLiteral("<br></td><td style=\"font-weight: bold; font-size: %1pt\">").arg(F + 1) + odebr + QStringLiteral("<br></td></tr>"));
            add(QStringLiteral("</table>"));
        }
        const QString uwagi = v(QStringLiteral("Uwagi"));
        if (!uwagi.isEmpty())
            add(QStringLiteral("<div align=justify style=\"margin-top: 6\">") +
                (stng(Stng::DokShowUwagiWord) ? QStringLiteral("<b>") + L_("Uwagi") + QStringLiteral(":</b><br>") : QString()) + uwagi +
                QStringLiteral("</div>"));
        // Placed between the remarks and the closing information, which stays the last thing on
        // the page.
        ksefCodes();
        const QString info = v(QStringLiteral("Info"));
        if (!info.isEmpty())
            add(QStringLiteral("<div align=center style=\"font-size: %1pt; margin-top: 6\">").arg(F - 2) + info + QStringLiteral("</div>"));
    }

    // The verification codes of an e-invoice as pictures inside the page, each with its label.
    void ksefCodes()
    {
        // A document without any such marks gets no table at all.
        const auto& k = m_d.KsefMarks;
        if (!k.Any())
            return;
        const auto cell = [](const QString& link, const QString& label) {
            // The picture is written as PNG into memory and then embedded as base64 text, so the
            // page needs no image files beside it.
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            QrCodeImage(link.toUtf8(), 4).save(&buf, "PNG");
            // The three values go into a single arg() call on purpose. Chained calls would search
            // the inserted link again and could take a percent sequence in it, such as "%2F", for
            // the placeholder %2.
            return QStringLiteral("<td align=center style=\"padding-right: 24\"><a href=\"%1\"><img alt=\"QR\" src=\"data:image/png;base64,%2\"></a><br><b>%3</b></td>")
                .arg(link.toHtmlEscaped(), QString::fromLatin1(png.toBase64()), label.toHtmlEscaped());
        };
        // Before the document has a number, the first code is labelled OFFLINE. The second code is
        // added only when there is a certificate link.
        QString row = cell(k.Link, k.Numer.isEmpty() ? QStringLiteral("OFFLINE") : k.Numer);
        if (!k.CertLink.isEmpty())
            row += cell(k.CertLink, QStringLiteral("CERTYFIKAT"));
        add(QStringLiteral("<table class=ksef style=\"margin-top: 6\"><tr>") + row + QStringLiteral("</tr></table>"));
    }

    TDokSprzedazy& m_d;
    const TLayoutSettings& m_s;
    // Read once in the constructor; the sections use this copy to choose their layout.
    int m_typ;
    TDokKorekta* m_kor = nullptr;
    bool m_before2013 = false;
    // The page so far, in order. build() ends each entry with CR LF when it joins them.
    QStringList m_lines;
};

} // namespace

// Generates the page for a given print mode without leaving that mode on the document. The Page
// refers to `dok` and `settings` only until build() returns the finished string.
QString MakeDokHtml(TDokSprzedazy& dok, TPrintMode printMode, const TLayoutSettings& settings)
{
    // Set up before the first change and run even when building throws. The mode goes back first
    // and the language is reset after it; the locale guard, declared later, has already ended by
    // then.
    struct Restore {
        TDokSprzedazy& d;
        TPrintMode mode;
        ~Restore()
        {
            d.PrintMode = mode;
            d.ChangeJezykTemp(-1);
        }
    } restore{dok, dok.PrintMode};
    dok.PrintMode = printMode;
    dok.ChangeJezykTemp(-1);
    TLocaleGuard guard;
    ChangeLocales(dok.Waluta());
    return Page(dok, settings).build();
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed save
// leaves an existing file as it was.
void SaveHtmlFile(const QString& path, const QString& html, bool withBom)
{
    QSaveFile f(path);
    // The encoding has to stay UTF-8, because head() declares that charset in the page.
    QByteArray bytes = html.toUtf8();
    if (withBom)
        bytes.prepend("\xEF\xBB\xBF");
    // The conditions run in order and stop at the first failure: opening, a write of the full
    // length, then the commit. Each of them ends in the same KvError, with the path and the
    // system's reason.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw KvError(QStringLiteral("Wystąpił błąd podczas zapisywania pliku: ") + path, f.errorString());
}
