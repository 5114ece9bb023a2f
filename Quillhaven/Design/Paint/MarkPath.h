#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <initializer_list>

// Small tools the marks build their paths and strokes with. Marks state their points as
// fractions of the rectangle they are given and their angles in degrees from +x toward +y
// (clockwise on screen), as their drawings are designed.
namespace qh::MarkPath {

// The point at fractions (a, b) of r's width and height from its top-left corner.
inline QPointF at(const QRectF& r, double a, double b)
{
    return { r.x() + a * r.width(), r.y() + b * r.height() };
}

// Appends an open line through the points at the given fractions of r, starting a new
// subpath at the first; polygon closes it back to the first point.
void polyline(QPainterPath& path, const QRectF& r, std::initializer_list<QPointF> fractions);
void polygon(QPainterPath& path, const QRectF& r, std::initializer_list<QPointF> fractions);

// A four-pointed spark with concave sides, its points `reach` in from the middles of r's
// edges (the idea suit and the spark emblem).
QPainterPath spark(const QRectF& r, double reach);

// A pen nib pointing down with its slit up to `slitTop`, its shoulders at `top` (the
// person's suit and the nib emblem).
QPainterPath nib(const QRectF& r, double top, double slitTop);

// The point at `degrees` on the circle around centre (angles from +x toward +y).
QPointF onCircle(QPointF centre, double radius, double degrees);

// Appends the circular arc around centre from startDegrees to endDegrees, passing through
// the angles between them. A path with a current point is first joined to the arc's start
// by a straight line; an empty path starts its first subpath at the arc's start.
// QPainterPath::arcTo counts its angles the other way, so both are negated here.
void arc(QPainterPath& path, QPointF centre, double radius, double startDegrees, double endDegrees);

// A pen of the given colour and width with the cap and join a mark asks for; mitred joins
// stop at ten line widths, as the marks are drawn.
QPen pen(const QColor& color, double width, Qt::PenCapStyle cap = Qt::FlatCap,
    Qt::PenJoinStyle join = Qt::MiterJoin);

// The colour with its alpha multiplied by opacity.
QColor faded(QColor color, double opacity);

// The square of side min(width, height) centred in r.
QRectF centredSquare(const QRectF& r);

// The size × size square centred in r.
QRectF centredSquare(const QRectF& r, double size);

} // namespace qh::MarkPath
