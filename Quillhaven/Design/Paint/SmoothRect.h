#pragma once

#include <QPainterPath>
#include <QRectF>

namespace qh {

// A rounded rectangle with continuous corners: the straight edge eases into the curve
// instead of meeting a circular arc at a kink. The radius is clamped to half the short
// side; a corner that has no room for its easing gives it up first, so at the clamp the
// shape is a pill.
class SmoothRect {
public:
    static QPainterPath path(const QRectF& rect, qreal radius);

    // The same outline drawn wholly inside the rectangle by a rim of the given width:
    // the path of the rectangle inset by half the width, its radius reduced to match.
    static QPainterPath rimPath(const QRectF& rect, qreal radius, qreal lineWidth);

    // The radius the path actually uses for a rectangle.
    static qreal clampedRadius(const QRectF& rect, qreal radius);
};

} // namespace qh
