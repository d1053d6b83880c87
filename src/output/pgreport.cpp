/*
 * Turns a list of bands, each holding memo and picture views, into pages of positioned view
 * copies, and paints those pages at a chosen resolution. BuildPages walks the bands and repeats a
 * data band for the records of its dataset; EmitBand expands and measures a band and decides on a
 * page break, then PlaceBand or placeSplit puts copies of its views on Pages.CurPage. The band's
 * own views serve as templates, so a stretched layout is undone after placing. Text is broken at
 * printer resolution and the line widths are kept, so drawing on a coarser canvas shows the same
 * breaks. Expanding must come before measuring, and measuring before placing.
 */
#include "output/pgreport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Places where breakLine may end a line. A blank at the break is dropped, while a comma, hyphen or
// full stop stays at the end of the line it closes.
bool isBreakChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Trim of white space and control characters (everything up to the blank).
QString trimControl(const QString& s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && s.at(a).unicode() <= 32)
        ++a;
    // The second scan stops at a, so a string of nothing but blanks ends with a == b and gives an
    // empty result.
    while (b > a && s.at(b - 1).unicode() <= 32)
        --b;
    return s.mid(a, b - a);
}

QStringList splitLines(const QString& s)
{
    // The pair is listed first so that "\r\n" counts as one break. An empty string still gives a
    // list of one empty line, which is why ExpandText tests for empty text before calling this.
    static const QRegularExpression re(QStringLiteral("\r\n|\r|\n"));
    return s.split(re);
}

// Bands that take part in the walk over the data. ContinueAfter steps over the other types when
// they stand at a lower level, and ProcessChildren never treats them as children.
bool isDataChain(TBandType t)
{
    return t == btDataHeader || t == btData || t == btDataFooter || t == btNone;
}

// A font for a canvas whose resolution may differ from what the font system assumes for it:
// the size is given in device pixels and converted to points at the device's own resolution.
QFont fontForDevice(QFont f, double pixelSize, const QPaintDevice* device)
{
    const double deviceDpi = device ? device->logicalDpiY() : 96.0;
    // For example, 12 points at 600 dpi are 100 pixels; on a device that reports 96 dpi those 100
    // pixels must be asked for as 75 points. The lower bound keeps the size positive, as Qt
    // requires.
    f.setPointSizeF(std::max(0.1, pixelSize * 72.0 / deviceDpi));
    return f;
}

// Raises a flag for the length of a scope and lowers it again even when an exception leaves the
// scope. It ends at false rather than at the earlier value, so it must not be nested on one flag.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

} // namespace

// ---------------------------------------------------------------- TpgView

TpgView::TpgView(TpgBand* aParent) : FParent(aParent) {}

TpgView::~TpgView() = default;

TpgReport* TpgView::Report() const
{
    return FParent ? FParent->Parent : nullptr;
}

double TpgView::dpiX() const
{
    const TpgReport* r = Report();
    if (!r)
        return 96.0 * ScaleX;
    // The view's scale counts on screen but not in print: a DrawingDpi of 96 at a scale of 1.5
    // gives 144, while printing uses the printer's resolution as it is.
    return r->Printing ? r->PrinterDpiX : r->DrawingDpi * ScaleX;
}

double TpgView::dpiY() const
{
    const TpgReport* r = Report();
    if (!r)
        return 96.0 * ScaleY;
    return r->Printing ? r->PrinterDpiY : r->DrawingDpi * ScaleY;
}

// Visible affects the screen only: a hidden view is still printed. A view without a band or a
// report is not drawn, so code that runs after this test may use Report() without checking it.
bool TpgView::drawable() const
{
    const TpgReport* r = Report();
    if (!FParent || !r)
        return false;
    return Visible || r->Printing;
}

void TpgView::DrawView()
{
    if (!drawable() || !Canvas)
        return;
    recalcGap();
    drawFillAndFrame();
}

void TpgView::drawFillAndFrame()
{
    const int x1 = devX(FX);
    const int y1 = devY(FY);
    // The far edges are converted from the summed millimetres, not by adding a converted width to
    // x1. Two views that meet on paper thus get the same device coordinate and leave no gap from
    // rounding.
    const int x2 = devX(FX + FWidth);
    const int y2 = devY(FY + FHeight);
    // The extra unit takes the fill up to and including x2 and y2, where the right and bottom
    // frame lines run.
    if (FillColor.isValid())
        Canvas->fillRect(QRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1), FillColor);
    if (FrameEdges != 0) {
        // A width of zero or less means the thinnest line, one device unit. A positive width that
        // converts to zero on a coarse canvas is raised to one as well, so the frame does not
        // vanish.
        const int w = FrameWidth > 0 ? std::max(1, pgutil::mmToDevice(FrameWidth, dpiX())) : 1;
        QPen pen(FrameColor, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        Canvas->save();
        // Frames are ruled lines on whole device units, as on paper; smoothing would smear a
        // one-pixel line over two.
        Canvas->setRenderHint(QPainter::Antialiasing, false);
        Canvas->setPen(pen);
        Canvas->setBrush(Qt::NoBrush);
        if (FrameEdges & feLeft)
            Canvas->drawLine(x1, y1, x1, y2);
        if (FrameEdges & feTop)
            Canvas->drawLine(x1, y1, x2, y1);
        if (FrameEdges & feRight)
            Canvas->drawLine(x2, y1, x2, y2);
        if (FrameEdges & feBottom)
            Canvas->drawLine(x1, y2, x2, y2);
        Canvas->restore();
    }
}

// BelowView, the stretch settings and the drawing offsets and scale are not taken over. PlaceBand
// therefore has to work out the position below another view itself, and DrawAll sets the canvas,
// offsets and scale before drawing.
void TpgView::Assign(const TpgView& From)
{
    Name = From.Name;
    Canvas = From.Canvas;
    FParent = From.FParent;
    FX = From.FX;
    FY = From.FY;
    FWidth = From.FWidth;
    FHeight = From.FHeight;
    CalculatedHeight = From.CalculatedHeight;
    CalculatedWidth = From.CalculatedWidth;
    AssignFormat(From);
    Visible = From.Visible;
}

void TpgView::AssignFormat(const TpgView& From)
{
    FrameEdges = From.FrameEdges;
    FrameWidth = From.FrameWidth;
    FrameColor = From.FrameColor;
    FillColor = From.FillColor;
}

// ---------------------------------------------------------------- TpgMemoView

TpgMemoView::TpgMemoView(TpgBand* aParent) : TpgView(aParent)
{
    BaseName = QStringLiteral("Memo");
    Stretcheable = true;
}

// Every line gets a line end, so the result is empty only when Memo1 has no lines at all. A memo
// holding one blank line gives "\r\n" and counts as having text, both in IsViewEmpty and in
// CalcViewHeight.
QString TpgMemoView::text() const
{
    QString s;
    for (const QString& l : Memo1) {
        s += l;
        s += QLatin1String("\r\n");
    }
    return s;
}

// Builds Memo1, the text to print, from the template Memo, which stays unchanged for the next
// record. FDataset is cleared first and set again by replaceReferences, so afterwards it tells
// which dataset this expansion used.
void TpgMemoView::ExpandText()
{
    Memo1.clear();
    FDataset = nullptr;
    m_laidOut = false;
    for (const QString& line : std::as_const(Memo)) {
        if (line.isEmpty()) {
            Memo1 << QString();
            continue;
        }
        const QString r = replaceReferences(line);
        // A line whose references gave nothing stays as a blank line when the memo has others,
        // which keeps the rows below it in place. In a memo of one line it disappears, so the memo
        // can count as empty and its band can be left out.
        if (r.isEmpty()) {
            if (Memo.size() > 1)
                Memo1 << QString();
        } else {
            Memo1 << splitLines(r);
        }
    }
    // Trimming works on the joined text, so blank lines at the start and end go while those in
    // between stay: "", " a", "", "b", "" becomes "a", "", "b".
    if (TrimWhiteChars) {
        QString all = Memo1.join(QLatin1String("\r\n"));
        all = trimControl(all);
        Memo1 = all.isEmpty() ? QStringList() : splitLines(all);
    }
}

