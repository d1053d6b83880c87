#pragma once

#include <QImage>
#include <QWidget>

#include "output/pgreport.h"

class QScrollBar;
class TpgPreview;

enum TpgScaleMode { mdNone, mdPageWidth, mdOnePage, mdTwoPages };

// Bevel styles of the preview's frame.
enum TpgBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// The page box: paints one page, or two side by side, and scrolls by dragging.
class TpgPrevBox : public QWidget {
    Q_OBJECT
public:
    explicit TpgPrevBox(TpgPreview* preview);

    TpgPreview* Preview;
    int DragX = 0;
    int DragY = 0;
    bool Dragging = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// On-screen view of a laid-out report: its own scroll bars, a page box, a fixed zoom or a fitting
// mode. Linked to one report through TpgReport::SetPreview (or SetReport here).
class TpgPreview : public QWidget, public TpgPreviewLink {
    Q_OBJECT
public:
    explicit TpgPreview(QWidget* parent = nullptr);
    ~TpgPreview() override;

    void First() { SetPage(1); }
    void Next() { SetPage(FCurPage + 1); }
    void Prev() { SetPage(FCurPage - 1); }
    void Last() { SetPage(AllPages()); }

    int Page() const override { return FCurPage; }
    // Clamped to 1 .. page count (0 without pages).
    void SetPage(int page) override;
    int AllPages() const;

    int OffsX() const { return FOffsX; }
    int OffsY() const { return FOffsY; }
    TpgReport* Report() const { return FReport; }
    void SetReport(TpgReport* report);

    double Scale() const { return FScale; }
    // A fixed zoom, clamped to 0.2 .. 4.0.
    void SetScale(double scale);
    TpgScaleMode Mode() const { return FMode; }
    void SetMode(TpgScaleMode mode);
    void PageWidthMode() { SetMode(mdPageWidth); }
    void OnePageMode() { SetMode(mdOnePage); }
    void TwoPagesMode() { SetMode(mdTwoPages); }

    // Recomputes the scale for the current mode and repaints (after every layout).
    void RedrawAll() override;
    int ScreenDpi() const override;
    void ApplyInitialZoom(TpgPreviewZoom zoom) override;
    void ReportLinked(TpgReport* report) override;

    int PageWidth = 0;  // page size in pixels at the current scale
    int PageHeight = 0;
    int FullWidth = 15; // page size plus room for the border and shadow
    int FullHeight = 15;

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    TpgBevelCut BevelInner() const { return m_bevelInner; }
    TpgBevelCut BevelOuter() const { return m_bevelOuter; }
    int BevelWidth() const { return m_bevelWidth; }
    Qt::Edges BevelEdges() const { return m_bevelEdges; }
    void SetBevel(TpgBevelCut inner, TpgBevelCut outer, int width,
                  Qt::Edges edges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    TpgPrevBox* PrevBox = nullptr;
    QScrollBar* VertScroll = nullptr;
    QScrollBar* HorizScroll = nullptr;
    QImage TempBmp;  // the whole page box
    QImage TempBmp2; // the visible part of one page

    QSize sizeHint() const override { return {150, 100}; }

signals:
    void pageChanged(int page);
    void scaleChanged(double scale);
    // A double-click on the page: owners open their editing dialog.
    void doubleClicked();
    void logInfo(const QString& sender, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TpgPrevBox;
    void arrange();
    void recalcScale(double requested);
    void updateScrollBars();
    void reposition();
    void paintBox(QPainter& painter);
    void paintPage(QPainter& box, int pageIndex, int ox, int oy);
    void log(const QString& text);

    TpgScaleMode FMode = mdNone;
    double FScale = 1.0;
    int FCurPage = 0;
    TpgReport* FReport = nullptr;
    int FOffsX = 5;
    int FOffsY = 5;
    QColor m_color;
    TpgBevelCut m_bevelInner = bvNone;
    TpgBevelCut m_bevelOuter = bvLowered;
    int m_bevelWidth = 1;
    Qt::Edges m_bevelEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
};
