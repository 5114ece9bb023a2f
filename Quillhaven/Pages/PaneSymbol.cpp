/*
 * Draws the pane's named symbols as round-capped strokes inside a square of side 1.05 times the
 * point size, centred in the given rect. Names it doesn't draw itself go to ToolSymbol when
 * ToolSymbol has them, and otherwise to BuildSymbol. The painter's state is saved and restored
 * around every draw, so pen, brush and antialiasing never leak to the caller.
 */
#include "Pages/PaneSymbol.h"

#include "Design/Paint/ToolSymbol.h"
#include "Faces/BuildSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

namespace {

// A symbolSquare of `side` centred in rect.
QRectF symbolSquare(const QRectF& rect, qreal side)
{
    // The square is centred on rect whatever rect's size, so it can overhang a rect smaller than
    // `side`.
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

void PaneSymbol::paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
    const QColor& color, qreal weight)
{
    // Worked sizes: pointSize 12 and weight 1.4 give side 12.6 and stroke max(0.8, 1.512) = 1.512;
    // pointSize 5 and weight 1 would give 0.45, so the 0.8 floor keeps tiny symbols visible.
    const qreal side = pointSize * 1.05;
    const QRectF box = symbolSquare(rect, side);
    const qreal stroke = std::max(0.8, pointSize * 0.09 * weight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    // The radius is inset by half the stroke so strokes drawn at r stay inside the box; with the
    // numbers above, r = 6.3 − 0.756 = 5.544.
    const qreal r = side / 2 - stroke / 2;
    // The four ticks run from the box edges to 0.35r from the centre, crossing the 0.72r ring.
    if (name == QLatin1String("scope")) {
        painter.drawEllipse(c, r * 0.72, r * 0.72);
        painter.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), c.y() - r * 0.35));
        painter.drawLine(QPointF(c.x(), box.bottom()), QPointF(c.x(), c.y() + r * 0.35));
        painter.drawLine(QPointF(box.left(), c.y()), QPointF(c.x() - r * 0.35, c.y()));
        painter.drawLine(QPointF(box.right(), c.y()), QPointF(c.x() + r * 0.35, c.y()));
    } else if (name == QLatin1String("clock.arrow.circlepath")) {
        const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // Qt arcs take sixteenths of a degree, counter-clockwise from three o'clock. This starts
        // at 200° and sweeps 310° clockwise, leaving a 50° gap.
        painter.drawArc(ring, 200 * 16, -310 * 16);
        // This is the arc's 200° start point. Screen y grows downward, so it sits below and left
        // of the centre, and the two short strokes make the arrowhead there.
        const QPointF tail(c.x() - r * std::cos(20 * M_PI / 180), c.y() + r * std::sin(20 * M_PI / 180));
        painter.drawLine(tail, tail + QPointF(-r * 0.35, -r * 0.25));
        painter.drawLine(tail, tail + QPointF(r * 0.25, -r * 0.35));
        painter.drawLine(c, QPointF(c.x(), c.y() - r * 0.55));
        painter.drawLine(c, QPointF(c.x() + r * 0.4, c.y() + r * 0.25));
    } else if (name == QLatin1String("arrow.left.and.right")) {
        painter.drawLine(QPointF(box.left(), c.y()), QPointF(box.right(), c.y()));
        painter.drawPolyline(QPolygonF({ QPointF(box.left() + r * 0.5, c.y() - r * 0.5),
            QPointF(box.left(), c.y()), QPointF(box.left() + r * 0.5, c.y() + r * 0.5) }));
        painter.drawPolyline(QPolygonF({ QPointF(box.right() - r * 0.5, c.y() - r * 0.5),
            QPointF(box.right(), c.y()), QPointF(box.right() - r * 0.5, c.y() + r * 0.5) }));
    } else if (name == QLatin1String("iphone")) {
        // The phone is r wide and the full square tall; the tablet below is wider (1.5r) and
        // slightly shorter.
        painter.drawRoundedRect(QRectF(c.x() - r * 0.5, box.top(), r, side), r * 0.2, r * 0.2);
    } else if (name == QLatin1String("ipad")) {
        painter.drawRoundedRect(
            QRectF(c.x() - r * 0.75, box.top() + r * 0.05, r * 1.5, side - r * 0.1), r * 0.15, r * 0.15);
    } else if (name == QLatin1String("desktopcomputer")) {
        painter.drawRoundedRect(QRectF(box.left(), box.top() + r * 0.1, side, side * 0.62), r * 0.1, r * 0.1);
        painter.drawLine(QPointF(c.x(), box.top() + side * 0.72), QPointF(c.x(), box.bottom() - r * 0.1));
        painter.drawLine(QPointF(c.x() - r * 0.45, box.bottom()), QPointF(c.x() + r * 0.45, box.bottom()));
    } else if (name == QLatin1String("doc.questionmark")) {
        QPainterPath page;
        page.moveTo(c.x() - r * 0.75, box.top());
        page.lineTo(c.x() + r * 0.3, box.top());
        page.lineTo(c.x() + r * 0.75, box.top() + r * 0.45);
        page.lineTo(c.x() + r * 0.75, box.bottom());
        page.lineTo(c.x() - r * 0.75, box.bottom());
        page.closeSubpath();
        painter.drawPath(page);
        QPainterPath mark;
        // The hook starts at 160° on a small ellipse above the centre and sweeps 230° clockwise;
        // the line then drops to the stem, and the round cap turns drawPoint into a dot of the
        // stroke's width.
        mark.arcMoveTo(QRectF(c.x() - r * 0.28, c.y() - r * 0.45, r * 0.56, r * 0.5), 160);
        mark.arcTo(QRectF(c.x() - r * 0.28, c.y() - r * 0.45, r * 0.56, r * 0.5), 160, -230);
        mark.lineTo(c.x(), c.y() + r * 0.25);
        painter.drawPath(mark);
        painter.drawPoint(QPointF(c.x(), c.y() + r * 0.6));
    } else if (name == QLatin1String("arrow.up")) {
        painter.drawLine(QPointF(c.x(), box.bottom()), QPointF(c.x(), box.top()));
        painter.drawPolyline(QPolygonF({ QPointF(c.x() - r * 0.6, box.top() + r * 0.6),
            QPointF(c.x(), box.top()), QPointF(c.x() + r * 0.6, box.top() + r * 0.6) }));
    } else if (name == QLatin1String("powerplug")) {
        painter.drawRoundedRect(
            QRectF(c.x() - r * 0.6, c.y() - r * 0.35, r * 1.2, r * 0.8), r * 0.2, r * 0.2);
        painter.drawLine(QPointF(c.x() - r * 0.3, c.y() - r * 0.35), QPointF(c.x() - r * 0.3, box.top()));
        painter.drawLine(QPointF(c.x() + r * 0.3, c.y() - r * 0.35), QPointF(c.x() + r * 0.3, box.top()));
        painter.drawLine(QPointF(c.x(), c.y() + r * 0.45), QPointF(c.x(), box.bottom()));
    } else if (name == QLatin1String("exclamationmark.triangle")) {
        QPainterPath triangle;
        triangle.moveTo(c.x(), box.top());
        triangle.lineTo(box.right(), box.bottom() - r * 0.1);
        triangle.lineTo(box.left(), box.bottom() - r * 0.1);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(c.x(), c.y() - r * 0.25), QPointF(c.x(), c.y() + r * 0.3));
        painter.drawPoint(QPointF(c.x(), c.y() + r * 0.62));
    } else if (ToolSymbol::has(name)) {
        ToolSymbol::paint(painter, name, rect, pointSize, color, weight);
    } else {
        BuildSymbol::paint(painter, name, symbolSquare(rect, BuildSymbol::side(pointSize)), color);
    }
    painter.restore();
}

} // namespace qh
