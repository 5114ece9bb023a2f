#pragma once

#include "Model/Camera.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

namespace qh {

// The arithmetic of the canvas camera: converting between view points and world
// points, zooming, and the camera that fits a rectangle or brings it into view. The
// camera shows the world point (centerX, centerY) at the middle of the view at `scale`
// view points per world point; y grows downward in both.
namespace CameraMath {

inline constexpr double lowestScale = 0.06;
inline constexpr double highestScale = 2.5;
inline constexpr std::array<double, 10> ladder { 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 1.0, 1.25, 1.5, 2.0 };
// A scale this close to a step of the ladder counts as on it.
inline constexpr double ladderTolerance = 0.01;

// The band of the view kept clear of the chrome around the canvas.
inline constexpr double bandSide = 48;
inline constexpr double bandTop = 78;
inline constexpr double bandBottom = 56;
// Between the canvas key and a rectangle fitted clear of it.
inline constexpr double keyGap = 12;
// A view this narrow or narrower is not laid out yet: nothing is fitted to it.
inline constexpr double leastViewWidth = 100;
// Bringing a rectangle into view zooms out no further than this.
inline constexpr double leastRevealScale = 0.5;
inline constexpr double deckMargin = 40; // around the deck when it is fitted
inline constexpr double cardMargin = 30; // around a card brought into view
// Revealing a card below this scale centres it at actual size instead.
inline constexpr double centringScale = 0.6;

QPointF worldPoint(const Camera& camera, QSizeF viewport, QPointF viewPoint);
QPointF screenPoint(const Camera& camera, QSizeF viewport, QPointF worldPoint);
QRectF visibleWorldRect(const Camera& camera, QSizeF viewport);

// Scaled by factor within the scale limits, the world point under anchor staying put.
Camera zoomed(const Camera& camera, QSizeF viewport, double factor, QPointF anchor);
// Moved with the content by a delta in view points.
Camera panned(const Camera& camera, QSizeF delta);
// The next step of the ladder in or out from scale, then the scale limits.
double steppedScale(double scale, bool in);

// The camera that shows rect whole in the clear band, no closer than maxScale;
// nothing for a null rectangle or a view not laid out yet. `bottom` is how far the
// band stays above the view's bottom edge: more than bandBottom where the chrome
// there reaches higher. `key` is how far the canvas key reaches from the view's top-left
// corner (none: no key): a rectangle the plain band would put under it is fitted below
// the key or beside it instead, whichever shows it larger, so that no card's title lies
// under the key.
std::optional<Camera> fitting(
    const QRectF& rect, QSizeF viewport, double maxScale, double bottom = bandBottom, QSizeF key = {});
// The camera moved as little as needed to show rect in the clear band, zooming out
// (to no less than leastRevealScale) when it does not fit; nothing for a view not
// laid out yet.
std::optional<Camera> showing(
    const QRectF& rect, const Camera& camera, QSizeF viewport, double bottom = bandBottom);

// rect grown by margin on every side.
QRectF grown(const QRectF& rect, double margin);

} // namespace CameraMath

} // namespace qh
