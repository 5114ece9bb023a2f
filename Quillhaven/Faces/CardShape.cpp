/*
 * Builds the painter paths for a card's outline, the dog-ear flap and a constraint card's corner
 * brackets, each from a frame rectangle. CardShape::path runs clockwise from the top edge, either
 * cutting the top-right corner diagonally or rounding it, then rounds the other three corners with
 * quarter arcs. FoldFlap and Brackets build their paths on their own and share nothing with the
 * outline.
 */
#include "Faces/CardShape.h"

#include <algorithm>

namespace qh {

namespace {

// A quarter circle of radius r from the current point around the corner toward `to`.
void corner(QPainterPath& path, QPointF centre, double r, double startDegrees)
{
    // Qt counts angles counterclockwise, so a sweep of -90 turns clockwise on screen; from 90 at
    // the top-right centre it runs from the top edge to the right edge.
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), startDegrees, -90);
}

} // namespace

QPainterPath CardShape::path(const QRectF& rect) const
{
    const double w = rect.width();
    const double h = rect.height();
    // The radius is clamped to half of each side and to zero: a radius of 16 on a frame 20 high
    // gives 10.
    const double r = std::max(0.0, std::min(h / 2, std::min(w / 2, radius)));
    // A fold of 120 on a frame 300 wide is cut down to 100.
    const double f = std::max(0.0, std::min(w / 3, fold));
    const double minX = rect.left();
    const double maxX = rect.right();
    const double minY = rect.top();
    const double maxY = rect.bottom();
    QPainterPath path;
    path.moveTo(minX + r, minY);
    // The same 0.5 threshold as FoldFlap, so a flap is drawn only where the outline has been cut.
    if (f > 0.5) {
        path.lineTo(maxX - f, minY);
        path.lineTo(maxX, minY + f);
    } else {
        path.lineTo(maxX - r, minY);
        corner(path, QPointF(maxX - r, minY + r), r, 90);
    }
    path.lineTo(maxX, maxY - r);
    corner(path, QPointF(maxX - r, maxY - r), r, 0);
    path.lineTo(minX + r, maxY);
    corner(path, QPointF(minX + r, maxY - r), r, 270);
    path.lineTo(minX, minY + r);
    corner(path, QPointF(minX + r, minY + r), r, 180);
    path.closeSubpath();
    return path;
}

QPainterPath FoldFlap::path(const QRectF& rect) const
{
    QPainterPath path;
    const double f = fold;
    if (f <= 0.5)
        return path;
    const double maxX = rect.right();
    const double minY = rect.top();
    // The triangle runs down the cut's left side, curves round its 2-point corner, goes right to
    // the frame's edge and closes back up the diagonal; fold is used as given.
    path.moveTo(maxX - f, minY);
    path.lineTo(maxX - f, minY + f - 2);
    path.quadTo(QPointF(maxX - f, minY + f), QPointF(maxX - f + 2, minY + f));
    path.lineTo(maxX, minY + f);
    path.closeSubpath();
    return path;
}

QPainterPath Brackets::path(const QRectF& r)
{
    QPainterPath path;
    // Three separate L-shapes, each begun with moveTo so no line joins them: top-left,
    // bottom-left, bottom-right. The path is open and meant to be stroked.
    path.moveTo(r.left(), r.top() + 9);
    path.lineTo(r.left(), r.top());
    path.lineTo(r.left() + 9, r.top());
    path.moveTo(r.left(), r.bottom() - 9);
    path.lineTo(r.left(), r.bottom());
    path.lineTo(r.left() + 9, r.bottom());
    path.moveTo(r.right(), r.bottom() - 9);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.right() - 9, r.bottom());
    return path;
}

} // namespace qh