// Replaces the bracketed names in a line by their values, working from left to right. A name that
// GetVariableValue does not know ends in an exception, not in an empty value.
QString TpgMemoView::replaceReferences(const QString& line)
{
    TpgReport* report = Report();
    QString s = line;
    qsizetype i = 0;
    while ((i = s.indexOf(QLatin1Char('['), i)) >= 0) {
        int depth = 0;
        bool sq = false;
        bool dq = false;
        qsizetype end = -1;
        // Looks for the bracket that closes the one at i. Brackets inside quotes do not count, and
        // nested pairs are balanced by depth, so "[a[1]]" gives the name "a[1]" and "[a']']" gives
        // "a']'".
        for (qsizetype k = i; k < s.size(); ++k) {
            const QChar c = s.at(k);
            if (c == QLatin1Char('"') && !sq) {
                dq = !dq;
            } else if (c == QLatin1Char('\'') && !dq) {
                sq = !sq;
            } else if (!sq && !dq) {
                if (c == QLatin1Char('[')) {
                    ++depth;
                } else if (c == QLatin1Char(']')) {
                    if (--depth == 0) {
                        end = k;
                        break;
                    }
                }
            }
        }
        QString name;
        if (end < 0) {
            // No closing bracket: the rest of the line goes; the name is what follows the
            // bracket less the line's last character, which as a rule is no registered name.
            name = s.mid(i + 1, std::max<qsizetype>(0, s.size() - i - 2));
            s.truncate(i);
        } else {
            name = s.mid(i + 1, end - i - 1);
            s.remove(i, end - i + 1);
        }
        if (!report)
            throw KvError(QStringLiteral("Incorrect variable name: \"%1\"").arg(name));
        const QString value = report->GetVariableValue(name);
        // Find gives null for the built-in page numbers, which are not registered variables. The
        // fields in one memo must share a dataset, because bandDataset later takes this one as the
        // dataset to loop over.
        if (TpgVariable* v = report->Variables.Find(name); v && v->Typ == vtDBField && v->DSet) {
            if (FDataset && FDataset != v->DSet)
                throw KvError(QStringLiteral("TpgMemoView cannot contain fields from different datasets."));
            FDataset = v->DSet;
        }
        s.insert(i, value);
        // Moving past the inserted value keeps brackets in the data from being expanded in turn.
        // With x being "7", "[x] pcs" becomes "7 pcs" and the search goes on at index 1.
        i += value.size();
    }
    return s;
}

// Breaks Memo1 into m_lines at printer resolution, even when the result is meant for the screen,
// so that line breaks do not depend on the zoom. It also sets TextHeight, the line pitch in
// millimetres, and CalculatedHeight. Callers run recalcGap first, since the available width
// depends on the gaps.
void TpgMemoView::LayoutText()
{
    TpgReport* report = Report();
    const double R = report ? report->PrinterDpiX : 600.0;
    // Rotated text runs along the height of the view, so the height limits the length of its
    // lines.
    const double availMm = Rotate90 ? FHeight - 2 * gapy : FWidth - 2 * gapx;
    LayoutKey key{Memo1, availMm, R, Font, LineSpacing, CharacterSpacing, WordWrap, Shrink, Rotate90};
    // With the same text, width, font and settings as last time the lines still hold, and only the
    // height is worked out again. Copies on pages gain from this, since Assign hands them both the
    // lines and the key.
    if (m_layoutKey && *m_layoutKey == key) {
        CalculatedHeight = Rotate90 ? FHeight : double(m_lines.size()) * TextHeight + 2 * gapy;
        m_laidOut = true;
        return;
    }
    // The key is dropped before the lines are touched and set again at the very end. If something
    // throws in between, no key vouches for half-built lines.
    m_layoutKey.reset();
    m_lines.clear();
    QImage fallback;
    const QImage* canvas = nullptr;
    if (report) {
        canvas = &report->measureCanvas();
    } else {
        fallback = QImage(8, 8, QImage::Format_RGB32);
        fallback.setDotsPerMeterX(int(std::lround(R / 0.0254)));
        fallback.setDotsPerMeterY(int(std::lround(R / 0.0254)));
        canvas = &fallback;
    }
    const double W = pgutil::mmToDeviceF(availMm, R);
    // Zero stands for the full size. This must be settled before the metrics for breaking are made
    // below, as they are taken from FittedSize().
    m_fittedSize = (!Rotate90 && Shrink != smNone) ? fitSize(W, *canvas, R) : 0;
    const int spacing = pgutil::mmToDevice(CharacterSpacing, R);
    auto font = [&](double size) {
        QFont f = fontForDevice(Font.physical(), size * R / 72.0, canvas);
        if (spacing != 0)
            f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        return f;
    };
    // Shrunk text keeps the line pitch of its size, so that its lines stay level with those of
    // the boxes beside it.
    TextHeight = pgutil::deviceToMm(QFontMetricsF(font(Font.Size), canvas).height(), R) * LineSpacing;
    const QFontMetricsF fm(font(FittedSize()), canvas);
    for (const QString& line : std::as_const(Memo1)) {
        // Unwrapped lines are marked as paragraph ends, so justified alignment does not spread
        // them.
        if (!WordWrap)
            m_lines.push_back({line, fm.horizontalAdvance(line), true});
        else
            breakLine(line, W, fm);
    }
    // Three lines at a pitch of 5 mm with a gap of 1 mm give 3 * 5 + 2 = 17 mm. Rotated text grows
    // sideways and so keeps the designed height.
    CalculatedHeight = Rotate90 ? FHeight : double(m_lines.size()) * TextHeight + 2 * gapy;
    m_laidOut = true;
    m_layoutKey = std::move(key);
}

// Gives a copy a share of the lines already broken for a longer text; placeSplit uses it for the
// part that goes on one page. TextHeight must have been copied before by Assign, because the
// height is worked out from it.
void TpgMemoView::SetLaidOutLines(std::vector<TpgTextLine> lines)
{
    recalcGap();
    // The lines no longer follow from a text and a width, so the key goes. Setting m_laidOut below
    // keeps DrawView from breaking the text again, which would lose the paragraph ends that
    // justified text depends on.
    m_layoutKey.reset();
    m_lines = std::move(lines);
    Memo1.clear();
    for (const TpgTextLine& l : m_lines)
        Memo1 << l.Text;
    m_laidOut = true;
    CalculatedHeight = double(m_lines.size()) * TextHeight + 2 * gapy;
    FHeight = CalculatedHeight;
}

