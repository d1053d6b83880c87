/*
 * Checks how TpgPreview shows a TpgReport: moving between pages, zoom, wheel and dragging, a
 * report without pages, and the link between the two objects. The tests mostly build a small
 * report, attach it and show it, then compare the preview's numbers or the pixels grabbed from its
 * PrevBox. The link can be made from either side and is known to both, so the end of one object
 * must clear it in the other.
 */
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "app/widgets/pgpreview.h"

namespace {

// A report of `pages` pages, each with a black block in a different place so that pages can be
// told apart on screen.
void buildReport(TpgReport& r, int pages)
{
    // Clearing first lets the same report be built again with another number of pages. The blocks
    // start at 0, 10 and 20 for the first three pages, enough to make their pictures differ.
    r.Bands.Clear();
    for (int i = 0; i < pages; ++i) {
        TpgBand* b = r.Bands.NewBand(btNone, 200, true);
        TpgMemoView* m = b->Views.NewMemo(10.0 * i, 0, 30, 30, false);
        m->Memo = QStringList{QStringLiteral("Strona %1").arg(i + 1)};
        m->FillColor = Qt::black;
    }
    r.PrepareReport();
}

QImage shown(TpgPreview& p)
{
    // One fixed format lets whole pictures be compared and single pixels be set against qRgb
    // values.
    return p.PrevBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void wheel(TpgPreview& p, int delta, Qt::KeyboardModifiers mods)
{
    const QPointF pos(20, 20);
    // Only the angle is given, not a distance in pixels; 120 is one notch of an ordinary wheel,
    // and a negative value turns it towards the user.
    QWheelEvent e(pos, p.mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&p, &e);
}

} // namespace

class TestPgPreview : public QObject {
    Q_OBJECT
private slots:
    void navigationClampsAndChangesThePicture()
    {
        TpgReport r;
        buildReport(r, 3);
        TpgPreview p;
        p.resize(900, 700);
        p.show();
        p.SetReport(&r);
        r.ShowReport(1);
        QCOMPARE(p.Report(), &r);
        QCOMPARE(r.Preview(), static_cast<TpgPreviewLink*>(&p));
        QCOMPARE(p.AllPages(), 3);
        QCOMPARE(p.Page(), 1);
        const QImage first = shown(p);
        // Created after the first page is shown, so only the moves that follow are counted.
        QSignalSpy pageSpy(&p, &TpgPreview::pageChanged);
        p.Next();
        QCOMPARE(p.Page(), 2);
        QVERIFY(shown(p) != first);
        p.SetPage(7);
        QCOMPARE(p.Page(), 3);
        p.SetPage(0);
        QCOMPARE(p.Page(), 1);
        QCOMPARE(shown(p), first);
        p.Last();
        p.Prev();
        QCOMPARE(p.Page(), 2);
        // Next goes to 2, SetPage(7) to 3, SetPage(0) to 1, Last to 3 and Prev to 2: five changes.
        QCOMPARE(pageSpy.count(), 5);

        // A new layout keeps the page shown, clamped to the new page count.
        p.Last();
        buildReport(r, 2);
        r.ShowReport(1);
        QCOMPARE(p.Page(), 2);
    }

    void zoomModes()
    {
        TpgReport r;
        buildReport(r, 3);
        TpgPreview p;
        p.resize(800, 600);
        p.show();
        // Set before the report is shown, since the mode checked below comes from it.
        r.InitialZoom = pzPageWidth;
        r.SetPreview(&p);
        r.ShowReport(1);
        QCOMPARE(p.Mode(), mdPageWidth);
        const int boxW = p.PrevBox->width();
        const int boxH = p.PrevBox->height();
        // The page leaves 15 pixels of the box free; the tolerance of 1 allows for rounding.
        QVERIFY(std::abs(p.PageWidth - (boxW - 15)) <= 1);
        QVERIFY(!p.HorizScroll->isEnabled());
        QVERIFY(p.VertScroll->isEnabled());

        p.OnePageMode();
        QVERIFY(std::abs(p.PageHeight - (boxH - 15)) <= 1);
        QVERIFY(!p.VertScroll->isEnabled());
        QCOMPARE(p.OffsX(), 5);
        QCOMPARE(p.OffsY(), 5);

        // Two pages side by side, except on the last page.
        p.TwoPagesMode();
        QVERIFY(2 * p.PageWidth + 25 <= boxW + 1);
        // A point in the middle of the second page's width, beyond the first page and a gap of 9,
        // and 5 pixels above the bottom edge, far from the black blocks at the top. It is white
        // while a second page is drawn and has the background colour when none follows.
        const QPoint secondPage(p.OffsX() + p.PageWidth + 9 + p.PageWidth / 2, p.OffsY() + p.PageHeight - 5);
        QCOMPARE(shown(p).pixel(secondPage), qRgb(255, 255, 255));
        p.Last();
        QCOMPARE(shown(p).pixel(secondPage), p.Color().rgb());

        // A fixed zoom; a narrow page sits 5 pixels from the left without a horizontal bar.
        p.SetScale(0.5);
        QCOMPARE(p.Mode(), mdNone);
        QVERIFY(!p.HorizScroll->isEnabled());
        const QImage img = shown(p);
        QCOMPARE(img.pixel(5, 300), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(2, 300), p.Color().rgb());
        // Asking for 10 gives the upper limit of 4.0, where the page is wider than the box.
        p.SetScale(10);
        QCOMPARE(p.Scale(), 4.0);
        QVERIFY(p.HorizScroll->isEnabled());
    }

