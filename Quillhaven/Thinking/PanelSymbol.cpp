/*
 * Picks a stroked icon for each thinking-panel page and draws any icon, the close cross included,
 * in one colour inside the largest square centred in the given rectangle. Every point is given as
 * a fraction of that square's side, so each shape scales with it and keeps its proportions.
 */
#include "Thinking/PanelSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

PanelSymbol::Kind PanelSymbol::of(HarnessPanel panel)
{
    switch (panel) {
    case HarnessPanel::Context:
        return Kind::List;
    case HarnessPanel::Waypoints:
        return Kind::Flag;
    case HarnessPanel::Compare:
        return Kind::Split;
    case HarnessPanel::Goal:
        return Kind::Target;
    case HarnessPanel::Memory:
        return Kind::Tray;
    case HarnessPanel::Review:
        return Kind::Cycle;
    }
    // Reached only for a value outside the listed pages, which then gets the context page's list
    // icon.
    return Kind::List;
}

void PanelSymbol::paint(QPainter& painter, Kind kind, const QRectF& rect, const QColor& color)
{
    // Saving here and restoring at the end leaves the caller's pen, brush and render hints as they
    // were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A 40 by 20 rectangle gives s = 20 and a 20 by 20 square whose left edge is at centre x minus
    // 10.
    const qreal s = std::min(rect.width(), rect.height());
    const QRectF r(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    // at(0.5, 0.5) is the square's centre and at(1, 1) its bottom-right corner.
    const auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // The stroke is a ninth of the side less a little, but never under 1.2: the close button's
    // 11-pixel square gives 1.0, so 1.2 is used.
    painter.setPen(QPen(color, std::max(1.2, s / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::List:
        painter.drawRoundedRect(QRectF(at(0.08, 0.18), at(0.92, 0.82)), s * 0.1, s * 0.1);
        // Three bullet rows, each a dot at x 0.25 followed by a line from 0.38 to 0.76.
        for (const qreal y : { 0.38, 0.5, 0.62 }) {
            painter.drawPoint(at(0.25, y));
            painter.drawLine(at(0.38, y), at(0.76, y));
        }
        break;
    case Kind::Flag: {
        painter.drawLine(at(0.22, 0.1), at(0.22, 0.92));
        QPainterPath flag;
        flag.moveTo(at(0.22, 0.14));
        // The top and bottom edges are both curves, so the flag looks like it waves.
        flag.quadTo(at(0.5, 0.04), at(0.8, 0.16));
        flag.lineTo(at(0.8, 0.52));
        flag.quadTo(at(0.5, 0.42), at(0.22, 0.54));
        painter.drawPath(flag);
        break;
    }
    case Kind::Split:
        painter.drawRoundedRect(QRectF(at(0.08, 0.2), at(0.92, 0.8)), s * 0.1, s * 0.1);
        painter.drawLine(at(0.5, 0.2), at(0.5, 0.8));
        break;
    case Kind::Target:
        painter.drawEllipse(r.center(), s * 0.42, s * 0.42);
        painter.drawEllipse(r.center(), s * 0.24, s * 0.24);
        painter.drawPoint(r.center());
        break;
    case Kind::Tray: {
        QPainterPath tray;
        tray.moveTo(at(0.1, 0.55));
        tray.lineTo(at(0.1, 0.88));
        tray.lineTo(at(0.9, 0.88));
        tray.lineTo(at(0.9, 0.55));
        tray.moveTo(at(0.1, 0.62));
        tray.lineTo(at(0.34, 0.62));
        tray.lineTo(at(0.4, 0.72));
        tray.lineTo(at(0.6, 0.72));
        tray.lineTo(at(0.66, 0.62));
        tray.lineTo(at(0.9, 0.62));
        painter.drawPath(tray);
        // A shaft with a two-stroke arrowhead pointing down into the tray.
        painter.drawLine(at(0.5, 0.08), at(0.5, 0.5));
        painter.drawLine(at(0.34, 0.36), at(0.5, 0.52));
        painter.drawLine(at(0.66, 0.36), at(0.5, 0.52));
        break;
    }
    case Kind::Cycle: {
        const QRectF ring(at(0.14, 0.14), at(0.86, 0.86));
        // Qt takes arc angles in sixteenths of a degree. These two arcs run from 30° to 170° and
        // from 210° to 350°, which leaves gaps on the left and right for the arrowheads drawn
        // below.
        painter.drawArc(ring, 30 * 16, 140 * 16);
        painter.drawArc(ring, 210 * 16, 140 * 16);
        painter.drawLine(at(0.12, 0.3), at(0.16, 0.46));
        painter.drawLine(at(0.16, 0.46), at(0.3, 0.4));
        painter.drawLine(at(0.88, 0.7), at(0.84, 0.54));
        painter.drawLine(at(0.84, 0.54), at(0.7, 0.6));
        break;
    }
    case Kind::Close:
        painter.drawLine(at(0.2, 0.2), at(0.8, 0.8));
        painter.drawLine(at(0.8, 0.2), at(0.2, 0.8));
        break;
    }
    painter.restore();
}

} // namespace qh