double TpgMemoView::fitSize(double W, const QImage& canvas, double R) const
{
    // The pieces that must not be broken: whole lines, or the words between spaces.
    QStringList pieces;
    for (const QString& line : std::as_const(Memo1)) {
        // With smLines, or without wrapping, a line must fit as a whole. Otherwise its longest
        // word decides, and wrapping deals with the rest.
        if (Shrink == smLines || !WordWrap)
            pieces << line;
        else
            pieces << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    const int spacing = pgutil::mmToDevice(CharacterSpacing, R);
    auto fits = [&](double size) {
        QFont f = fontForDevice(Font.physical(), size * R / 72.0, &canvas);
        if (spacing != 0)
            f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        const QFontMetricsF fm(f, &canvas);
        for (const QString& p : std::as_const(pieces))
            if (fm.horizontalAdvance(p) > W)
                return false;
        return true;
    };
    if (fits(Font.Size))
        return 0;
    // Quarter points down to the floor; below it the text breaks (or runs on) as any other would.
    const double floor = Font.Size * ShrinkFloor;
    // With a font of 10 points and a ShrinkFloor of 0.5 this tries 9.75, 9.5 and so on down to
    // 5.25. If none fits, 5 is returned without a test, so the caller cannot take the result as a
    // promise that the text fits.
    for (double size = Font.Size - 0.25; size > floor; size -= 0.25)
        if (fits(size))
            return size;
    return floor;
}

// Fills lines greedily. start is the first character of the current line and brk the last possible
// break in it; brk == start means that none has been found. With room for four equal characters,
// "ab cd" overflows at "d" with brk on the blank, so "ab" is sent out and "cd" is left for the
// end.
void TpgMemoView::breakLine(const QString& L, double W, const QFontMetricsF& fm)
{
    auto emitLine = [&](qsizetype from, qsizetype to, bool last) { // 1-based, inclusive
        const QString t = to >= from ? L.mid(from - 1, to - from + 1) : QString();
        m_lines.push_back({t, fm.horizontalAdvance(t), last});
    };
    auto width = [&](qsizetype from, qsizetype to) { return fm.horizontalAdvance(L.mid(from - 1, to - from + 1)); };
    auto at = [&](qsizetype j) { return L.at(j - 1); };

    const qsizetype n = L.size();
    const bool hasBreaks = L.contains(QLatin1Char('\r')) || L.contains(QLatin1Char('\n'));
    // An empty line or a single character is passed on without breaking. An empty line thus still
    // takes up one row.
    if (!hasBreaks && (n <= 1 || fm.horizontalAdvance(L) <= W)) {
        m_lines.push_back({L, fm.horizontalAdvance(L), true});
        return;
    }
    qsizetype start = 1;
    qsizetype brk = 1;
    for (qsizetype j = 1; j <= n; ++j) {
        const QChar c = at(j);
        if (isLineBreak(c)) {
            emitLine(start, j - 1, true);
            // A run of line breaks counts as one, so "a\r\n\r\nb" gives "a" and "b" with no blank
            // line between them.
            while (j < n && isLineBreak(at(j)))
                ++j;
            if (isLineBreak(at(j))) {
                start = n + 1; // the text ended with line breaks
                break;
            }
            start = brk = j;
            // The loop's own ++j would otherwise step over the first character of the new line,
            // which may itself overflow or be a break point.
            --j; // examine this character again
            continue;
        }
        // A blank never causes the overflow, so spaces may hang over the edge. The width is
        // measured over the whole stretch from start rather than added up by character, which
        // takes kerning into account.
        if (c != QLatin1Char(' ') && width(start, j) > W) {
            if (brk == start)
                brk = j; // a word without a break point is cut after the overflowing character
            // The blank is left off the line, so it does not count in the recorded width that
            // right and centre alignment use.
            if (at(brk) == QLatin1Char(' '))
                emitLine(start, brk - 1, false);
            else
                emitLine(start, brk, false);
            start = brk + 1;
            brk = start;
        }
        // A break character already sent to the previous line cannot be a break point again.
        if (isBreakChar(c) && j >= start)
            brk = j;
    }
    if (start <= n)
        emitLine(start, n, true);
}

// Measures the text in Memo1, which must have been expanded before; the band's stretching reads
// CalculatedWidth and CalculatedHeight afterwards. A memo without text has height 0, unless
// AutoSize keeps it at its designed height.
double TpgMemoView::CalcViewHeight()
{
    recalcGap();
    CalculatedHeight = 0;
    CalculatedWidth = FWidth;
    // Without wrapping, an automatic width follows the widest line. It is measured at printer
    // resolution, as in LayoutText, and converted back to millimetres with a gap on both sides.
    if (AutoSize && !WordWrap && !Memo1.isEmpty()) {
        TpgReport* report = Report();
        const double R = report ? report->PrinterDpiX : 600.0;
        const QImage& canvas = report ? report->measureCanvas() : QImage();
        QFont f = fontForDevice(Font.physical(), Font.Size * R / 72.0, &canvas);
        const int spacing = pgutil::mmToDevice(CharacterSpacing, R);
        if (spacing != 0)
            f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        const QFontMetricsF fm(f, &canvas);
        double widest = 0;
        for (const QString& l : std::as_const(Memo1))
            widest = std::max(widest, fm.horizontalAdvance(l));
        CalculatedWidth = pgutil::deviceToMm(widest, R) + 2 * gapx;
    }
    if (!text().isEmpty())
        LayoutText();
    if (AutoSize)
        CalculatedHeight = std::max(CalculatedHeight, FHeight);
    return CalculatedHeight;
}

// More than a question: it expands the text from the current record. EmitBand and NeededHeight
// rely on that to refresh Memo1 before they measure, so a call must not be skipped because the
// answer is already known.
bool TpgMemoView::IsViewEmpty()
{
    recalcGap();
    ExpandText();
    return text().isEmpty();
}

void TpgMemoView::DrawView()
{
    if (!drawable())
        return;
    if (!Canvas)
        throw KvError(QStringLiteral("MemoView.Draw: Canvas missing;"));
    recalcGap();
    // Copies made by Assign arrive here with m_laidOut false. The first drawing lays them out,
    // mostly from the copied lines, and stores the broken lines in Memo1; later drawings go
    // straight to painting.
    if (!m_laidOut) {
        LayoutText();
        Memo1.clear();
        for (const TpgTextLine& l : m_lines)
            Memo1 << l.Text;
    }
    drawFillAndFrame();
    drawLines(TextHeight);
}

// Paints m_lines at the canvas's resolution while keeping the line lengths measured for the
// printer. CurStrNo is both the row index for the position and, at the end, the number of lines
// drawn. The report is used unchecked, because DrawView has already passed drawable().
void TpgMemoView::drawLines(double pitch)
{
    CurStrNo = 0;
    if (m_lines.empty())
        return;
    TpgReport* report = Report();
    const double R = report->PrinterDpiX;
    const QPaintDevice* device = Canvas->device();
    const bool pdf = Canvas->paintEngine() && Canvas->paintEngine()->type() == QPaintEngine::Pdf;
    // The exact size, not a whole number of pixels: the glyphs then keep their proportions at
    // every zoom, and the small remainder is taken up by spreading to the recorded width below.
    const double pixelSize = report->Printing ? FittedSize() * report->PrinterDpiY / 72.0
                                              : FittedSize() * report->DrawingDpi * ScaleY / 72.0;
    QFont base = fontForDevice(Font.physical(), pixelSize, device);
    // Shrunk text sits on the baseline of its full size (see LayoutText).
    const double fullAscent =
        FittedSize() < Font.Size
            ? QFontMetricsF(fontForDevice(Font.physical(), pixelSize * Font.Size / FittedSize(), device), device).ascent()
            : 0;
    const int spacing = pgutil::mmToDevice(CharacterSpacing, dpiX());
    if (spacing != 0)
        base.setLetterSpacing(QFont::AbsoluteSpacing, spacing);

    // QRect takes both corner points as inside, so one unit is taken off the right and the bottom
    // to leave out the far edge.
    const QRect clip(QPoint(devX(FX + gapx), devY(FY + gapy)),
                     QPoint(devX(FX + FWidth - gapx) - 1, devY(FY + FHeight - gapy) - 1));
    double move = 0;
    // For a text 12 mm high in a view of 20 mm, bottom alignment moves it down by 8 mm and
    // centring by 4. If the text is taller than the view, the move is negative and the text starts
    // above the top.
    if (VAlign == vaBottom)
        move = FHeight - CalculatedHeight;
    else if (VAlign == vaCenter)
        move = (FHeight - CalculatedHeight) / 2;

    Canvas->save();
    Canvas->setPen(Font.Color);
    Canvas->setBackgroundMode(Qt::TransparentMode);

    if (Rotate90) {
        // Rotated text runs upwards from the bottom-left corner of the inner rectangle.
        Canvas->setFont(base);
        const QFontMetricsF fm(base, device);
        Canvas->setClipRect(clip);
        const double x0 = devX(FX + gapx);
        const double y0 = devY(FY + FHeight - gapy);
        for (const TpgTextLine& line : m_lines) {
            const double colMm = FX + gapx + CurStrNo * pitch;
            // Lines stand side by side as columns. A column is left out once its middle lies
            // beyond the clip, and those after it would lie further out still.
            if (devX(colMm + pitch / 2) > clip.right() + 1)
                break;
            Canvas->save();
            Canvas->translate(x0 + (devX(colMm) - devX(FX + gapx)), y0);
            Canvas->rotate(-90);
            Canvas->drawText(QPointF(0, fm.ascent()), line.Text);
            Canvas->restore();
            ++CurStrNo;
        }
        Canvas->restore();
        return;
    }

    for (const TpgTextLine& line : m_lines) {
        const double topMm = FY + gapy + move + CurStrNo * pitch;
        // A line is drawn as long as its middle is inside the view, so rounding does not lose the
        // last row of a view that was sized exactly to its text.
        if (devY(topMm + pitch / 2) > clip.bottom() + 1)
            break;
        // The printer width gives the length on paper: 1200 dots at 600 dpi are 50.8 mm. Right and
        // centre alignment use this length and not the canvas's own metrics, so edges line up at
        // every zoom.
        const double wMm = pgutil::deviceToMm(line.WidthDots, R);
        QFont f = base;
        double stretch = 1.0;
        const QFontMetricsF natural(f, device);
        const double naturalWidth = natural.horizontalAdvance(line.Text);
        double xMm = FX + gapx;
        bool clipLine = false;
        if (HAlign == haJustify) {
            const qsizetype spaces = line.Text.count(QLatin1Char(' '));
            // The free width is shared among the blanks: 500 units inside, 470 of text and 6
            // blanks give 5 more units per blank. The last line of a paragraph keeps its natural
            // spacing.
            if (spaces > 0 && !line.ParagraphEnd) {
                const double inner = clip.width();
                f.setWordSpacing((inner - naturalWidth) / double(spaces));
            }
            clipLine = true;
        } else {
            if (HAlign == haRight)
                xMm = FX + FWidth - gapx - wMm;
            else if (HAlign == haCenter)
                xMm = FX + gapx + (FWidth - 2 * gapx - wMm) / 2;
            // Fit the characters so the line is as long as on paper. A line that comes out
            // wider on a coarse canvas (glyph advances rounded to whole pixels) is drawn closer
            // too, or it would run into the next cell of a table.
            const double recorded =
                report->Printing ? line.WidthDots : pgutil::mmToDeviceF(wMm, dpiX());
            const qsizetype chars = line.Text.size();
            // The difference is spread over the gaps between characters: a recorded width of 400
            // against a natural 410 with 21 characters gives -0.5 per gap. A single character has
            // no gap, and less than half a unit is left alone.
            if (std::abs(naturalWidth - recorded) >= 0.5 && chars > 1) {
                // The PDF engine does not scale letter spacing to its resolution; there the
                // line is stretched instead, by well under a percent.
                if (pdf && naturalWidth > 0)
                    stretch = recorded / naturalWidth;
                else
                    f.setLetterSpacing(QFont::AbsoluteSpacing,
                                       f.letterSpacing() + (recorded - naturalWidth) / double(chars - 1));
            }
        }
        Canvas->setFont(f);
        // Metrics are taken again because f may have new spacing by now. The taller ascent is used
        // below, so shrunk text stands on the same baseline as full-size text beside it.
        const QFontMetricsF fm(f, device);
        if (clipLine)
            Canvas->setClipRect(clip);
        const QPointF at(devX(xMm), devY(topMm) + std::max(fm.ascent(), fullAscent));
        if (stretch != 1.0) {
            Canvas->save();
            Canvas->translate(at);
            Canvas->scale(stretch, 1.0);
            Canvas->drawText(QPointF(0, 0), line.Text);
            Canvas->restore();
        } else {
            Canvas->drawText(at, line.Text);
        }
        if (clipLine)
            Canvas->setClipping(false);
        ++CurStrNo;
    }
    Canvas->restore();
}

std::unique_ptr<TpgView> TpgMemoView::Create(TpgBand* aParent) const
{
    return std::make_unique<TpgMemoView>(aParent);
}

// The lines and their key are copied but m_laidOut is cleared. The copy may have been stretched to
// another width, so it has to pass through LayoutText, which keeps the lines only if the key still
// matches.
void TpgMemoView::Assign(const TpgView& From)
{
    TpgView::Assign(From);
    if (auto* m = dynamic_cast<const TpgMemoView*>(&From)) {
        TextHeight = m->TextHeight;
        CurStrNo = m->CurStrNo;
        FDataset = m->FDataset;
        Rotate90 = m->Rotate90;
        Memo = m->Memo;
        Memo1 = m->Memo1;
        m_fittedSize = m->m_fittedSize;
        m_lines = m->m_lines;
        m_layoutKey = m->m_layoutKey;
        m_laidOut = false;
    }
}

void TpgMemoView::AssignFormat(const TpgView& From)
{
    TpgView::AssignFormat(From);
    if (auto* m = dynamic_cast<const TpgMemoView*>(&From)) {
        Font = m->Font;
        HAlign = m->HAlign;
        VAlign = m->VAlign;
        LineSpacing = m->LineSpacing;
        CharacterSpacing = m->CharacterSpacing;
        WordWrap = m->WordWrap;
        Shrink = m->Shrink;
    }
}

// ---------------------------------------------------------------- TpgPictureView

TpgPictureView::TpgPictureView(TpgBand* aParent) : TpgView(aParent)
{
    BaseName = QStringLiteral("Picture");
    Stretcheable = true;
}

QImage TpgPictureView::placeholderImage()
{
    QImage img(200, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::red, 1));
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    p.drawLine(0, 0, img.width() - 1, img.height() - 1);
    p.drawLine(0, img.height() - 1, img.width() - 1, 0);
    return img;
}

