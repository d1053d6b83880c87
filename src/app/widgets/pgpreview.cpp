/*
 * Shows the pages of a report in a box that can be zoomed and scrolled. The page box handles
 * dragging itself but leaves painting to the preview, which holds the scale and the offsets. A
 * change of size, mode or zoom first settles the scale and the page size in pixels, then the
 * scroll bar ranges, then the offsets, and ends in a repaint. Each paint composes an off-screen
 * image first and copies it to the box in one go. The report's own flags keep a paint from
 * starting while it is printing or drawing.
 */
#include "app/widgets/pgpreview.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <qdrawutil.h>

namespace {

constexpr double kMinScale = 0.2;
constexpr double kMaxScale = 4.0;

// Clears the flag when the scope is left by an exception too; if it stayed set, paintBox would
// refuse all later paints. It does not restore an earlier value, so two guards on one report must
// not nest.
struct DrawingGuard {
    TpgReport* r;
    explicit DrawingGuard(TpgReport* report) : r(report) { r->Drawing = true; }
    ~DrawingGuard() { r->Drawing = false; }
};

} // namespace

// ---------------------------------------------------------------- TpgPrevBox

TpgPrevBox::TpgPrevBox(TpgPreview* preview) : QWidget(preview), Preview(preview)
{
    // The whole box is painted from the off-screen image; no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TpgPrevBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Preview->paintBox(painter);
}

void TpgPrevBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Dragging = true;
        DragX = event->position().toPoint().x();
        DragY = event->position().toPoint().y();
    }
    QWidget::mousePressEvent(event);
}

void TpgPrevBox::mouseMoveEvent(QMouseEvent* event)
{
    if (Dragging) {
        const QPoint p = event->position().toPoint();
        // A drag from x 100 to 90 raises the bar by 10, and the page moves 10 pixels left with the
        // pointer. A disabled bar means that there is nothing to scroll that way.
        if (Preview->HorizScroll->isEnabled())
            Preview->HorizScroll->setValue(Preview->HorizScroll->value() + DragX - p.x());
        if (Preview->VertScroll->isEnabled())
            Preview->VertScroll->setValue(Preview->VertScroll->value() + DragY - p.y());
        // The reference point follows the pointer even when the bar is at its limit, so turning
        // back scrolls at once.
        DragX = p.x();
        DragY = p.y();
    }
    QWidget::mouseMoveEvent(event);
}

void TpgPrevBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void TpgPrevBox::mouseDoubleClickEvent(QMouseEvent*)
{
    // The owner may open a dialog on this signal; no drag should be left running behind it.
    Dragging = false;
    emit Preview->doubleClicked();
}

// ---------------------------------------------------------------- TpgPreview

TpgPreview::TpgPreview(QWidget* parent) : QWidget(parent)
{
    m_color = palette().color(QPalette::Window);
    // Focus comes by the Tab key, not by clicking; keyPressEvent needs it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    PrevBox = new TpgPrevBox(this);
    VertScroll = new QScrollBar(Qt::Vertical, this);
    HorizScroll = new QScrollBar(Qt::Horizontal, this);
    VertScroll->setEnabled(false);
    HorizScroll->setEnabled(false);
    connect(VertScroll, &QScrollBar::valueChanged, this, [this] { reposition(); });
    connect(HorizScroll, &QScrollBar::valueChanged, this, [this] { reposition(); });
    resize(150, 100);
    // Called directly because Qt may hold back the resize event until the widget is shown. The
    // children must exist by now.
    arrange();
}

TpgPreview::~TpgPreview()
{
    // The report must not keep a pointer to a view that is gone.
    if (FReport)
        FReport->SetPreview(nullptr);
}

void TpgPreview::SetReport(TpgReport* report)
{
    if (report == FReport)
        return;
    if (FReport)
        FReport->SetPreview(nullptr);
    // FReport is not set here but in ReportLinked.
    if (report)
        report->SetPreview(this);
}

