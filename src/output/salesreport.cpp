/*
 * Lays out the sales register as an A4 report and sends it to a printer or a PDF file. The
 * constructor connects three datasets, for documents, currencies and VAT rates, to callbacks that
 * read the register. registerVariables() ties variable names to those datasets, and build() places
 * cells whose text holds the names in brackets. Prepare() has to come first, since it runs the
 * layout and WritePdf() refuses to work without pages. The summary tables stand after the document
 * band because the register's sums grow while that band is being read.
 */
#include "output/salesreport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include "document/currencyformat.h"
#include "document/dokument.h"
#include "document/kverror.h"
#include "document/vatrates.h"
#include "output/pdfexport.h"
#include "output/pdfwriter.h"
#include "output/salesregister.h"

namespace {

const QString kPLN = QStringLiteral("PLN");
const QString kError = QStringLiteral("#Błąd#");

// One column of the register table, in millimetres. Right is first filled with the column's width,
// and build() then turns it into the right edge and sets Left. The flag Money marks amount columns
// and hides the type of that name inside this struct.
struct Column {
    QString Caption;
    QString Data;
    double Left = 0;
    double Right = 0;
    bool Money = false;
};

// A null date prints as an empty text.
QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

QString TSalesReport::Pln(Money amount)
{
    return FormatAmount(true, true, false, amount, CurrencyFormatOf(kPLN));
}

// A foreign amount takes two lines, its own currency above and the PLN equivalent in parentheses
// below, so 100 EUR at 4.30 has 430 PLN under it. An empty currency is treated as PLN, and `pln`
// is then not used.
QString TSalesReport::Amount(Money amount, const QString& currency, Money pln)
{
    if (currency.isEmpty() || currency == kPLN)
        return Pln(amount);
    return FormatAmount(true, true, false, amount, CurrencyFormatOf(currency)) + QStringLiteral("\n(") +
           Pln(pln) + QLatin1Char(')');
}

TSalesReport::TSalesReport(TSalesRegister& reg, const TLayoutSettings& look) : m_reg(reg), m_look(look)
{
    m_report.Title = QStringLiteral("Zestawienie sprzedaży");
    m_report.RegisterDataset(&m_rows);
    m_report.RegisterDataset(&m_currencies);
    m_report.RegisterDataset(&m_rates);

    // The callbacks capture `this`, so the object has to stay where it was built; a copy or a
    // moved object would carry callbacks pointing at the old one. Rewinding this dataset rewinds
    // the register itself and thereby clears the sums.
    m_rows.OnFirst = [this](TpgDataset*) { m_reg.First(); };
    m_rows.OnNext = [this](TpgDataset*) {
        m_reg.Next();
        // The larger of the two numbers serves as the total, so progress never runs past its end.
        // A false answer asks the report to stop.
        if (OnProgress && !OnProgress(m_reg.Read(), std::max(m_reg.Read(), m_reg.Count())))
            m_report.Terminate = true;
    };
    m_rows.OnCheckEOF = [this](TpgDataset*, bool& eof) { eof = m_reg.Eof(); };
    m_rows.OnGetValue = [this](TpgDataset*, const QString& f, QString& v) { v = rowValue(f); };

    m_currencies.OnFirst = [this](TpgDataset*) { m_currency = 0; };
    m_currencies.OnNext = [this](TpgDataset*) { ++m_currency; };
    // The count is taken at each check, as the currency table is filled only while the document
    // rows are being read.
    m_currencies.OnCheckEOF = [this](TpgDataset*, bool& eof) { eof = m_currency >= m_reg.Waluty().Count(); };
    m_currencies.OnGetValue = [this](TpgDataset*, const QString& f, QString& v) { v = currencyValue(f); };

    m_rates.OnFirst = [this](TpgDataset*) { m_rate = 0; };
    m_rates.OnNext = [this](TpgDataset*) { ++m_rate; };
    // Like the currency table, this one has its final length only after the last document.
    m_rates.OnCheckEOF = [this](TpgDataset*, bool& eof) { eof = m_rate >= m_reg.Stawki().Count(); };
    m_rates.OnGetValue = [this](TpgDataset*, const QString& f, QString& v) { v = rateValue(f); };

    m_report.OnGetValue = [this](const QString& name, QString& value) { value = reportValue(name); };
}

TSalesReport::~TSalesReport()
{
    // The report was given pointers to these members, so they are withdrawn before any member is
    // destroyed, whatever the order of declaration.
    m_report.UnregisterDataset(&m_rows);
    m_report.UnregisterDataset(&m_currencies);
    m_report.UnregisterDataset(&m_rates);
}

void TSalesReport::registerVariables()
{
    TpgVariables& v = m_report.Variables;
    // Add() throws for a name that is already registered, so a second Prepare() would fail without
    // this.
    v.Clear();
    // These names carry no dataset; their values come from reportValue(). The spelling has to
    // agree in three places: here, in the cell texts of build() and in the function that answers.
    for (const char* n :
         {"Tytul", "Czas", "FromDate", "ToDate", "BruttoPLN", "NettoPLN", "PodatekPLN", "PozDoZaplPLN",
          "IleKontr", "IleDok", "SumaRazem", "PozRazem", "SumaSum", "SumaPoz"})
        v.Add(QLatin1String(n));
    // The variable and the dataset field share one name, which is the string rowValue() compares
    // with.
    for (const char* n : {"S_LP", "S_Typ", "S_Numer", "S_DataWyst", "S_DataSprz", "S_NazwaNab", "S_NIPNab",
                          "S_AdresNab", "S_Brutto", "S_Netto", "S_StawkaPod", "S_Podatek", "S_PozDoZapl"})
        v.Add(QLatin1String(n), m_rows.Name, QLatin1String(n));
    for (const char* n : {"SW_Waluta", "SW_Brutto", "SW_Netto", "SW_Podatek", "SW_PozDoZapl"})
        v.Add(QLatin1String(n), m_currencies.Name, QLatin1String(n));
    for (const char* n : {"SS_Stawka", "SS_Brutto", "SS_Netto", "SS_Podatek", "SS_PozDoZapl"})
        v.Add(QLatin1String(n), m_rates.Name, QLatin1String(n));
    // The footers of both tables read the same names; which table is being closed decides.
    for (const char* n : {"SWT_Brutto", "SWT_Netto", "SWT_Podatek", "SWT_PozDoZapl", "SST_Brutto",
                          "SST_Netto", "SST_Podatek", "SST_PozDoZapl"})
        v.Add(QLatin1String(n));
}

QString TSalesReport::rowValue(const QString& f) const
{
    const TSalesRow& r = m_reg.Row();
    if (f == QLatin1String("S_LP"))
        return QString::number(r.Lp);
    if (f == QLatin1String("S_Typ"))
        return r.TypName;
    if (f == QLatin1String("S_Numer"))
        return r.Numer;
    if (f == QLatin1String("S_DataWyst"))
        return dateText(r.DataWyst);
    if (f == QLatin1String("S_DataSprz"))
        return dateText(r.DataSprz);
    if (f == QLatin1String("S_NazwaNab"))
        return r.NazwaNab;
    if (f == QLatin1String("S_NIPNab"))
        return r.NipNab;
    if (f == QLatin1String("S_AdresNab"))
        return r.AdresNab;
    // The test stands below the descriptive fields on purpose of order: an unreadable document
    // still shows its number, dates and buyer, and only the amounts and the rate are replaced by
    // the error mark.
    if (r.Error)
        return kError;
    if (f == QLatin1String("S_Brutto"))
        return Amount(r.Brutto, r.Waluta, r.BruttoPLN);
    if (f == QLatin1String("S_Netto"))
        return Amount(r.Netto, r.Waluta, r.NettoPLN);
    // Dashes tell a type without VAT from a document whose VAT is zero.
    if (f == QLatin1String("S_Podatek"))
        return r.Vat ? Amount(r.Podatek, r.Waluta, r.PodatekPLN) : QStringLiteral("---");
    if (f == QLatin1String("S_StawkaPod"))
        return r.StawkaPod;
    if (f == QLatin1String("S_PozDoZapl"))
        return Amount(r.PozDoZapl, r.Waluta, r.PozDoZaplPLN);
    return {};
}

QString TSalesReport::currencyValue(const QString& f) const
{
    // After the last entry the index equals the count, so a value asked for then is empty instead
    // of an access out of range.
    if (m_currency >= m_reg.Waluty().Count())
        return {};
    const TObrot& o = m_reg.Waluty()[m_currency];
    if (f == QLatin1String("SW_Waluta"))
        return o.Symbol;
    if (f == QLatin1String("SW_Brutto"))
        return Amount(o.Brutto, o.Symbol, o.BruttoPLN);
    if (f == QLatin1String("SW_Netto"))
        return Amount(o.Netto, o.Symbol, o.NettoPLN);
    if (f == QLatin1String("SW_Podatek"))
        return Amount(o.Podatek, o.Symbol, o.PodatekPLN);
    if (f == QLatin1String("SW_PozDoZapl"))
        return Amount(o.PozDoZapl, o.Symbol, o.PozDoZaplPLN);
    return {};
}

QString TSalesReport::rateValue(const QString& f) const
{
    if (m_rate >= m_reg.Stawki().Count())
        return {};
    const TObrot& o = m_reg.Stawki()[m_rate];
    if (f == QLatin1String("SS_Stawka")) {
        // The label is the short name followed by the description in parentheses, unless both are
        // the same. With a short name "A" and a description "B" it reads "A (B)"; without a short
        // name it is "B", and with neither it is "bez VAT".
        QString label = VatRates().GetSkrot(o.Stawka);
        const std::optional<TVatRateRow> row = VatRates().Find(o.Stawka);
        const QString opis = row ? row->Opis : QString();
        if (label.isEmpty())
            label = opis.isEmpty() ? QStringLiteral("bez VAT") : opis;
        else if (!opis.isEmpty() && opis != label)
            label += QStringLiteral(" (") + opis + QLatin1Char(')');
        return label;
    }
    // The rate table is kept in PLN, so no currency or second line is needed here.
    if (f == QLatin1String("SS_Brutto"))
        return Pln(o.BruttoPLN);
    if (f == QLatin1String("SS_Netto"))
        return Pln(o.NettoPLN);
    if (f == QLatin1String("SS_Podatek"))
        return Pln(o.PodatekPLN);
    if (f == QLatin1String("SS_PozDoZapl"))
        return Pln(o.PozDoZaplPLN);
    return {};
}

QString TSalesReport::reportValue(const QString& n) const
{
    if (n == QLatin1String("Tytul"))
        return m_report.Title;
    if (n == QLatin1String("Czas")) {
        // A valid Now takes the place of the clock, which makes the printed time repeatable.
        const QDateTime now = Now.isValid() ? Now : QDateTime::currentDateTime();
        return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (n == QLatin1String("FromDate"))
        return dateText(m_from);
    if (n == QLatin1String("ToDate"))
        return dateText(m_to);
    // Summed anew at each request from the entries so far, so a total read before the last
    // document is a partial one. The names with SWT_ come from the currency table, those with SST_
    // from the rate table.
    const TSalesTotals c = m_reg.CurrencyTotals();
    const TSalesTotals s = m_reg.RateTotals();
    if (n == QLatin1String("SWT_Brutto") || n == QLatin1String("BruttoPLN"))
        return Pln(c.BruttoPLN);
    if (n == QLatin1String("SWT_Netto") || n == QLatin1String("NettoPLN"))
        return Pln(c.NettoPLN);
    if (n == QLatin1String("SWT_Podatek") || n == QLatin1String("PodatekPLN"))
        return Pln(c.PodatekPLN);
    if (n == QLatin1String("SWT_PozDoZapl") || n == QLatin1String("PozDoZaplPLN"))
        return Pln(c.PozDoZaplPLN);
    if (n == QLatin1String("SST_Brutto"))
        return Pln(s.BruttoPLN);
    if (n == QLatin1String("SST_Netto"))
        return Pln(s.NettoPLN);
    if (n == QLatin1String("SST_Podatek"))
        return Pln(s.PodatekPLN);
    if (n == QLatin1String("SST_PozDoZapl"))
        return Pln(s.PozDoZaplPLN);
    // The current row stays in place when the walk ends, so its number is then the count of listed
    // documents, or 0 when there were none.
    if (n == QLatin1String("IleDok"))
        return QString::number(m_reg.Row().Lp);
    if (n == QLatin1String("SumaRazem") || n == QLatin1String("SumaSum"))
        return Pln(c.BruttoPLN);
    if (n == QLatin1String("PozRazem") || n == QLatin1String("SumaPoz"))
        return Pln(c.PozDoZaplPLN);
    return {};
}

void TSalesReport::build()
{
    TpgReport& r = m_report;
    // Starting from no bands keeps a second Prepare() from printing everything twice.
    r.Bands.Clear();
    // 15 mm on each side leave 180 of the 210 mm of an A4 page. The widths below are written for
    // these 180 mm and have to change together with the margins.
    r.Margin = TPageMargin{15, 15, 15, 15};
    r.DefaultFont = TpgFont();
    r.DefaultFont.Name = m_look.FontName.isEmpty() ? QStringLiteral("Arial") : m_look.FontName;
    r.DefaultFont.Size = 8;
    const QColor lines = TLayoutSettings::toColor(m_look.LinesColor);
    const QColor fill = TLayoutSettings::toColor(m_look.HdrFillColor);
    const QColor text = TLayoutSettings::toColor(m_look.HdrTextColor);
    const TSalesRegisterParams& p = m_reg.Params();

    // Places a text cell in a band, with position and size in millimetres and `delta` in points on
    // top of the base size of 8. It returns the cell so that the caller can set frame, colours and
    // alignment.
    auto memo = [&](TpgBand* b, double x, double w, double h, const QString& t, double delta = 0,
                    double y = 0) {
        TpgMemoView* m = b->Views.NewMemo(x, y, w, h, true);
        static const QRegularExpression breaks(QStringLiteral("\r\n|\n"));
        // The cell keeps its text as a list of lines, so each line break in a caption or pattern
        // starts a new entry.
        m->Memo = t.split(breaks);
        m->Font.Name = r.DefaultFont.Name;
        m->Font.Size = r.DefaultFont.Size + delta;
        m->FrameColor = lines;
        return m;
    };

    // Page header and footer.
    TpgBand* ph = r.Bands.NewBand(btPageHeader, 3, false);
    ph->OnFirstPage = true;
    ph->MarginBottom = 2;
    memo(ph, 0, 120, 3, QStringLiteral("[Tytul]"), -2)->FrameEdges = feBottom;
    TpgMemoView* czas = memo(ph, 120, 60, 3, QStringLiteral("[Czas]"), -2);
    czas->HAlign = haRight;
    czas->FrameEdges = feBottom;
    TpgBand* pf = r.Bands.NewBand(btPageFooter, 3, false);
    pf->MarginTop = 2;
    memo(pf, 0, 120, 3, QStringLiteral("Raport wygenerowany programem kalVERO 2 - www.orvelt.pl/kalvero2"),
         -2)
        ->FrameEdges = feTop;
    // _page is not among the names registered above, so its value has to come from the report
    // engine.
    TpgMemoView* page = memo(pf, 120, 60, 3, QStringLiteral("Strona [_page]"), -2);
    page->HAlign = haRight;
    page->WordWrap = false;
    page->FrameEdges = feTop;

    // Title and period.
    TpgBand* title = r.Bands.NewBand(btReportTitle, 3, true);
    title->MarginTop = 1;
    title->MarginBottom = 3;
    TpgMemoView* t = memo(title, 0, 180, 3, QStringLiteral("[Tytul]"), 4);
    t->Font.Bold = true;
    t->Font.Color = text;
    t->FillColor = fill;
    t->FrameEdges = feAll;
    TpgBand* period = r.Bands.NewBand(btReportTitle, 3, true);
    period->MarginBottom = 5;
    memo(period, 0, 180, 3, QStringLiteral("Za okres od [FromDate] do [ToDate]"), 1)->Font.Italic = true;

    // The register's columns, scaled to the printable width.
    std::vector<Column> cols{
        {QStringLiteral("L.p.\nTyp dokumentu"), QStringLiteral("[S_LP]\n[S_Typ]"), 0, 27, false},
        {QStringLiteral("Numer\nData wystawienia"),
         QStringLiteral("[S_Numer]\n") +
             (p.BySaleDate ? QStringLiteral("[S_DataSprz]") : QStringLiteral("[S_DataWyst]")),
         0, 24, false},
        {QStringLiteral("Nazwa nabywcy\nNIP nabywcy"), QStringLiteral("[S_NazwaNab]\n[S_NIPNab]"), 0, 45,
         false},
        {QStringLiteral("Adres nabywcy"), QStringLiteral("[S_AdresNab]"), 0, 40, false},
        {QStringLiteral("Obrót\nbrutto"), QStringLiteral("[S_Brutto]"), 0, 19, true},
        {QStringLiteral("Obrót\nnetto"), QStringLiteral("[S_Netto]"), 0, 19, true},
        {QStringLiteral("Podatek\nVAT"), QStringLiteral("[S_Podatek]"), 0, 19, true},
    };
    // Optional columns go at the end, because the code below reaches cols[1] and the columns from
    // cols[3] on by index.
    if (p.RateColumn)
        cols.push_back({QStringLiteral("Stawka\nVAT"), QStringLiteral("[S_StawkaPod]"), 0, 19, true});
    if (p.OnlyUnpaid)
        cols.push_back(
            {QStringLiteral("Pozostało do zapłaty"), QStringLiteral("[S_PozDoZapl]"), 0, 19, true});
    // The first pass adds up the widths, so Right becomes a running edge: 27, 51, 96 and so on, up
    // to 193 without optional columns.
    double edge = 0;
    for (Column& c : cols) {
        edge += c.Right;
        c.Right = edge;
    }
    // The second pass scales the edges to 180 mm. With a sum of 193 the first edge moves from 27
    // to about 25.2; with both optional columns the sum is 231 and it moves to about 21. Scaling
    // edges instead of widths lets neighbours share exactly the same line.
    double left = 0;
    for (Column& c : cols) {
        c.Right *= 180.0 / edge;
        c.Left = left;
        left = c.Right;
    }
    // Keeps the caption in step with the date variable chosen for this column above.
    if (p.BySaleDate)
        cols[1].Caption = QStringLiteral("Numer\nData sprzedaży");

    // Used by the register's header and by both summary tables, so a change here shows in all
    // three. The cell is 7 mm high, and `y` leaves room for a caption above it.
    auto headerCell = [&](TpgBand* b, double x, double w, const QString& caption, double y) {
        TpgMemoView* m = memo(b, x, w, 7, caption, 0, y);
        m->Font.Bold = true;
        m->Font.Italic = true;
        m->Font.Color = text;
        m->FillColor = fill;
        m->FrameEdges = feAll;
        m->HAlign = haCenter;
        m->VAlign = vaCenter;
        m->Shrink = smWords;
        return m;
    };

    TpgBand* head = r.Bands.NewBand(btDataHeader, 7, true);
    head->Level = 1;
    head->BandRepeatHeader = true;
    head->StickWithNext = true;
    for (const Column& c : cols)
        headerCell(head, c.Left, c.Right - c.Left, c.Caption, 0);
    // No dataset is set on this band here; what ties it to the documents is the S_ variables in
    // its cells.
    TpgBand* data = r.Bands.NewBand(btData, 4, true);
    data->Level = 1;
    for (const Column& c : cols) {
        TpgMemoView* m = memo(data, c.Left, c.Right - c.Left, 4, c.Data);
        m->FrameEdges = feTop;
        m->FrameWidth = 0.1;
        if (c.Money) {
            m->HAlign = haRight;
            // An amount stays in one piece: set smaller rather than broken.
            m->Shrink = smLines;
        }
    }

    // The summary heading and the two tables under the register's 4th to 8th columns.
    TpgBand* sum = r.Bands.NewBand(btNone, 5, true);
    sum->MarginTop = 3;
    sum->MarginBottom = 1;
    sum->StickWithNext = true;
    TpgMemoView* st = memo(sum, 0, 180, 5, QStringLiteral("Podsumowanie:"), 2);
    st->Font.Bold = true;
    st->Font.Color = text;
    st->FillColor = fill;
    st->FrameEdges = feAll;

    // A label and three amounts, plus the remaining amount when only unpaid documents are listed.
    // Without that option there may be only seven columns, and a fifth cell would reach past the
    // end of cols.
    const int cells = p.OnlyUnpaid ? 5 : 4;
    // Adds the header, data and footer bands of one summary table. `heads` and `values` need at
    // least `cells` entries, with the label first; `totals` has no entry for the label, so it is
    // one shorter.
    auto table = [&](const QString& caption, const QStringList& heads, const QStringList& values,
                     const QString& total, const QStringList& totals) {
        // The 12 mm hold the caption in the upper part and the 7 mm header cells starting at 5 mm.
        TpgBand* h = r.Bands.NewBand(btDataHeader, 12, true);
        h->Level = 1;
        h->MarginTop = 2;
        h->BandRepeatHeader = true;
        h->StickWithNext = true;
        TpgMemoView* c = memo(h, cols[3].Left, 180 - cols[3].Left, 4, caption, 1);
        c->Font.Italic = true;
        TpgBand* d = r.Bands.NewBand(btData, 4, true);
        d->Level = 1;
        TpgBand* f = r.Bands.NewBand(btDataFooter, 4, true);
        f->Level = 1;
        for (int i = 0; i < cells; ++i) {
            const Column& col = cols[size_t(3 + i)];
            const double w = col.Right - col.Left;
            headerCell(h, col.Left, w, heads.at(i), 5);
            TpgMemoView* v = memo(d, col.Left, w, 4, values.at(i));
            v->FrameEdges = feTop;
            v->FrameWidth = 0.1;
            v->HAlign = i == 0 ? haLeft : haRight;
            // The first footer cell holds the caption of the total, so the amounts are taken one
            // position earlier: cell 1 shows totals[0].
            TpgMemoView* s = memo(f, col.Left, w, 4, i == 0 ? total : totals.at(i - 1));
            s->Font.Bold = true;
            s->FrameEdges = feAll;
            s->HAlign = i == 0 ? haLeft : haRight;
            if (i > 0)
                v->Shrink = s->Shrink = smLines;
        }
    };
    // Shared by both tables. The last heading is always passed but used only when there are five
    // cells.
    const QStringList moneyHeads{QStringLiteral("Obrót brutto"), QStringLiteral("Obrót netto"),
                                 QStringLiteral("Podatek VAT"), QStringLiteral("Pozostało do zapłaty")};
    // Both tables are added after the document band, since their entries exist only once the
    // documents have been read.
    table(QStringLiteral("Według walut"), QStringList{QStringLiteral("Waluta")} + moneyHeads,
          {QStringLiteral("[SW_Waluta]"), QStringLiteral("[SW_Brutto]"), QStringLiteral("[SW_Netto]"),
           QStringLiteral("[SW_Podatek]"), QStringLiteral("[SW_PozDoZapl]")},
          QStringLiteral("Razem w PLN"),
          {QStringLiteral("[SWT_Brutto]"), QStringLiteral("[SWT_Netto]"), QStringLiteral("[SWT_Podatek]"),
           QStringLiteral("[SWT_PozDoZapl]")});
    table(QStringLiteral("Według stawek VAT"), QStringList{QStringLiteral("Stawka VAT")} + moneyHeads,
          {QStringLiteral("[SS_Stawka]"), QStringLiteral("[SS_Brutto]"), QStringLiteral("[SS_Netto]"),
           QStringLiteral("[SS_Podatek]"), QStringLiteral("[SS_PozDoZapl]")},
          QStringLiteral("Razem"),
          {QStringLiteral("[SST_Brutto]"), QStringLiteral("[SST_Netto]"), QStringLiteral("[SST_Podatek]"),
           QStringLiteral("[SST_PozDoZapl]")});
}

void TSalesReport::Prepare()
{
    // Amounts print in the PLN format unless a cell names its own currency.
    TLocaleGuard guard;
    ChangeLocales(kPLN);
    // Set before the layout, because FromDate and ToDate are answered from these two members.
    // PeriodFrom() may query the database but does not move the register.
    m_from = m_reg.PeriodFrom();
    m_to = m_reg.PeriodTo();
    registerVariables();
    build();
    // Count() covers the rows the query finds, before the unpaid and country tests, so fewer may
    // be printed. An empty period still passes 1.
    m_report.ShowReport(std::max(1, m_reg.Count()));
}

// Prints the pages laid out earlier; the register is not prepared here, so Prepare() has to be
// called first.
void TSalesReport::Print(const QString& pages, int copies)
{
    TLocaleGuard guard;
    ChangeLocales(kPLN);
    m_report.PrintReport(pages, copies);
}

void TSalesReport::WritePdf(const QString& path)
{
    // Tested before the file is opened, so a report without pages leaves the disk untouched.
    if (m_report.Pages.Count() == 0)
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("raport nie zawiera żadnej strony."));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an error
    // thrown before that leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path,
                      file.errorString());
    {
        // The writer and the painter live in this inner block, so both are gone before the file is
        // committed.
        QPdfWriter pdf(&file);
        // Has to be set before painting starts and has to match the resolution given to
        // PrintOnCanvas, or the page would come out at the wrong size.
        pdf.setResolution(kPdfTextDpi);
        // The report brings its own 15 mm margins, so the PDF page gets none; margins here would
        // shift the contents a second time.
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        pdf.setTitle(m_report.Title);
        pdf.setCreator(QStringLiteral("kalVERO 2"));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path);
        for (int i = 0; i < m_report.Pages.Count(); ++i) {
            // begin() has already opened the first page, so a new one is needed only from the
            // second on; otherwise the file would start with a blank page.
            if (i > 0)
                pdf.newPage();
            m_report.PrintOnCanvas(&painter, i, kPdfTextDpi);
        }
        // Finishes the PDF document, which has to be complete in the file before commit().
        painter.end();
    }
    // Write errors met while painting, such as a full disk, also surface here, because commit()
    // fails after any of them.
    if (!file.commit())
        throw KvError(TPdfWriter::ErrorPrefix() + QStringLiteral("nie można utworzyć pliku ") + path,
                      file.errorString());
}
