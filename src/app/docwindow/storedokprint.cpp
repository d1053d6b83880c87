/*
 * Turns a warehouse document into report bands whose memos hold bracketed names, which are
 * replaced by values when the report runs. The constructor wires the dataset callbacks to the row
 * counter and registers the names; Build then stores the document, fills the header values, lays
 * out the bands and runs the report. Header values come from a map made once per Build, while line
 * values are read from the document through lineValue row by row. The dialog attaches its preview
 * before Build and later sends the same report to the printer.
 */
#include "app/docwindow/storedokprint.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "app/widgets/pgpreview.h"
#include "document/dokument.h"
#include "document/towar.h"

namespace {

// Names for the values outside the line table. The bracketed names in Build must be spelled as
// here, since the same spelling is the key looked up in m_values.
const char* const kParams[] = {"KontrahentA", "KontrahentATitle", "KontrahentBTitle", "KontrahentB",
                               "StorageName", "StorDokTitle",     "StorDokTyp",       "MiejsceWystawienia",
                               "DataWystawienia", "DataWykonania", "DokumentHandlowy", "Uwagi"};
// Line fields; each must match a branch in lineValue, or its cells print empty.
const char* const kFields[] = {"LP", "Symbol", "Nazwa", "Ilosc", "JM", "Cena", "Wartosc"};

// One column of the line table. The width is a share rather than a final measure, because Build
// scales all columns to the usable page width.
struct Column {
    const char* field;
    const char* caption;
    double width;
    THAlign align;
};
// The widths add up to 180 (10 + 25 + 64 + 22 + 14 + 22 + 23), so on a usable width of 180 they
// apply unscaled. Changing one width shifts all the others in proportion.
const Column kColumns[] = {
    {"LP", "Lp.", 10, haCenter},          {"Symbol", "Symbol", 25, haLeft},   {"Nazwa", "Nazwa towaru", 64, haLeft},
    {"Ilosc", "Ilość", 22, haRight},      {"JM", "J.m.", 14, haCenter},        {"Cena", "Cena netto", 22, haRight},
    {"Wartosc", "Wartość netto", 23, haRight},
};

// Adds a text box to the band with the font every memo here shares, and returns it so the caller
// can set alignment, frame or fill afterwards.
TpgMemoView* memo(TpgBand* b, double x, double y, double w, double h, const QString& text, double size = 9,
                  bool bold = false)
{
    TpgMemoView* m = b->Views.NewMemo(x, y, w, h, true);
    m->Memo = QStringList{text};
    m->Font.Name = QStringLiteral("Arial");
    m->Font.Size = size;
    m->Font.Bold = bold;
    return m;
}

} // namespace

// The callbacks capture this, so the report object has to stay at one address; that is why copying
// is ruled out in the class.
TStoreDokReport::TStoreDokReport()
{
    m_report.Title = QStringLiteral("Dokument magzynowy");
    m_report.RegisterDataset(&m_lines);
    m_lines.OnFirst = [this](TpgDataset*) { m_row = 0; };
    m_lines.OnNext = [this](TpgDataset*) { ++m_row; };
    // Without a document the dataset is at its end at once, so a run before Build yields no rows.
    // With three lines, m_row 0 to 2 gives a row each and 3 ends the data.
    m_lines.OnCheckEOF = [this](TpgDataset*, bool& eof) { eof = !m_dok || m_row >= m_dok->Towary().Count(); };
    m_lines.OnGetValue = [this](TpgDataset*, const QString& field, QString& value) { value = lineValue(field); };
    // A name missing from the map gives an empty text, not an error.
    m_report.OnGetValue = [this](const QString& name, QString& value) { value = m_values.value(name); };
    for (const char* p : kParams)
        m_report.Variables.Add(QLatin1String(p));
    // The dataset name given here has to equal the one m_lines is constructed with.
    for (const char* f : kFields)
        m_report.Variables.Add(QLatin1String(f), QStringLiteral("dtsPozycje"), QLatin1String(f));
}

TStoreDokReport::~TStoreDokReport()
{
    // In the dialog the report is a member and goes before the child widgets do, so the preview is
    // still alive here and has to be detached from a report about to disappear.
    m_report.SetPreview(nullptr);
    m_report.Bands.Clear();
}