void TpgPreview::ReportLinked(TpgReport* report)
{
    FReport = report;
    // Page 7 becomes 3 in a report of three pages, 0 becomes 1, and without pages the result is 0.
    // The field is written directly, so pageChanged is not emitted.
    FCurPage = AllPages() > 0 ? std::clamp(FCurPage, 1, AllPages()) : 0;
    RedrawAll();
}

void TpgPreview::ApplyInitialZoom(TpgPreviewZoom zoom)
{
    switch (zoom) {
    case pzDefault:
        SetScale(1.0);
        break;
    case pzPageWidth:
        PageWidthMode();
        break;
    case pzOnePage:
        OnePageMode();
        break;
    case pzTwoPages:
        TwoPagesMode();
        break;
    }
}

int TpgPreview::AllPages() const
{
    return FReport ? FReport->Pages.Count() : 0;
}

// The navigation methods rely on the clamp: Next on page 3 of 3 asks for 4, gets 3, and neither
// repaints nor signals.
void TpgPreview::SetPage(int page)
{
    const int count = AllPages();
    const int v = count == 0 ? 0 : std::clamp(page, 1, count);
    if (v != FCurPage) {
        FCurPage = v;
        PrevBox->update();
        emit pageChanged(v);
    }
}

void TpgPreview::SetScale(double scale)
{
    // The mode has to go first, or recalcScale would replace the requested scale by the fitting
    // one.
    FMode = mdNone;
    recalcScale(scale);
    PrevBox->update();
}

void TpgPreview::SetMode(TpgScaleMode mode)
{
    if (mode == FMode)
        return;
    FMode = mode;
    // The present scale is only a starting value: a fitting mode replaces it, while mdNone keeps
    // the zoom reached so far.
    recalcScale(FScale);
    PrevBox->update();
}

void TpgPreview::RedrawAll()
{
    recalcScale(FScale);
    PrevBox->update();
}

int TpgPreview::ScreenDpi() const
{
    return logicalDpiX() > 0 ? logicalDpiX() : 96;
}

void TpgPreview::SetColor(const QColor& color)
{
    m_color = color;
    update();
    PrevBox->update();
}

void TpgPreview::SetBevel(TpgBevelCut inner, TpgBevelCut outer, int width, Qt::Edges edges)
{
    m_bevelInner = inner;
    m_bevelOuter = outer;
    m_bevelWidth = std::max(0, width);
    m_bevelEdges = edges;
    arrange();
    update();
}

void TpgPreview::arrange()
{
    // Both cuts take the full width: a lowered and a raised one of width 2 make 4 pixels, on the
    // chosen edges only.
    const int bw = (m_bevelInner != bvNone ? m_bevelWidth : 0) + (m_bevelOuter != bvNone ? m_bevelWidth : 0);
    QRect r = rect();
    r.adjust(m_bevelEdges & Qt::LeftEdge ? bw : 0, m_bevelEdges & Qt::TopEdge ? bw : 0,
             m_bevelEdges & Qt::RightEdge ? -bw : 0, m_bevelEdges & Qt::BottomEdge ? -bw : 0);
    const int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // QRect::bottom() is the last row inside, hence the + 1: for rows 0 to 99 and a bar of 16 the
    // top is 84.
    HorizScroll->setGeometry(r.left(), r.bottom() + 1 - ext, std::max(0, r.width() - ext), ext);
    VertScroll->setGeometry(r.right() + 1 - ext, r.top(), ext, std::max(0, r.height() - ext));
    PrevBox->setGeometry(r.left(), r.top(), std::max(0, r.width() - ext), std::max(0, r.height() - ext));
    // A fitting scale depends on the box size just set; a fixed one only needs new ranges.
    if (FMode != mdNone)
        recalcScale(FScale);
    else
        updateScrollBars();
}

