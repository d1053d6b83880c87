/*
 * Draws the icons with QPainter, choosing the picture by name. Both public functions go through
 * build, which has draw paint the same picture afresh at six sizes and collects the results in one
 * QIcon. Coordinates are on a 24 by 24 grid that draw scales to the size wanted, so shapes are
 * written once. The helpers leave their own pen and brush set on the painter, and later shapes
 * cover earlier ones, so the order of calls within a picture matters.
 */
#include "app/shell/appicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(0x2f, 0x4f, 0x5f);
const QColor kAccent(0x33, 0x82, 0x93);
const QColor kPaper(0xff, 0xff, 0xff);

// A page with text lines, the base of several icons. Lines start 4 units below the top and repeat
// every 3.5 until 2 units above the bottom: for the "new" page, from 2.5 to 20.5, that gives y =
// 6.5, 10, 13.5 and 17. The accent pen stays set afterwards, so callers choose their own before
// drawing more.
void sheet(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(kAccent, 1.2));
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 3.5)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// The left arrow mirrors the right one about x = 12, each x becoming 24 - x: the tip at 20 moves
// to 4. Change both branches together.
void arrow(QPainter& p, bool right)
{
    QPainterPath path;
    if (right) {
        path.moveTo(6, 8);
        path.lineTo(13, 8);
        path.lineTo(13, 4);
        path.lineTo(20, 12);
        path.lineTo(13, 20);
        path.lineTo(13, 16);
        path.lineTo(6, 16);
    } else {
        path.moveTo(18, 8);
        path.lineTo(11, 8);
        path.lineTo(11, 4);
        path.lineTo(4, 12);
        path.lineTo(11, 20);
        path.lineTo(11, 16);
        path.lineTo(18, 16);
    }
    // Adds the edge at the arrow's tail; without it the outline would stay open there.
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kAccent);
    p.drawPath(path);
}

// A coloured band with white text across the lower part of the icon. Call it after sheet, whose
// page ends at y = 15.5 and so runs under the band, which starts at 12.
void label(QPainter& p, const QString& text, const QColor& bg)
{
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(1, 12, 22, 10), 2, 2);
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size is in grid units and scales with the painter: 8 units are 16 pixels in a 48-pixel
    // icon.
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 12, 22, 10), Qt::AlignCenter, text);
}

// An unknown name matches no branch and yields a fully transparent pixmap, not an error.
QPixmap draw(const QString& name, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    if (name == QLatin1String("new")) {
        sheet(p, QRectF(5, 2.5, 13, 18));
        p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 2.4));
        p.drawLine(QPointF(17, 14), QPointF(17, 22));
        p.drawLine(QPointF(13, 18), QPointF(21, 18));
    } else if (name == QLatin1String("print")) {
        sheet(p, QRectF(7, 2.5, 10, 8));
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(QColor(0xcf, 0xd8, 0xdc));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 14.5, 10, 7));
    } else if (name == QLatin1String("settings")) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kAccent);
        p.translate(12, 12);
        // Eight teeth, 45 degrees apart, turn about the origin just moved to the centre. They
        // reach from radius 5 to 10, and the disc of radius 6.5 drawn next hides their inner ends.
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-1.8, -10, 3.6, 5));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 6.5, 6.5);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
    } else if (name == QLatin1String("documents")) {
        sheet(p, QRectF(8, 2.5, 12, 15));
        sheet(p, QRectF(4, 6.5, 12, 15));
    } else if (name == QLatin1String("customers")) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(12, 7.5), 4.5, 4.5);
        // Angles are in sixteenths of a degree, so this is the upper half of the ellipse:
        // shoulders with a flat edge at y = 21.
        p.drawChord(QRectF(3.5, 13, 17, 16), 0, 180 * 16);
    } else if (name == QLatin1String("goods")) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(QColor(0xd7, 0xb8, 0x7a));
        p.drawRect(QRectF(3.5, 7.5, 17, 13));
        p.drawLine(QPointF(3.5, 11), QPointF(20.5, 11));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 11));
    } else if (name == QLatin1String("pagewidth")) {
        sheet(p, QRectF(2.5, 3.5, 19, 17));
        p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 1.6));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 12), QPointF(7, 9));
        p.drawLine(QPointF(4, 12), QPointF(7, 15));
        p.drawLine(QPointF(20, 12), QPointF(17, 9));
        p.drawLine(QPointF(20, 12), QPointF(17, 15));
    } else if (name == QLatin1String("onepage")) {
        sheet(p, QRectF(6, 2.5, 12, 19));
    } else if (name == QLatin1String("twopages")) {
        sheet(p, QRectF(1.5, 4.5, 10, 15));
        sheet(p, QRectF(12.5, 4.5, 10, 15));
    } else if (name == QLatin1String("prev") || name == QLatin1String("next")) {
        arrow(p, name == QLatin1String("next"));
    } else if (name == QLatin1String("mail")) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(QColor(0xff, 0xf3, 0xc4));
        p.drawRect(QRectF(2.5, 5.5, 19, 13));
        p.drawLine(QPointF(2.5, 5.5), QPointF(12, 13));
        p.drawLine(QPointF(21.5, 5.5), QPointF(12, 13));
    } else if (name == QLatin1String("pdf")) {
        sheet(p, QRectF(5, 1.5, 14, 14));
        label(p, QStringLiteral("PDF"), QColor(0xc6, 0x28, 0x28));
    } else if (name == QLatin1String("html")) {
        sheet(p, QRectF(5, 1.5, 14, 14));
        label(p, QStringLiteral("HTML"), QColor(0xe6, 0x7e, 0x22));
    } else if (name == QLatin1String("app")) {
        p.setPen(QPen(kAccent, 1.6));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(3, 1.5, 15, 20), 1.5, 1.5);
        p.setPen(QPen(kAccent, 1.4));
        for (double y = 7; y < 15; y += 3)
            p.drawLine(QPointF(6, y), QPointF(15, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x7d, 0x32));
        p.drawEllipse(QPointF(17, 17), 6, 6);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(11, 11, 12, 12), Qt::AlignCenter, QStringLiteral("2"));
    }
    return pm;
}

QIcon build(const QString& name)
{
    QIcon icon;
    // Sizes are painted one by one rather than scaled from one bitmap, which keeps the lines
    // sharp. The 64-pixel one serves requests for pixmap(64, 64).
    for (int s : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(draw(name, s));
    return icon;
}

} // namespace

QIcon AppIcon()
{
    return build(QStringLiteral("app"));
}

QIcon ToolIcon(const QString& name)
{
    return build(name);
}