void TpgPictureView::LoadFromFile(const QString& AFileName)
{
    // An empty or missing path leaves the current picture and FileName as they were. A file that
    // exists but cannot be decoded is replaced by the crossed-out placeholder, so the fault shows
    // on the page.
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName))
        return;
    QImageReader reader(AFileName);
    // The format is taken from the data, so a picture with the wrong file extension still loads.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    Picture = img.isNull() ? placeholderImage() : img;
    FileName = AFileName;
}

double TpgPictureView::CalcViewHeight()
{
    recalcGap();
    CalculatedWidth = FWidth;
    // With KeepRatio the height follows from the width: 50 mm wide and 400 by 200 pixels gives 25
    // mm. A missing picture gives 0 rather than a division by zero.
    if (KeepRatio) {
        CalculatedHeight = (Picture.isNull() || Picture.width() == 0 || Picture.height() == 0)
                               ? 0
                               : FWidth * Picture.height() / Picture.width();
    } else {
        CalculatedHeight = FHeight;
    }
    return CalculatedHeight;
}

bool TpgPictureView::IsViewEmpty()
{
    recalcGap();
    return Picture.isNull();
}

void TpgPictureView::DrawView()
{
    if (!drawable() || !Canvas)
        return;
    recalcGap();
    drawFillAndFrame();
    if (Picture.isNull())
        return;
    const QRect target(QPoint(devX(FX), devY(FY)), QPoint(devX(FX + FWidth) - 1, devY(FY + FHeight) - 1));
    Canvas->save();
    Canvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
    Canvas->drawImage(target, Picture);
    Canvas->restore();
}

std::unique_ptr<TpgView> TpgPictureView::Create(TpgBand* aParent) const
{
    return std::make_unique<TpgPictureView>(aParent);
}

void TpgPictureView::Assign(const TpgView& From)
{
    TpgView::Assign(From);
    if (auto* p = dynamic_cast<const TpgPictureView*>(&From)) {
        Picture = p->Picture;
        FileName = p->FileName;
        HAlign = p->HAlign;
        VAlign = p->VAlign;
        Rotate90 = p->Rotate90;
        KeepRatio = p->KeepRatio;
    }
}

// ---------------------------------------------------------------- TpgViews