// In a fitting mode `requested` counts only while there is no page to fit. The sizes and scroll
// bars are updated before scaleChanged goes out, so its receivers read matching values.
void TpgPreview::recalcScale(double requested)
{
    double scale = requested;
    const bool pages = FReport && FReport->Pages.Count() > 0;
    if (pages) {
        const double dpi = ScreenDpi();
        const double pw = pgutil::mmToDevice(FReport->Width, dpi);
        const double ph = pgutil::mmToDevice(FReport->Height, dpi);
        const double bw = PrevBox->width();
        const double bh = PrevBox->height();
        if (pw > 0 && ph > 0) {
            // A page 800 pixels wide at scale 1 fits a box of 815 at exactly 1.0; two of them side
            // by side need 1625.
            if (FMode == mdPageWidth)
                scale = (bw - 15) / pw;
            else if (FMode == mdOnePage)
                scale = (bh - 15) / ph;
            else if (FMode == mdTwoPages)
                scale = std::min((bh - 15) / ph, (bw - 25) / (2 * pw));
        }
    }
    // Applies to the fitting modes too, so in a very small box the page can still be larger than
    // the box.
    scale = std::clamp(scale, kMinScale, kMaxScale);
    if (pages) {
        const double dpi = ScreenDpi() * scale;
        PageWidth = pgutil::mmToDevice(FReport->Width, dpi);
        PageHeight = pgutil::mmToDevice(FReport->Height, dpi);
    } else {
        PageWidth = PageHeight = 0;
    }
    FullWidth = PageWidth + 15;
    FullHeight = PageHeight + 15;
    const bool changed = scale != FScale;
    FScale = scale;
    updateScrollBars();
    if (changed)
        emit scaleChanged(FScale);
}

void TpgPreview::updateScrollBars()
{
    auto update = [](QScrollBar* bar, int box, int full) {
        // Changing range or value would call reposition through valueChanged with only part of the
        // state updated; it is called once at the end instead.
        const QSignalBlocker block(bar);
        // A fitting mode makes `full` about equal to `box`; the 5 spare pixels keep rounding from
        // switching a bar on. A box of 200 gets no bar for 205, but one with range 0 to 6 for 206.
        if (box + 5 < full) {
            bar->setEnabled(true);
            bar->setRange(0, full - box);
            bar->setPageStep(std::max(box, 1));
            bar->setSingleStep(box / 10 + 1);
        } else {
            bar->setValue(0);
            bar->setRange(0, 0);
            bar->setEnabled(false);
        }
    };
    update(HorizScroll, PrevBox->width(), FullWidth);
    update(VertScroll, PrevBox->height(), FullHeight);
    reposition();
}

// The page starts 5 pixels inside the box; a bar value of 40 gives -35, so 35 pixels of the page
// lie outside.
void TpgPreview::reposition()
{
    FOffsX = HorizScroll->isEnabled() ? 5 - HorizScroll->value() : 5;
    FOffsY = VertScroll->isEnabled() ? 5 - VertScroll->value() : 5;
    PrevBox->update();
}

void TpgPreview::log(const QString& text)
{
    emit logInfo(QStringLiteral("TpgPreview"), text);
}

