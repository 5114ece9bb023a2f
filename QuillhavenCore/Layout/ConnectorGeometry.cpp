/*
 * Builds the cubic curve of a connector between two card rectangles. sides() picks the facing pair
 * of sides, anchor() fixes the two end points on them, and curve() pushes each control point
 * straight out from its side by one handle length. The handle grows with the distance between the
 * anchors. When the cards are apart along the leaving axis, the handle is capped at half that gap,
 * so the two control points never pass each other.
 */
#include "Layout/ConnectorGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace qh::ConnectorGeometry {

namespace {

constexpr double cornerKeep = 14;
// Lower bound on the handle length, so a short connector still leaves its side outward; the
// half-gap cap in curve() applies after it and may go below it.
constexpr double shortestHandle = 24;

QPointF outward(Side side)
{
    switch (side) {
    case Side::Left:
        return { -1, 0 };
    case Side::Right:
        return { 1, 0 };
    case Side::Top:
        return { 0, -1 };
    case Side::Bottom:
        return { 0, 1 };
    }
    return {};
}

bool isHorizontal(Side side)
{
    return side == Side::Left || side == Side::Right;
}

bool separatedAlong(Side side, const QRectF& from, const QRectF& to)
{
    if (isHorizontal(side))
        return to.left() >= from.right() || from.left() >= to.right();
    return to.top() >= from.bottom() || from.top() >= to.bottom();
}

} // namespace

std::pair<Side, Side> sides(const QRectF& from, const QRectF& to)
{
    // h and v are the gaps between the rectangles along x and along y, negative where they overlap
    // on that axis. Left and right sides win unless v exceeds 1.25 times h: h = 80 and v = 100
    // gives 80 >= 80, so the connector runs sideways.
    const double h = std::max(to.left() - from.right(), from.left() - to.right());
    const double v = std::max(to.top() - from.bottom(), from.top() - to.bottom());
    if (h >= 0.8 * v)
        return to.center().x() >= from.center().x() ? std::pair { Side::Right, Side::Left }
                                                    : std::pair { Side::Left, Side::Right };
    return to.center().y() >= from.center().y() ? std::pair { Side::Bottom, Side::Top }
                                                : std::pair { Side::Top, Side::Bottom };
}

QPointF anchor(const QRectF& r, Side side, std::optional<double> pinnedY)
{
    const double y
        = std::min(r.bottom() - cornerKeep, std::max(pinnedY.value_or(r.center().y()), r.top() + cornerKeep));
    switch (side) {
    case Side::Left:
        return { r.left(), y };
    case Side::Right:
        return { r.right(), y };
    case Side::Top:
        return { r.center().x(), r.top() };
    case Side::Bottom:
        return { r.center().x(), r.bottom() };
    }
    return {};
}

CubicCurve curve(const QRectF& from, const QRectF& to, std::optional<double> fromY, std::optional<double> toY,
    double tension)
{
    const auto [fromSide, toSide] = sides(from, to);
    const QPointF p0 = anchor(from, fromSide, fromY);
    const QPointF p3 = anchor(to, toSide, toY);
    double handle = std::max(tension * QLineF(p0, p3).length(), shortestHandle);
    // Only when the rectangles do not overlap along the leaving axis. For example, anchors 40
    // apart in x give handles of at most 20, even below shortestHandle.
    if (separatedAlong(fromSide, from, to)) {
        const double along = isHorizontal(fromSide) ? p3.x() - p0.x() : p3.y() - p0.y();
        handle = std::min(handle, std::abs(along) / 2);
    }
    return { p0, p0 + handle * outward(fromSide), p3 + handle * outward(toSide), p3 };
}

} // namespace qh::ConnectorGeometry