TpgView* TpgViews::NewView(TViewType aType, double aX, double aY, double aWidth, double aHeight,
                           bool aStretcheable)
{
    std::unique_ptr<TpgView> v;
    if (aType == vtMemo) {
        auto m = std::make_unique<TpgMemoView>(m_band);
        // A new memo starts with the report's default font, provided that its band belongs to a
        // report.
        if (m_band && m_band->Parent)
            m->Font = m_band->Parent->DefaultFont;
        v = std::move(m);
    } else if (aType == vtPicture) {
        v = std::make_unique<TpgPictureView>(m_band);
    } else {
        throw KvError(QStringLiteral("Cannot create new band."));
    }
    v->FX = aX;
    v->FY = aY;
    v->FWidth = aWidth;
    v->FHeight = aHeight;
    // This overrides the true that both view constructors set.
    v->Stretcheable = aStretcheable;
    return Add(std::move(v));
}

// The list owns the view and the returned pointer is only borrowed. It stays valid while the list
// grows, since growth moves the owning pointers and not the views, and ends when the view is
// deleted.
TpgView* TpgViews::Add(std::unique_ptr<TpgView> view)
{
    m_items.push_back(std::move(view));
    return m_items.back().get();
}

void TpgViews::DrawAll(QPainter* aCanvas, int OffsX, int OffsY, double Scale)
{
    for (auto& v : m_items) {
        v->Canvas = aCanvas;
        v->OffsX = OffsX;
        v->OffsY = OffsY;
        v->ScaleX = Scale;
        v->ScaleY = Scale;
        v->DrawView();
    }
}

int TpgViews::IndexOf(const TpgView* v) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == v)
            return int(i);
    }
    return -1;
}

void TpgViews::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    const TpgView* gone = m_items[size_t(Index)].get();
    m_items.erase(m_items.begin() + Index);
    // Views that hung below the deleted one are released. The old address is only compared here,
    // never followed.
    for (auto& v : m_items) {
        if (v->BelowView == gone)
            v->BelowView = nullptr;
    }
}

// ---------------------------------------------------------------- TpgBand

TpgBand::TpgBand(TpgReport* aParent, TBandType aTyp) : Views(this), Typ(aTyp), Parent(aParent) {}

double TpgBand::CalcHeight()
{
    double h = 0;
    // All views are measured before any is placed, because a view may hang below one that stands
    // later in the list.
    for (const auto& v : Views)
        v->CalcViewHeight();
    for (const auto& v : Views) {
        double bottom = v->FY + v->CalculatedHeight;
        // A view kept below another starts where that one ends; a view designed to touch the
        // one above counts too, or the band would come out lower than what it places.
        const TpgView* bv = v->BelowView;
        // Say the upper view starts at 0, is designed 5 high and grows to 12, and the lower one
        // starts at 5 with a height of 4. The lower one then ends at max(5, 12) + 4 = 16, not at
        // 9.
        if (bv && Views.contains(bv) && bv->FY + bv->FHeight >= v->FY)
            bottom = std::max(v->FY, bv->FY + bv->CalculatedHeight) + v->CalculatedHeight;
        h = std::max(h, bottom);
    }
    if (Stretcheable)
        h = std::max(h, Height);
    CalculatedHeight = h;
    return h;
}

// Gives the views their size for the current record, using what CalcHeight left in them. The
// designed values are stored first, so each call must be followed by RestoreViews before the next,
// or the stretched sizes would be saved as the designed ones.
void TpgBand::StretchViews(double bandHeight)
{
    for (const auto& v : Views) {
        v->OldWidth = v->FWidth;
        v->OldHeight = v->FHeight;
        v->OldY = v->FY;
    }
    for (const auto& v : Views) {
        const bool memo = dynamic_cast<TpgMemoView*>(v.get()) != nullptr;
        if (v->AutoSize) {
            v->FWidth = v->CalculatedWidth;
            v->FHeight = v->CalculatedHeight;
        } else if (v->Stretcheable) {
            // In a stretchable band memos reach down to the band's bottom, so that the frames of
            // neighbouring cells end level: a memo at 3 in a band of 20 becomes 17 high. Pictures
            // keep their own calculated height.
            if (Stretcheable)
                v->FHeight = memo ? bandHeight - v->FY : v->CalculatedHeight;
            else
                v->FHeight = std::max(v->FHeight, v->CalculatedHeight);
        }
    }
    // Positions come last because they need the final heights. There is one pass in list order, so
    // in a chain of views an upper one has to stand before the one that hangs below it.
    for (const auto& v : Views) {
        const TpgView* bv = v->BelowView;
        if (bv && Views.contains(bv) && v->FY < bv->FY + bv->FHeight)
            v->FY = bv->FY + bv->FHeight;
    }
}

void TpgBand::RestoreViews()
{
    // Positions are restored as well as sizes: a data band is laid out again for every record,
    // and a view pushed down by a tall record must not stay down for the next one.
    for (const auto& v : Views) {
        v->FWidth = v->OldWidth;
        v->FHeight = v->OldHeight;
        v->FY = v->OldY;
    }
}

// ---------------------------------------------------------------- TpgBands

TpgBand* TpgBands::NewBand(TBandType aTyp, double aHeight, bool aStretcheable)
{
    auto b = std::make_unique<TpgBand>(m_report, aTyp);
    b->Height = aHeight;
    b->Stretcheable = aStretcheable;
    m_items.push_back(std::move(b));
    return m_items.back().get();
}

int TpgBands::IndexOf(const TpgBand* b) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == b)
            return int(i);
    }
    return -1;
}

TpgBand* TpgBands::next(const TpgBand* b) const
{
    const int i = IndexOf(b);
    return (i >= 0 && i + 1 < Count()) ? m_items[size_t(i + 1)].get() : nullptr;
}

// Finds the band that will print after ABand, for keeping the two together. This is not simply the
// next in the list, because BuildPages prints the titles first and the summaries last, wherever
// they stand.
TpgBand* TpgBands::NextTo(const TpgBand* ABand) const
{
    const int idx = IndexOf(ABand);
    if (idx < 0)
        return nullptr;
    if (ABand->Typ == btReportTitle || ABand->Typ == btReportSummary) {
        for (int i = idx + 1; i < Count(); ++i) {
            if (m_items[size_t(i)]->Typ == ABand->Typ)
                return m_items[size_t(i)].get();
        }
    }
    if (ABand->Typ == btReportTitle || ABand->Typ == btDataHeader || ABand->Typ == btNone) {
        for (int i = idx + 1; i < Count(); ++i) {
            if (m_items[size_t(i)]->Typ != btReportSummary)
                return m_items[size_t(i)].get();
        }
        return nullptr;
    }
    return next(ABand);
}

void TpgBands::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // Views on the pages point back to their band, so the pages must go before the band does. The
    // same holds for Clear.
    if (m_report)
        m_report->Pages.Clear();
    m_items.erase(m_items.begin() + Index);
}

void TpgBands::Clear()
{
    if (m_report)
        m_report->Pages.Clear();
    m_items.clear();
}

// ---------------------------------------------------------------- TpgPages

TpgPage* TpgPages::Add()
{
    m_items.push_back(std::make_unique<TpgPage>(m_report));
    return m_items.back().get();
}

int TpgPages::IndexOf(const TpgPage* p) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == p)
            return int(i);
    }
    return -1;
}

void TpgPages::Clear()
{
    // CurPage points into the list and must not outlive it. A null CurPage is also what makes
    // EmitBand start the first page.
    CurPage = nullptr;
    m_items.clear();
}

void TpgPages::Draw(QPainter* aCanvas, int PageNo, int OffsX, int OffsY, double Scale, int DPI)
{
    // Views read DrawingDpi from the report when they convert millimetres, so it has to be set
    // before drawing. PageNo counts from zero, and a number out of range draws nothing.
    if (m_report)
        m_report->DrawingDpi = DPI;
    if (PageNo >= 0 && PageNo < Count())
        m_items[size_t(PageNo)]->Views.DrawAll(aCanvas, OffsX, OffsY, Scale);
}

// ---------------------------------------------------------------- TpgReport

TpgReport::TpgReport() : Bands(this), Pages(this) {}

