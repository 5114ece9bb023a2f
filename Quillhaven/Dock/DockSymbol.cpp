/*
 * Draws the dock's named symbols as thin strokes: paint sets up the painter so one grid unit
 * scales with the text size, then dockSymbolPath picks the symbol by its name and strokes it on a
 * 16-unit grid about the origin. knows answers from a separate fixed list of the same ten names,
 * so a symbol added to one must be added to the other. A name the drawing chain doesn't match
 * draws nothing.
 */
#include "Dock/DockSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

// Every symbol is drawn on a 16 × 16 grid centred on the origin.
void dockSymbolPath(const QString& name, QPainter& p)
{
    // Both helpers work in grid units; plus draws a cross with arms of r about (cx, cy), so
    // plus(0, 0, 6) spans -6 to 6 both ways.
    const auto line
        = [&p](qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    const auto plus = [&](qreal cx, qreal cy, qreal r) {
        line(cx - r, cy, cx + r, cy);
        line(cx, cy - r, cx, cy + r);
    };
    if (name == u"minus") {
        line(-6, 0, 6, 0);
    } else if (name == u"plus") {
        plus(0, 0, 6);
    } else if (name == u"arrow.up.left.and.arrow.down.right") {
        line(-6, -6, -1, -1);
        line(1, 1, 6, 6);
        p.drawPolyline(QPolygonF { QPointF(-6, -1.5), QPointF(-6, -6), QPointF(-1.5, -6) });
        p.drawPolyline(QPolygonF { QPointF(6, 1.5), QPointF(6, 6), QPointF(1.5, 6) });
    } else if (name == u"square.and.pencil") {
        p.drawPolyline(
            QPolygonF { QPointF(1, -6), QPointF(-6, -6), QPointF(-6, 6), QPointF(6, 6), QPointF(6, -1) });
        QPainterPath pencil;
        pencil.moveTo(7, -7);
        pencil.lineTo(-1, 1);
        pencil.lineTo(-2, 2.5);
        pencil.lineTo(-0.5, 1.5);
        pencil.lineTo(7.5, -6.5);
        p.drawLine(QPointF(6.5, -7.5), QPointF(-1.5, 0.5));
        p.drawPoint(QPointF(-2, 2));
    } else if (name == u"rectangle.stack.badge.plus") {
        p.drawRoundedRect(QRectF(-7, -2, 11, 8), 1.5, 1.5);
        p.drawPolyline(QPolygonF { QPointF(-5.5, -4), QPointF(1, -4) });
        p.drawPolyline(QPolygonF { QPointF(-4, -6), QPointF(-1, -6) });
        plus(5, -4.5, 2.5);
    } else if (name == u"doc.badge.plus") {
        p.drawPolyline(QPolygonF {
            QPointF(0, 7), QPointF(-5, 7), QPointF(-5, -7), QPointF(1, -7), QPointF(4, -4), QPointF(4, -1) });
        plus(4, 4.5, 2.8);
    } else if (name == u"square.stack.3d.up") {
        QPolygonF top { QPointF(0, -7), QPointF(7, -3.5), QPointF(0, 0), QPointF(-7, -3.5) };
        p.drawPolygon(top);
        p.drawPolyline(QPolygonF { QPointF(-7, 0), QPointF(0, 3.5), QPointF(7, 0) });
        p.drawPolyline(QPolygonF { QPointF(-7, 3.5), QPointF(0, 7), QPointF(7, 3.5) });
    } else if (name == u"ellipsis.circle") {
        p.drawEllipse(QPointF(0, 0), 7, 7);
        const QPen pen = p.pen();
        QPen dot = pen;
        // A point drawn with a round-capped pen is a dot as wide as the pen, so the wider pen
        // makes the three dots 1.6 times the stroke; the old pen goes back afterwards.
        dot.setWidthF(pen.widthF() * 1.6);
        p.setPen(dot);
        p.drawPoint(QPointF(-3.3, 0));
        p.drawPoint(QPointF(0, 0));
        p.drawPoint(QPointF(3.3, 0));
        p.setPen(pen);
    } else if (name == u"point.topleft.down.curvedto.point.bottomright.up") {
        p.drawEllipse(QPointF(-5, -5), 1.8, 1.8);
        p.drawEllipse(QPointF(5, 5), 1.8, 1.8);
        QPainterPath curve;
        curve.moveTo(-5, -3);
        curve.cubicTo(-5, 6, 5, -6, 5, 3);
        p.drawPath(curve);
    } else if (name == u"chevron.up") {
        p.drawPolyline(QPolygonF { QPointF(-5, 3), QPointF(0, -2.5), QPointF(5, 3) });
    }
}

const QStringList& dockSymbolNames()
{
    static const QStringList names { QStringLiteral("minus"), QStringLiteral("plus"),
        QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("square.and.pencil"),
        QStringLiteral("rectangle.stack.badge.plus"), QStringLiteral("doc.badge.plus"),
        QStringLiteral("square.stack.3d.up"), QStringLiteral("ellipsis.circle"),
        QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"), QStringLiteral("chevron.up") };
    return names;
}

} // namespace

bool DockSymbol::knows(const QString& name)
{
    return dockSymbolNames().contains(name);
}

void DockSymbol::paint(
    QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color)
{
    // The 16 grid units span the point size with 5% to spare: at 16 points one unit is 1.05, so a
    // symbol covers about 16.8 units and the 1.45 pen about 1.5.
    const qreal unit = pointSize / 16.0 * 1.05;
    // save and restore keep this translation, scale, pen and brush from leaking into the caller's
    // painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    painter.scale(unit, unit);
    painter.setPen(QPen(color, 1.45, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // No brush, so closed shapes such as the circle and the stack's top stay outlines.
    painter.setBrush(Qt::NoBrush);
    dockSymbolPath(name, painter);
    painter.restore();
}

} // namespace qh
