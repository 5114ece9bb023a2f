#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace qh {

// The layers the paper surfaces are built from, each in a surface's own shape: a rim
// drawn wholly inside the outline, a shadow cast inward onto the fill, and the vertical
// gradients of sheens, glosses and rims.
class PaperLayers {
public:
    // A stroke of the outline of a continuous-corner rectangle, inset by half its width
    // so that its outer edge is the rectangle's edge.
    static void rim(
        QPainter& painter, const QRectF& rect, qreal radius, qreal lineWidth, const QBrush& brush);

    // A shadow cast inward from the shape's edge onto its own fill: the blurred
    // surroundings of the shape, moved by `offset` and clipped to the shape.
    static void innerShadow(
        QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset);

    // A vertical gradient through rect from `top` at its top edge to `bottom` at
    // `stop` of its height (and on, unchanged, below).
    static QBrush topDown(const QRectF& rect, const QColor& top, const QColor& bottom, qreal stop = 1);

    // A colour at a share of its own opacity.
    static QColor faded(QColor color, qreal opacity);
};

} // namespace qh