TpgReport::~TpgReport()
{
    // The preview is told to let go before the pages disappear, so it holds no link to a report
    // that is being destroyed.
    if (m_preview)
        m_preview->ReportLinked(nullptr);
    Pages.Clear();
}

bool TpgReport::PrinterInstalled() const
{
    return m_printer && m_printerOps && m_printerOps->installed(m_printer);
}

int TpgReport::PrinterResolution() const
{
    return m_printer && m_printerOps ? m_printerOps->resolution(m_printer) : 0;
}

void TpgReport::SetPrinterDocName(const QString& name)
{
    if (m_printer && m_printerOps)
        m_printerOps->setDocName(m_printer, name);
}

void TpgReport::RegisterDataset(TpgDataset* ds)
{
    if (ds && std::find(m_datasets.begin(), m_datasets.end(), ds) == m_datasets.end())
        m_datasets.push_back(ds);
}

void TpgReport::UnregisterDataset(TpgDataset* ds)
{
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), ds), m_datasets.end());
    // Variables drop their link to the dataset too. Using such a field later ends in an exception
    // from GetVariableValue instead of following a dangling pointer.
    for (int i = 0; i < Variables.Count(); ++i) {
        if (Variables[i]->DSet == ds)
            Variables[i]->DSet = nullptr;
    }
}

TpgDataset* TpgReport::FindDataset(const QString& name) const
{
    auto find = [this](const QString& n) -> TpgDataset* {
        for (TpgDataset* ds : m_datasets) {
            if (QString::compare(ds->Name, n, Qt::CaseInsensitive) == 0)
                return ds;
        }
        return nullptr;
    };
    // The full name is tried first, so a dataset whose own name contains a dot is still found.
    // After that "Main.Orders" is looked up as "Orders".
    if (TpgDataset* ds = find(name))
        return ds;
    // "Owner.Dataset": the owner part names the window that holds the dataset.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? find(name.mid(dot + 1)) : nullptr;
}

void TpgReport::SetPreview(TpgPreviewLink* preview)
{
    if (m_preview == preview)
        return;
    // The old preview is unlinked before the new one is linked. Setting the same preview again
    // returns earlier and so leaves its zoom alone.
    if (m_preview)
        m_preview->ReportLinked(nullptr);
    m_preview = preview;
    if (m_preview) {
        m_preview->ReportLinked(this);
        m_preview->ApplyInitialZoom(InitialZoom);
    }
}

const QImage& TpgReport::measureCanvas()
{
    // The tiny image is never painted on; it only carries the printer's resolution for font
    // metrics. 600 dpi becomes 600 / 0.0254, rounded to 23622 dots per metre, and a new image is
    // made when that number changes.
    const int dpm = int(std::lround(PrinterDpiX / 0.0254));
    if (m_measure.isNull() || m_measure.dotsPerMeterX() != dpm) {
        m_measure = QImage(8, 8, QImage::Format_RGB32);
        m_measure.setDotsPerMeterX(dpm);
        m_measure.setDotsPerMeterY(dpm);
    }
    return m_measure;
}

void TpgReport::readPrinterResolution()
{
    if (PrinterInstalled()) {
        PrinterDpiX = m_printer->logicalDpiX();
        PrinterDpiY = m_printer->logicalDpiY();
    } else {
        PrinterDpiX = 600;
        PrinterDpiY = 600;
    }
    if (PrinterDpiX <= 0 || PrinterDpiY <= 0)
        PrinterDpiX = PrinterDpiY = 600;
}

void TpgReport::PrepareReport()
{
    // Building replaces the pages, so it is refused while PrintOnCanvas is painting one, for
    // instance when an event handler asks for it.
    if (Drawing)
        return;
    // Must come before BuildPages, since line breaks and text heights are worked out at this
    // resolution.
    readPrinterResolution();
    Terminate = false;
    if (OnBeginDoc)
        OnBeginDoc();
    BuildPages();
    if (OnEndDoc)
        OnEndDoc();
}

void TpgReport::ConnectVariables()
{
    for (int i = 0; i < Variables.Count(); ++i) {
        TpgVariable* v = Variables[i];
        if (v->Typ != vtDBField)
            continue;
        // Looked up by name for every build. A dataset that is not found is no error yet; only a
        // memo that uses the variable raises one.
        v->DSet = FindDataset(v->DSetName);
        if (v->DSet)
            v->DSet->Init();
    }
}

// Titles print first, then the data in list order, then the summaries. Page headers, footers and
// overlays are not called from here but from BeginNewPage. A data footer prints only when
// ProcessBand reaches it from a band before it.
void TpgReport::BuildPages()
{
    Pages.Clear();
    ConnectVariables();
    m_repeatedHeaders.clear();
    m_firstBandPending = false;
    m_pageSetupDepth = 0;
    if (Bands.Count() == 0)
        return;
    for (int i = 0; i < Bands.Count(); ++i) {
        if (Bands[i]->Typ == btReportTitle)
            EmitBand(Bands[i]);
    }
    TpgBand* b = Bands.Count() ? Bands[0] : nullptr;
    while (b) {
        if (b->Typ == btDataHeader || b->Typ == btData || b->Typ == btNone)
            b = ProcessBand(b);
        else
            b = Bands.next(b);
    }
    for (int i = 0; i < Bands.Count(); ++i) {
        if (Bands[i]->Typ == btReportSummary)
            EmitBand(Bands[i]);
    }
    // BeginNewPage reports the end of the page it leaves, so the last page has to be reported
    // here.
    if (Pages.CurPage && OnEndPage)
        OnEndPage(Pages.CurPage);
}

// Prints a band together with what belongs to it and returns the first band not yet dealt with, or
// null at the end. The caller goes on from there, so a band must not be both processed here and
// returned.
TpgBand* TpgReport::ProcessBand(TpgBand* b)
{
    switch (b->Typ) {
    case btDataHeader: {
        EmitBand(b);
        // Registered after its own printing: if that printing starts a new page, the header does
        // not appear there twice. It stays registered while ContinueAfter prints its data, and
        // comes off the list on an exception too.
        if (b->BandRepeatHeader)
            m_repeatedHeaders.push_back(b);
        TpgBand* r = nullptr;
        try {
            r = ContinueAfter(b, Bands.next(b));
        } catch (...) {
            std::erase(m_repeatedHeaders, b);
            throw;
        }
        std::erase(m_repeatedHeaders, b);
        return r;
    }
    case btData: {
        // Finding the dataset expands the memos once before the loop; EmitBand expands them again
        // for each record.
        TpgDataset* ds = bandDataset(b);
        TpgBand* n = Bands.next(b);
        if (ds) {
            ds->Init();
            while (!ds->Eof()) {
                EmitBand(b);
                // The bands one level deeper run in full for each record before the dataset moves
                // on. n ends up as the first band after them, where the walk continues once the
                // records are used up.
                n = ProcessChildren(b);
                ds->Next();
            }
        } else {
            EmitBand(b);
        }
        return n ? ContinueAfter(b, n) : nullptr;
    }
    case btDataFooter:
    case btNone:
        EmitBand(b);
        return ContinueAfter(b, Bands.next(b));
    default:
        // Page and report bands standing between data bands are not part of the chain;
        // the walk goes on past them rather than dropping the data that follows.
        return Bands.next(b);
    }
}

TpgBand* TpgReport::ProcessChildren(TpgBand* b)
{
    TpgBand* c = Bands.next(b);
    if (c && c->Level == b->Level + 1 && isDataChain(c->Typ))
        return ProcessBand(c);
    return c;
}

// Decides whether c still belongs to the run that b is in, or goes back to the caller. Take a
// header and data at level 1, data at level 2 and a footer at level 1. After the level 2 data the
// footer is handed back, because its level is lower; otherwise it would print after every master
// record. Once the level 1 records are done, the footer is processed here.
TpgBand* TpgReport::ContinueAfter(TpgBand* b, TpgBand* c)
{
    while (c && c->Level < b->Level && !isDataChain(c->Typ))
        c = Bands.next(c);
    if (!c)
        return nullptr;
    if (b->Typ == btDataHeader && c->Typ == btDataHeader && c->Level == b->Level)
        return c;
    if (b->Typ == btData && (c->Typ == btDataHeader || c->Typ == btData) && c->Level == b->Level)
        return c;
    if (b->Typ == btDataFooter)
        return c;
    if (c->Level < b->Level)
        return c;
    return ProcessBand(c);
}