    void wheelAndDrag()
    {
        TpgReport r;
        buildReport(r, 1);
        TpgPreview p;
        p.resize(600, 400);
        p.show();
        p.SetReport(&r);
        r.ShowReport(1);
        p.SetScale(1.0);
        // More notches than are needed to reach either limit, 4.0 here and 0.2 below, so the scale
        // must stop there exactly.
        for (int i = 0; i < 60; ++i)
            wheel(p, 120, Qt::ControlModifier);
        QCOMPARE(p.Scale(), 4.0);
        for (int i = 0; i < 100; ++i)
            wheel(p, -120, Qt::ControlModifier);
        QCOMPARE(p.Scale(), 0.2);

        p.SetScale(1.0);
        wheel(p, -120, Qt::NoModifier);
        QCOMPARE(p.VertScroll->value(), p.VertScroll->singleStep());
        // The offset starts at the margin of 5 and falls by as much as the bar moves.
        QCOMPARE(p.OffsY(), 5 - p.VertScroll->singleStep());
        wheel(p, -120, Qt::ShiftModifier);
        QCOMPARE(p.HorizScroll->value(), p.HorizScroll->singleStep());

        // Dragging moves the page with the mouse.
        const int v = p.VertScroll->value();
        QTest::mousePress(p.PrevBox, Qt::LeftButton, {}, QPoint(100, 200));
        // Built by hand so that the event carries the left button as held. Going up from 200 to
        // 150 moves the bar on by 50.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 150), p.PrevBox->mapToGlobal(QPointF(100, 150)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p.PrevBox, &move);
        QTest::mouseRelease(p.PrevBox, Qt::LeftButton, {}, QPoint(100, 150));
        QCOMPARE(p.VertScroll->value(), v + 50);

        QSignalSpy dbl(&p, &TpgPreview::doubleClicked);
        QTest::mouseDClick(p.PrevBox, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(dbl.count(), 1);
        // A double click also presses the button, which must not leave a drag going on.
        QVERIFY(!p.PrevBox->Dragging);
    }

    void withoutPages()
    {
        TpgReport r;
        TpgPreview p;
        p.resize(400, 300);
        p.show();
        p.SetReport(&r);
        r.ShowReport(1);
        QCOMPARE(p.AllPages(), 0);
        QCOMPARE(p.Page(), 0);
        const QImage img = shown(p);
        // Every seventh pixel in both directions is enough to show that nothing but the background
        // is drawn.
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 7)
                QCOMPARE(img.pixel(x, y), p.Color().rgb());
    }

    void unlinking()
    {
        TpgPreview p;
        {
            // The report is the inner object here and ends first; further down it is the preview
            // that ends first.
            TpgReport r;
            buildReport(r, 2);
            p.SetReport(&r);
            QCOMPARE(p.AllPages(), 2);
        }
        // The report's end unlinks it; the preview stays usable.
        QCOMPARE(p.Report(), nullptr);
        QCOMPARE(p.AllPages(), 0);
        TpgReport r2;
        {
            TpgPreview q;
            r2.SetPreview(&q);
        }
        QCOMPARE(r2.Preview(), nullptr);
    }
};

QTEST_MAIN(TestPgPreview)
#include "tst_pgpreview.moc"
