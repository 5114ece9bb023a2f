/*
 * Traces the glyph inside `r` as open strokes for the caller to stroke, never fill.
 */
#include "Faces/ArrowGlyph.h"

namespace qh {

QPainterPath ArrowGlyph::path(const QRectF& r) const
{
    QPainterPath path;
    if (kind == Kind::Chevron) {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.left(), r.bottom());
        return path;
    }
    // Return: a diagonal from bottom-left to top-right, with arms along the top from 35% of the
    // width and down the right side to 65% of the height.
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.right(), r.top());
    path.moveTo(r.left() + 0.35 * r.width(), r.top());
    path.lineTo(r.right(), r.top());
    path.moveTo(r.right(), r.top());
    path.lineTo(r.right(), r.top() + 0.65 * r.height());
    return path;
}

} // namespace qh