// Gives the text of one cell for the row m_row points at. A missing document, a row out of range
// or an unknown field gives an empty text.
QString TStoreDokReport::lineValue(const QString& field) const
{
    if (!m_dok || m_row < 0 || m_row >= m_dok->Towary().Count())
        return {};
    const TTowar* t = m_dok->Towary().Item(m_row);
    const TCurrencyFormat fmt = m_dok->WalutaFormat();
    // The number printed is the position in the list, counted from 1, not a number kept with the
    // line.
    if (field == QLatin1String("LP"))
        return QString::number(m_row + 1);
    if (field == QLatin1String("Symbol"))
        return t->Symbol();
    if (field == QLatin1String("Nazwa"))
        return t->Nazwa1();
    if (field == QLatin1String("Ilosc"))
        return Money::fromReal(t->Ilosc()).toString(4, QLatin1Char(','));
    if (field == QLatin1String("JM"))
        return t->JM1();
    if (field == QLatin1String("Cena"))
        return FormatAmount(false, false, false, t->CenaNetto(), fmt);
    if (field == QLatin1String("Wartosc"))
        return FormatAmount(true, false, false, t->WartoscNetto(m_dok->OdCenBrutto()), fmt);
    return {};
}

void TStoreDokReport::Build(TDokMagazynowy& dok, const TStorDokIssuer& issuer)
{
    // Only the address is kept, and lineValue reads through it whenever a row value is asked for,
    // so the document must stay alive after Build returns.
    m_dok = &dok;
    m_values = StorDokPrintValues(dok, issuer);
    // A repeated Build would otherwise add its bands to those of the previous layout.
    m_report.Bands.Clear();
    m_report.Margin = TPageMargin{15, 15, 15, 15};
    // The margins must be set before this, since every horizontal position below is derived from
    // the remaining width.
    const double width = m_report.Width - m_report.Margin.lt - m_report.Margin.rt;

    TpgBand* title = m_report.Bands.NewBand(btReportTitle, 0, true);
    title->MarginBottom = 4;
    memo(title, 0, 0, width / 2, 5, QStringLiteral("[MiejsceWystawienia] [DataWystawienia]"), 9);
    TpgMemoView* kind = memo(title, width / 2, 0, width / 2, 5, QStringLiteral("[StorDokTyp]"), 9, true);
    kind->HAlign = haRight;
    TpgMemoView* head = memo(title, 0, 8, width, 8, QStringLiteral("[StorDokTitle]"), 14, true);
    head->HAlign = haCenter;
    TpgMemoView* store = memo(title, 0, 17, width, 5, QStringLiteral("Magazyn: [StorageName]"), 10);
    store->HAlign = haCenter;
    // Two columns with a gap of 6 between them: a width of 180 gives 87 for each, the right one
    // starting at 93.
    const double half = (width - 6) / 2;
    memo(title, 0, 25, half, 5, QStringLiteral("[KontrahentATitle]"), 9, true);
    TpgMemoView* a = memo(title, 0, 30, half, 15, QStringLiteral("[KontrahentA]"), 9);
    a->FrameEdges = feTop;
    // Without a counterparty the right half stays blank; the dates below sit at fixed heights and
    // don't move up.
    if (HasCounterparty(dok.MagDokTyp())) {
        memo(title, half + 6, 25, half, 5, QStringLiteral("[KontrahentBTitle]"), 9, true);
        TpgMemoView* b = memo(title, half + 6, 30, half, 15, QStringLiteral("[KontrahentB]"), 9);
        b->FrameEdges = feTop;
    }
    memo(title, 0, 47, half, 5, QStringLiteral("Data wystawienia: [DataWystawienia]"), 9);
    memo(title, half + 6, 47, half, 5, QStringLiteral("Data wykonania: [DataWykonania]"), 9);
    memo(title, 0, 52, width, 5, QStringLiteral("Dokument handlowy: [DokumentHandlowy]"), 9);

    double scale = 0;
    for (const Column& c : kColumns)
        scale += c.width;
    // The variable changes meaning here, from the sum of the shares to the factor applied to each.
    // With a width of 270 the factor is 1.5 and the first column becomes 15 wide.
    scale = width / scale;
    TpgBand* header = m_report.Bands.NewBand(btDataHeader, 0, true);
    header->BandRepeatHeader = true;
    TpgBand* row = m_report.Bands.NewBand(btData, 0, true);
    double x = 0;
    // Header and row cells are made in one pass with the same x and width, so their frames line
    // up.
    for (const Column& c : kColumns) {
        const double w = c.width * scale;
        TpgMemoView* h = memo(header, x, 0, w, 6, QString::fromUtf8(c.caption), 8, true);
        h->HAlign = haCenter;
        h->VAlign = vaCenter;
        h->FrameEdges = feAll;
        h->FillColor = QColor(230, 230, 230);
        TpgMemoView* v = memo(row, x, 0, w, 5, QLatin1Char('[') + QLatin1String(c.field) + QLatin1Char(']'), 8);
        v->HAlign = c.align;
        v->FrameEdges = feAll;
        x += w;
    }

    TpgBand* summary = m_report.Bands.NewBand(btReportSummary, 0, true);
    summary->MarginTop = 5;
    memo(summary, 0, 0, width, 5, QStringLiteral("Uwagi: [Uwagi]"), 9);
    const double third = width / 3;
    // Three signature places, each inset by 4 on both sides: for a width of 180 they start at 4,
    // 64 and 124 and are 52 wide. The top offset of 22 leaves room to sign above the line.
    for (int i = 0; i < 3; ++i) {
        static const char* const captions[] = {"Wystawił", "Zatwierdził", "Odebrał"};
        TpgMemoView* s = memo(summary, i * third + 4, 22, third - 8, 5, QString::fromUtf8(captions[i]), 8);
        s->HAlign = haCenter;
        s->FrameEdges = feTop;
    }
    TpgBand* footer = m_report.Bands.NewBand(btPageFooter, 6, false);
    TpgMemoView* page = memo(footer, 0, 0, width, 5, QStringLiteral("Strona [_page] z [_pages]"), 7);
    page->HAlign = haRight;

    // The run below fetches and formats the amounts, so the locale for the document's currency is
    // set before it, with the guard created ahead of that change and kept until the run is over.
    TLocaleGuard guard;
    ChangeLocales(dok.Waluta());
    m_report.ShowReport(1);
}

