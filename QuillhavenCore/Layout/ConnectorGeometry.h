#pragma once

#include "Layout/CubicCurve.h"

#include <QRectF>

#include <optional>
#include <utility>

// How a connector joins two cards: it leaves the first card from the side facing the
// second and enters the second from the side facing the first, as one cubic curve.
namespace qh::ConnectorGeometry {

enum class Side { Left, Right, Top, Bottom };

// The side of `from` the connector leaves and the side of `to` it enters.
std::pair<Side, Side> sides(const QRectF& from, const QRectF& to);

// Where a connector meets r on a side. On the left and right sides the point follows
// pinnedY (or the middle) but keeps 14 points from the corners; top and bottom anchors
// sit at the middle of the edge.
QPointF anchor(const QRectF& r, Side side, std::optional<double> pinnedY);

CubicCurve curve(const QRectF& from, const QRectF& to, std::optional<double> fromY, std::optional<double> toY,
    double tension);

} // namespace qh::ConnectorGeometry