void TpgPreview::paintBox(QPainter& painter)
{
    const QSize box = PrevBox->size();
    if (box.isEmpty())
        return;
    // A paint event can arrive while the report is busy, and painting now would enter its drawing
    // a second time.
    if (FReport && (FReport->Printing || FReport->Drawing))
        return;
    const double dpr = std::max(1.0, devicePixelRatioF());
    // Rounded up so that the image covers the box: 201 wide at a ratio of 1.5 gives 302 pixels.
    const QSize pixels(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
    if (TempBmp.size() != pixels) {
        TempBmp = QImage(pixels, QImage::Format_RGB32);
        TempBmp.setDevicePixelRatio(dpr);
    }
    TempBmp.fill(m_color);
    if (FReport && FReport->Pages.Count() > 0 && FCurPage > 0) {
        DrawingGuard guard(FReport);
        // Ends with this block, before TempBmp is copied to the box.
        QPainter p(&TempBmp);
        // Nothing may throw across the event loop: a page that cannot be drawn (a missing
        // font, say) shows the reason in the box instead.
        try {
            // FCurPage counts from 1 and the page index from 0, so FCurPage itself is the index of
            // the right-hand page below. On the last page the right side stays empty.
            paintPage(p, FCurPage - 1, FOffsX, FOffsY);
            if (FMode == mdTwoPages && FCurPage < FReport->Pages.Count())
                paintPage(p, FCurPage, FOffsX + PageWidth + 9, FOffsY);
        } catch (const KvError& e) {
            log(e.message());
            // Covers what was already drawn of the failed page, such as its frame and shadow.
            p.fillRect(PrevBox->rect(), m_color);
            p.setPen(Qt::black);
            p.drawText(PrevBox->rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap,
                       e.message());
        }
    }
    painter.drawImage(0, 0, TempBmp);
}

// Draws shadow and frame around the page, then only that part of the page which lies in the box.
// `ox` and `oy` are the page's top left corner in box coordinates and are negative once it is
// scrolled out.
void TpgPreview::paintPage(QPainter& box, int pageIndex, int ox, int oy)
{
    const int pw = PageWidth;
    const int ph = PageHeight;
    const QColor shadow(127, 127, 127);
    box.fillRect(QRect(QPoint(ox + pw + 1, oy + 4), QPoint(ox + pw + 5, oy + ph + 5)), shadow);
    box.fillRect(QRect(QPoint(ox + 4, oy + ph + 1), QPoint(ox + pw + 5, oy + ph + 5)), shadow);
    box.setPen(QPen(Qt::black, 1));
    box.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel larger than its size, so this line runs just
    // outside the page, from ox - 1 to ox + pw.
    box.drawRect(QRect(ox - 1, oy - 1, pw + 1, ph + 1));

    // For ox = -35, pw = 800 and a box 400 wide, x0 is 0, x1 is 400 and dx is 400.
    const int x0 = std::max(ox, 0);
    const int y0 = std::max(oy, 0);
    const int x1 = std::min(ox + pw, PrevBox->width());
    const int y1 = std::min(oy + ph, PrevBox->height());
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    // Spares formatting the texts when nobody listens.
    const bool logging = isSignalConnected(QMetaMethod::fromSignal(&TpgPreview::logInfo));
    if (logging) {
        log(QStringLiteral("ox=%1").arg(ox));
        log(QStringLiteral("oy=%1").arg(oy));
        log(QStringLiteral("pw=%1").arg(pw));
        log(QStringLiteral("ph=%1").arg(ph));
        log(QStringLiteral("dx=%1").arg(dx));
        log(QStringLiteral("dy=%1").arg(dy));
    }
    // The right-hand page can lie wholly outside the box.
    if (dx <= 0 || dy <= 0)
        return;
    // On a high-density screen the page is drawn at the screen's own pixels, not enlarged.
    const double dpr = std::max(1.0, devicePixelRatioF());
    TempBmp2 = QImage(int(std::ceil(dx * dpr)), int(std::ceil(dy * dpr)), QImage::Format_RGB32);
    TempBmp2.fill(Qt::white);
    {
        QPainter p(&TempBmp2);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        // Only a negative offset is passed on, in device pixels: -35 at a ratio of 2 becomes -70.
        // A positive one is already contained in x0 and y0.
        FReport->Pages.Draw(&p, pageIndex, int(std::lround(std::min(ox, 0) * dpr)),
                            int(std::lround(std::min(oy, 0) * dpr)), FScale * dpr, ScreenDpi());
    }
    // Set only after drawing: the scale above already includes the ratio, and Qt would otherwise
    // apply it a second time.
    TempBmp2.setDevicePixelRatio(dpr);
    if (logging) {
        log(QStringLiteral("bmp.Width=%1").arg(TempBmp2.width()));
        log(QStringLiteral("bmp.Height=%1").arg(TempBmp2.height()));
    }
    box.drawImage(x0, y0, TempBmp2);
}

void TpgPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TpgPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect corner(VertScroll->x(), HorizScroll->y(), VertScroll->width(), HorizScroll->height());
    // The widget is declared opaque, so Qt erases nothing and the whole area must be filled here.
    p.fillRect(rect(), m_color);
    p.fillRect(corner, m_color);
    // Returns the rectangle left inside the cut, so that the inner bevel starts where the outer
    // one ends. bvSpace takes its width without drawing lines.
    auto bevel = [&](QRect r, TpgBevelCut cut) {
        if (cut == bvNone || m_bevelWidth <= 0)
            return r;
        if (cut != bvSpace) {
            const bool sunken = cut == bvLowered;
            const QPalette& pal = palette();
            const QColor light = pal.color(QPalette::Light);
            const QColor dark = pal.color(QPalette::Dark);
            for (int i = 0; i < m_bevelWidth; ++i) {
                const QRect e = r.adjusted(i, i, -i, -i);
                // Dark at the top left and light at the bottom right looks sunken; the other way
                // round looks raised.
                p.setPen(sunken ? dark : light);
                if (m_bevelEdges & Qt::LeftEdge)
                    p.drawLine(e.topLeft(), e.bottomLeft());
                if (m_bevelEdges & Qt::TopEdge)
                    p.drawLine(e.topLeft(), e.topRight());
                p.setPen(sunken ? light : dark);
                if (m_bevelEdges & Qt::RightEdge)
                    p.drawLine(e.topRight(), e.bottomRight());
                if (m_bevelEdges & Qt::BottomEdge)
                    p.drawLine(e.bottomLeft(), e.bottomRight());
            }
        }
        return r.adjusted(m_bevelWidth, m_bevelWidth, -m_bevelWidth, -m_bevelWidth);
    };
    const QRect inner = bevel(rect(), m_bevelOuter);
    bevel(inner, m_bevelInner);
}