// Draws one page of the finished layout into an image, so Build has to come first. The pixel size
// follows from the report's page size and dpi.
QImage TStoreDokReport::RenderPage(int page, int dpi)
{
    const QSize size(pgutil::mmToDevice(m_report.Width, dpi), pgutil::mmToDevice(m_report.Height, dpi));
    QImage img(size, QImage::Format_RGB32);
    // An inch is 0.0254 m, so 300 dpi becomes 11811 dots per metre.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage has undefined contents, so the background must be painted first.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    m_report.PrintOnCanvas(&p, page, dpi);
    p.end();
    return img;
}

// ---------------------------------------------------------------------------------------------

TfrmStorageDokPrev::TfrmStorageDokPrev(TDokMagazynowy& dok, const TStorDokIssuer& issuer, QPrinter* printer,
                                       QWidget* parent)
    : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("TfrmStorageDokPrev"));
    setWindowTitle(QStringLiteral("Dokument magazynowy"));
    resize(820, 900);
    auto* lay = new QVBoxLayout(this);
    m_preview = new TpgPreview(this);
    lay->addWidget(m_preview, 1);
    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("&Drukuj"), this);
    print->setObjectName(QStringLiteral("btnDrukuj"));
    print->setEnabled(printer != nullptr);
    auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
    close->setObjectName(QStringLiteral("btnZamknij"));
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, &TfrmStorageDokPrev::Print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The preview has to be attached before Build, because Build already runs the report.
    m_rep.Report().SetPreview(m_preview);
    m_rep.Build(dok, issuer);
}

// Prints the pages laid out by Build without building them again; a KvError ends in a message, and
// the dialog stays open.
void TfrmStorageDokPrev::Print()
{
    if (!m_printer)
        return;
    try {
        m_rep.Report().SetPrinter(m_printer);
        m_printer->setDocName(QStringLiteral("Dokument magzynowy"));
        // The range covers the whole layout, for example "1-3" for three pages.
        m_rep.Report().PrintReport(QStringLiteral("1-%1").arg(m_rep.Pages()), 1);
    } catch (const KvError& e) {
        bsMessageDlg(e.message(), mtError, windowTitle(), mbOK, this);
    }
}