TpgDataset* TpgReport::bandDataset(TpgBand* b)
{
    TpgDataset* found = nullptr;
    for (const auto& v : b->Views) {
        auto* m = dynamic_cast<TpgMemoView*>(v.get());
        if (!m)
            continue;
        // A memo knows its dataset only after its references have been replaced, so the text has
        // to be expanded first.
        m->ExpandText();
        if (!m->Dataset())
            continue;
        if (found && found != m->Dataset())
            throw KvError(QStringLiteral("Views at one band cannot contain fields from the different datasets."));
        if (!found)
            found = m->Dataset();
    }
    return found;
}

// Prints one band for the current record, starting a page if it needs one. The order is fixed:
// expand the texts, measure, decide on the break, then place. A band whose views are all empty, or
// that has none, takes no space and fires no events.
void TpgReport::EmitBand(TpgBand* b)
{
    bool allEmpty = true;
    for (const auto& v : b->Views) {
        // The loop does not stop at the first view with content, because IsViewEmpty also expands
        // the text. Views passed over would keep the text of the previous record.
        if (!v->IsViewEmpty())
            allEmpty = false;
    }
    if (allEmpty)
        return;
    bool testFirst = false;
    if (!Pages.CurPage) {
        BeginNewPage();
        if (b->Typ == btPageHeader || b->Typ == btPageFooter || b->Typ == btOverlay)
            return;
        // Set only after BeginNewPage, whose own bands pass through this method and clear the
        // flag.
        m_firstBandPending = true;
    }
    testFirst = m_firstBandPending;
    m_firstBandPending = false;
    // Also leaves CalculatedHeight in the band, which oversize and PlaceBand read.
    const double needed = NeededHeight(b);
    TpgPage* page = Pages.CurPage;
    // Bands emitted while a page is being started never break it again: a page header or a
    // repeated header taller than the page would otherwise start pages without end.
    bool split = false;
    // On a page 297 high, with CurPos at 250 and 20 reserved at the bottom, 27 remain, so a band
    // of 30 moves on. For the first band of the report a new page would offer no more room, so
    // that case is an error unless the text can be split.
    if (m_pageSetupDepth == 0 && needed > Height - page->CurPos - page->BottomRsrvd) {
        split = oversize(b);
        if (!split) {
            if (testFirst)
                throw KvError(QStringLiteral("Cannot build band. Band is too big."));
            BeginNewPage();
        }
    }
    if (OnBeginBand)
        OnBeginBand(b);
    if (split)
        placeSplit(b);
    else
        PlaceBand(b);
    if (b->NewPageAfter && (b->Typ == btReportTitle || b->Typ == btDataFooter || b->Typ == btNone))
        BeginNewPage();
    if (OnEndBand)
        OnEndBand(b);
}

void TpgReport::BeginNewPage()
{
    if (Pages.CurPage && OnEndPage)
        OnEndPage(Pages.CurPage);
    TpgPage* page = Pages.Add();
    if (!page)
        throw KvError(QStringLiteral("Cannot create new page."));
    // The page must be current before its bands are printed. Otherwise EmitBand would find no
    // page, or the old one.
    Pages.CurPage = page;
    if (OnBeginPage)
        OnBeginPage(page);
    page->CurPos = Margin.tp;
    page->BottomRsrvd = Margin.bm;
    const bool firstPage = Pages.Count() == 1;
    // While the depth is above zero EmitBand does not break pages. The catch block below lowers it
    // again, so an exception does not leave breaks switched off.
    ++m_pageSetupDepth;
    try {
        // Overlays use no space. Page headers then move CurPos down and footers raise BottomRsrvd,
        // and the repeated data headers follow below the page headers.
        for (int i = 0; i < Bands.Count(); ++i) {
            if (Bands[i]->Typ == btOverlay)
                EmitBand(Bands[i]);
        }
        for (int i = 0; i < Bands.Count(); ++i) {
            if (Bands[i]->Typ == btPageHeader && (!firstPage || Bands[i]->OnFirstPage))
                EmitBand(Bands[i]);
        }
        for (int i = 0; i < Bands.Count(); ++i) {
            if (Bands[i]->Typ == btPageFooter)
                EmitBand(Bands[i]);
        }
        const std::vector<TpgBand*> repeated = m_repeatedHeaders;
        for (TpgBand* h : repeated)
            EmitBand(h);
    } catch (...) {
        --m_pageSetupDepth;
        throw;
    }
    --m_pageSetupDepth;
    // Marks where the body starts. oversize takes the full room of a page from here, and
    // placeSplit uses it to tell whether the page has any body content yet.
    page->ContentTop = page->CurPos;
}

// Tells whether a band must be split because it would not fit even on a fresh page. Only a band
// with a single wrapped, unrotated memo of two or more lines qualifies. CalcHeight must have run
// before, as its height and lines are used here.
bool TpgReport::oversize(TpgBand* b) const
{
    if (!b->SplitAcrossPages || !b->Stretcheable || b->Views.Count() != 1 || !Pages.CurPage)
        return false;
    auto* m = dynamic_cast<TpgMemoView*>(b->Views[0]);
    if (!m || !m->WordWrap || m->Rotate90 || m->laidOutLines().size() < 2)
        return false;
    const TpgPage* page = Pages.CurPage;
    return b->MarginTop + b->CalculatedHeight > Height - page->ContentTop - page->BottomRsrvd;
}

// Spreads one long memo over as many pages as it needs, with one copy of the view per page. The
// template is not resized, so unlike PlaceBand nothing has to be restored.
void TpgReport::placeSplit(TpgBand* b)
{
    auto* m = static_cast<TpgMemoView*>(b->Views[0]);
    const std::vector<TpgTextLine> lines = m->laidOutLines();
    const double pitch = m->TextHeight;
    size_t i = 0;
    bool first = true;
    while (i < lines.size()) {
        TpgPage* page = Pages.CurPage;
        const double top = std::max(page->CurPos, page->CurPos - page->LastMargin + (first ? b->MarginTop : 0));
        const double room = Height - page->BottomRsrvd - top - m->FY - 2 * m->gapy;
        // The small addition stops a room of exactly ten lines from coming out as nine through
        // rounding. A room of 41 at a pitch of 5 takes 8 lines. The test below leaves a page only
        // if something already stands on it, so the loop cannot turn fresh pages for ever.
        size_t k = room > 0 ? std::min(size_t(room / pitch + 1e-9), lines.size() - i) : 0;
        // Fewer than two lines at the foot of a page: the text starts on the next one.
        if (k < std::min<size_t>(2, lines.size() - i) && page->CurPos > page->ContentTop + 1e-6) {
            BeginNewPage();
            continue;
        }
        k = std::max<size_t>(k, 1); // a page too low for one line still takes one, or this never ends
        std::unique_ptr<TpgView> copy = m->Create(b);
        copy->Assign(*m);
        copy->FX = m->FX + Margin.lt;
        copy->FY = m->FY + top;
        auto* part = static_cast<TpgMemoView*>(copy.get());
        // Comes after Assign, which supplies TextHeight and would also overwrite the lines set
        // here.
        part->SetLaidOutLines(std::vector<TpgTextLine>(lines.begin() + qsizetype(i), lines.begin() + qsizetype(i + k)));
        page->CurPos = part->FY + part->FHeight;
        page->LastMargin = 0;
        page->Views.Add(std::move(copy));
        i += k;
        first = false;
        if (i < lines.size())
            BeginNewPage();
    }
    // Fetched again because the loop may have started pages. The bottom margin follows the last
    // part only.
    TpgPage* page = Pages.CurPage;
    page->CurPos += b->MarginBottom;
    page->LastMargin = b->MarginBottom;
    ++m_progress;
    if (OnProgress)
        OnProgress(m_progress, m_progressMax);
    if (Terminate)
        throw ETerminate();
}