void TpgPreview::wheelEvent(QWheelEvent* event)
{
    // Sideways movement counts only when there is no vertical one.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta != 0) {
        // Qt reports 120 for one notch of a usual wheel, so 240 makes two; smaller steps, as from
        // a touchpad, count as one.
        const int notches = std::max(1, std::abs(delta) / 120);
        const bool up = delta > 0;
        if (event->modifiers() & Qt::ControlModifier) {
            // Two notches up multiply the scale by 1.1025. SetScale also ends a fitting mode.
            SetScale(FScale * std::pow(up ? 1.05 : 0.95, notches));
        } else {
            QScrollBar* bar = (event->modifiers() & Qt::ShiftModifier) ? HorizScroll : VertScroll;
            if (bar->isEnabled())
                bar->setValue(bar->value() + (up ? -1 : 1) * notches * bar->singleStep());
        }
    }
    // Accepted even if nothing moved, so that a surrounding scroll area does not scroll instead.
    event->accept();
}

void TpgPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        Next();
        break;
    case Qt::Key_PageUp:
        Prev();
        break;
    case Qt::Key_Home:
        First();
        break;
    case Qt::Key_End:
        Last();
        break;
    case Qt::Key_Down:
        // Needs no check for a disabled bar: its range is 0 to 0, so the value cannot change.
        VertScroll->setValue(VertScroll->value() + VertScroll->singleStep());
        break;
    case Qt::Key_Up:
        VertScroll->setValue(VertScroll->value() - VertScroll->singleStep());
        break;
    case Qt::Key_Right:
        HorizScroll->setValue(HorizScroll->value() + HorizScroll->singleStep());
        break;
    case Qt::Key_Left:
        HorizScroll->setValue(HorizScroll->value() - HorizScroll->singleStep());
        break;
    default:
        // Keys not used here go to the base class, which lets the parent widget have them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