// Works out the room that must be free for a band to start on this page, including what
// StickWithNext ties to it. Overlays need none and so never cause a break, which is why PlaceBand
// has to measure them itself.
double TpgReport::NeededHeight(TpgBand* b)
{
    if (b->Typ == btOverlay)
        return 0;
    double h = b->CalcHeight();
    if (b->StickWithNext && (b->Typ == btReportTitle || b->Typ == btReportSummary ||
                             b->Typ == btDataHeader || b->Typ == btNone)) {
        if (TpgBand* n = Bands.NextTo(b)) {
            if (n->Typ == btData) {
                // A following data band is not measured; a fixed 12 mm is kept free for it.
                h += 12.0;
            } else {
                // The next band has not been expanded yet: measure its texts as they will
                // print. A band that will not print (all its views empty) adds nothing.
                bool allEmpty = true;
                // IsViewEmpty stands first so that it runs for every view and expands its text,
                // even after one with content has been found.
                for (const auto& v : n->Views)
                    allEmpty = v->IsViewEmpty() && allEmpty;
                if (!allEmpty) {
                    // A run of bands that stick together adds up by recursion, which ends because
                    // NextTo moves only forward. The call also measures the next band, as oversize
                    // requires.
                    const double nh = NeededHeight(n);
                    if (oversize(n)) {
                        // A text that goes on over pages anyway: its first lines are enough.
                        auto* m = static_cast<TpgMemoView*>(n->Views[0]);
                        h += std::min(nh, n->MarginTop + m->FY + 2 * m->TextHeight + 2 * m->gapy);
                    } else {
                        h += nh;
                    }
                }
            }
        }
    }
    return h;
}

// Copies the views of a measured band to the current page, shifted from band to page coordinates,
// and then gives the templates their designed layout back for the next record.
void TpgReport::PlaceBand(TpgBand* b)
{
    if (b->Views.Count() > 0) {
        if (b->Typ == btOverlay)
            b->CalcHeight();
        TpgPage* page = Pages.CurPage;
        b->StretchViews(b->CalculatedHeight);
        double top = 0;
        switch (b->Typ) {
        case btPageHeader:
            top = page->CurPos;
            break;
        case btPageFooter:
            // Footers are stacked upwards: on a page of 297 with 10 reserved, a footer 8 high
            // starts at 279. The reserve then grows by its height and top margin, so the next
            // footer lands above it.
            top = Height - page->BottomRsrvd - b->CalculatedHeight;
            break;
        case btOverlay:
            top = Margin.tp;
            break;
        default:
            // CurPos already includes the last bottom margin, and neighbouring margins share the
            // larger space. At 104 with a last margin of 4, a top margin of 6 gives 106, while one
            // of 2 leaves 104.
            top = std::max(page->CurPos, page->CurPos - page->LastMargin + b->MarginTop);
            break;
        }
        for (const auto& v : b->Views) {
            std::unique_ptr<TpgView> copy = v->Create(b);
            copy->Assign(*v);
            copy->FX = v->FX + Margin.lt;
            copy->FY = v->FY + top;
            const TpgView* bv = v->BelowView;
            if (bv && b->Views.contains(bv))
                copy->FY = std::max(copy->FY, top + bv->FY + bv->FHeight);
            page->Views.Add(std::move(copy));
        }
        if (b->Typ == btPageFooter) {
            page->BottomRsrvd += b->CalculatedHeight + b->MarginTop;
        } else if (b->Typ != btOverlay) {
            page->CurPos = top + b->CalculatedHeight + b->MarginBottom;
            page->LastMargin = b->MarginBottom;
        }
        b->RestoreViews();
    }
    ++m_progress;
    if (OnProgress)
        OnProgress(m_progress, m_progressMax);
    // Thrown once the band is fully placed and its views are restored, so stopping leaves the
    // templates in their designed layout. ETerminate leaves BuildPages, and OnEndDoc is not
    // called.
    if (Terminate)
        throw ETerminate();
}

// The built-in page numbers come before registered variables of the same name. "_pages" is the
// number of pages built so far at the time of expansion, not the final total. Other values are
// fetched afresh on each call, and without an OnGetValue handler they are empty.
QString TpgReport::GetVariableValue(const QString& Name)
{
    // The first band of a layout is expanded before its page exists; it will be on page 1.
    if (Name == QLatin1String("_pages"))
        return QString::number(Pages.CurPage ? Pages.Count() : Pages.Count() + 1);
    if (Name == QLatin1String("_page"))
        return QString::number(Pages.CurPage ? Pages.IndexOf(Pages.CurPage) + 1 : Pages.Count() + 1);
    TpgVariable* v = Variables.Find(Name);
    if (!v)
        throw KvError(QStringLiteral("Incorrect variable name: \"%1\"").arg(Name));
    if (v->Typ == vtDBField) {
        if (!v->DSet)
            throw KvError(QStringLiteral("No connection with dataset"));
        v->Value = v->DSet->GetValue(v->Field);
    } else {
        QString value;
        if (OnGetValue)
            OnGetValue(v->Name, value);
        v->Value = value;
    }
    return v->Value;
}

void TpgReport::ShowReport(int EstimatedProgress)
{
    m_progress = 0;
    m_progressMax = EstimatedProgress;
    // The page on view is noted before the rebuild and limited to what exists afterwards: page 9
    // of a report that now has 4 becomes 4. The inner max keeps the range valid when there are no
    // pages.
    const int shown = m_preview ? m_preview->Page() : 1;
    PrepareReport();
    if (m_preview) {
        if (Pages.Count() > 0)
            DrawingDpi = m_preview->ScreenDpi();
        m_preview->RedrawAll();
        m_preview->SetPage(std::clamp(shown, 1, std::max(1, Pages.Count())));
    }
}

TpgReport::Layout TpgReport::TakeLayout()
{
    Layout l;
    // Pages and bands leave together because the views on the pages point to the bands. Only the
    // owning pointers move, so those links stay valid in the layout.
    l.Pages = std::exchange(Pages.m_items, {});
    l.Bands = std::exchange(Bands.m_items, {});
    Pages.CurPage = nullptr;
    CurrentView = nullptr;
    l.Margin = Margin;
    l.DefaultFont = DefaultFont;
    l.Title = Title;
    return l;
}

void TpgReport::RestoreLayout(Layout&& layout)
{
    // This also clears the pages, so the saved pages may be moved in only afterwards.
    Bands.Clear();
    CurrentView = nullptr;
    Bands.m_items = std::move(layout.Bands);
    Pages.m_items = std::move(layout.Pages);
    Pages.CurPage = Pages.m_items.empty() ? nullptr : Pages.m_items.back().get();
    Margin = layout.Margin;
    DefaultFont = layout.DefaultFont;
    Title = layout.Title;
    if (m_preview) {
        // As ShowReport leaves it: drawing a job's pages set the drawing resolution to theirs.
        if (Pages.Count() > 0)
            DrawingDpi = m_preview->ScreenDpi();
        m_preview->RedrawAll();
    }
}

void TpgReport::PrintOnCanvas(QPainter* aCanvas, int PageNum, int DPI)
{
    if (Printing || Drawing || !aCanvas)
        return;
    // Refuses a nested call and makes PrepareReport return at once, so the pages stay in place
    // until painting ends. The guard lowers the flag even if a view throws while it is drawn.
    FlagGuard drawing(Drawing);
    aCanvas->setFont(DefaultFont.physical());
    Pages.Draw(aCanvas, PageNum, 0, 0, 1.0, DPI);
}

void TpgReport::logInfo(const QString& text)
{
    if (OnLogInfo)
        OnLogInfo(QStringLiteral("TpgReport"), text);
}

void TpgReport::PrintReport(const QString& aPageNumbers, int aCopies)
{
    if (m_printerOps)
        m_printerOps->print(*this, aPageNumbers, aCopies);
}
