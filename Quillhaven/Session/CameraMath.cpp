/*
 * Converts between view and world points and derives cameras from them. It covers zooming about an
 * anchor, panning, stepping along the zoom ladder, fitting a rectangle into the clear band, and
 * the least move that brings a rectangle into view. Every function takes the camera and viewport
 * by value or const reference and returns a new value, with no state shared between calls. Fitting
 * and showing both return nothing for a view no wider than leastViewWidth.
 */
#include "Session/CameraMath.h"

#include <algorithm>

namespace qh::CameraMath {

namespace {

// For example, a view 1000 wide gives a band 904 wide.
double bandWidth(QSizeF viewport)
{
    return viewport.width() - 2 * bandSide;
}
// For example, a view 800 tall with bottom 56 gives a band 666 tall.
double bandHeight(QSizeF viewport, double bottom)
{
    return viewport.height() - bandTop - bottom;
}

// How far to move a span [low, high] of a band [start, start + length] so that it
// lies inside it; a span longer than the band is centred on it.
double shiftInto(double low, double high, double start, double length)
{
    // The result is added to the camera centre. A span [10, 50] in a band [20, 120] gives -10,
    // moving the camera left so the span moves right into the band. A span [0, 300] in that band
    // gives 150 - 70 = 80.
    if (high - low > length)
        return (low + high) / 2 - (start + length / 2);
    if (low < start)
        return low - start;
    if (high > start + length)
        return high - (start + length);
    return 0;
}

} // namespace

// The view's middle maps to the camera centre. For example, a view of 800 by 600 at scale 2
// centred on (100, 50) maps view point (600, 300) to world (200, 50).
QPointF worldPoint(const Camera& camera, QSizeF viewport, QPointF viewPoint)
{
    return { (viewPoint.x() - viewport.width() / 2) / camera.scale + camera.centerX,
        (viewPoint.y() - viewport.height() / 2) / camera.scale + camera.centerY };
}

QPointF screenPoint(const Camera& camera, QSizeF viewport, QPointF worldPoint)
{
    return { (worldPoint.x() - camera.centerX) * camera.scale + viewport.width() / 2,
        (worldPoint.y() - camera.centerY) * camera.scale + viewport.height() / 2 };
}

QRectF visibleWorldRect(const Camera& camera, QSizeF viewport)
{
    // The view's top-left corner in world points, with the view's size divided by the scale.
    return { worldPoint(camera, viewport, QPointF(0, 0)), viewport / camera.scale };
}

Camera zoomed(const Camera& camera, QSizeF viewport, double factor, QPointF anchor)
{
    // The world point under the anchor is taken before and after the clamped scale, and the centre
    // is shifted by their difference so the point stays under the anchor.
    const QPointF before = worldPoint(camera, viewport, anchor);
    Camera result = camera;
    result.scale = std::clamp(camera.scale * factor, lowestScale, highestScale);
    const QPointF after = worldPoint(result, viewport, anchor);
    result.centerX += before.x() - after.x();
    result.centerY += before.y() - after.y();
    return result;
}

Camera panned(const Camera& camera, QSizeF delta)
{
    Camera result = camera;
    // Dividing by the scale turns view points into world points, and subtracting moves the content
    // with the drag.
    result.centerX -= delta.width() / camera.scale;
    result.centerY -= delta.height() / camera.scale;
    return result;
}

double steppedScale(double scale, bool in)
{
    if (in) {
        // With the tolerance, 0.995 counts as on 1.0, so stepping in gives 1.25 and stepping out
        // from 1.0 gives 0.85. Past 2.0 in gives highestScale, and below 0.1 out gives
        // lowestScale.
        const auto next = std::find_if(
            ladder.begin(), ladder.end(), [&](double step) { return step > scale + ladderTolerance; });
        return next == ladder.end() ? highestScale : *next;
    }
    const auto previous = std::find_if(
        ladder.rbegin(), ladder.rend(), [&](double step) { return step < scale - ladderTolerance; });
    return previous == ladder.rend() ? lowestScale : *previous;
}

namespace {

// Insets of the view within which a fitted rectangle lies.
struct FitBand {
    double left = bandSide;
    double top = bandTop;
    double right = bandSide;
    double bottom = bandBottom;
};

Camera fittedInto(const QRectF& rect, QSizeF viewport, double maxScale, const FitBand& band)
{
    // The 1.0 floor keeps a rectangle of zero width or height from dividing by zero.
    double scale = std::min((viewport.width() - band.left - band.right) / std::max(1.0, rect.width()),
        (viewport.height() - band.top - band.bottom) / std::max(1.0, rect.height()));
    // The lower bound first: a cap below it wins.
    scale = std::min(std::max(scale, lowestScale), maxScale);
    // The clear band's middle lies this far right of and below the view's middle.
    const double shiftX = (band.left - band.right) / 2;
    const double shiftY = (band.top - band.bottom) / 2;
    // Offsetting by shift over scale puts the rectangle's centre at the band's middle. With the
    // default band, shiftY is (78 - 56) / 2 = 11, so the centre shows 11 view points below the
    // view's middle.
    return Camera { rect.center().x() - shiftX / scale, rect.center().y() - shiftY / scale, scale };
}

} // namespace

std::optional<Camera> fitting(const QRectF& rect, QSizeF viewport, double maxScale, double bottom, QSizeF key)
{
    // QRectF::isNull is true only when both width and height are zero.
    if (rect.isNull() || viewport.width() <= leastViewWidth)
        return std::nullopt;
    const FitBand band { bandSide, bandTop, bandSide, bottom };
    const Camera plain = fittedInto(rect, viewport, maxScale, band);
    if (key.isEmpty())
        return plain;
    // Where the plain fit puts the rectangle on screen, to test it against the key's corner area.
    const QRectF shown(screenPoint(plain, viewport, rect.topLeft()), rect.size() * plain.scale);
    if (!shown.intersects(QRectF(QPointF(), key)))
        return plain;
    // Below the key or beside it, whichever shows the rectangle larger.
    std::optional<Camera> best;
    // The first band pushes the top below the key, the second pushes the left edge right of it,
    // each leaving the key plus keyGap clear.
    for (const FitBand& clear :
        { FitBand { band.left, std::max(band.top, key.height() + keyGap), band.right, bottom },
            FitBand { std::max(band.left, key.width() + keyGap), band.top, band.right, bottom } }) {
        // A band with no room left, in a view too small for the key, is skipped.
        if (viewport.width() - clear.left - clear.right <= 0
            || viewport.height() - clear.top - clear.bottom <= 0)
            continue;
        const Camera camera = fittedInto(rect, viewport, maxScale, clear);
        // The larger scale wins; on a tie the band below the key is kept.
        if (!best || camera.scale > best->scale)
            best = camera;
    }
    // When both bands were skipped, the plain fit stands even though the key overlaps it.
    return best ? best : plain;
}

std::optional<Camera> showing(const QRectF& rect, const Camera& camera, QSizeF viewport, double bottom)
{
    if (viewport.width() <= leastViewWidth)
        return std::nullopt;
    const double width = bandWidth(viewport);
    const double height = bandHeight(viewport, bottom);
    const double fit = std::min(height / rect.height(), width / rect.width());
    // The scale changes only when the rectangle does not fit at the current one, and then to no
    // less than leastRevealScale. Otherwise the current scale is kept.
    const double scale = fit < camera.scale ? std::max(fit, leastRevealScale) : camera.scale;

    // The band's left and top edges in world points at the chosen scale, from which shiftInto
    // measures.
    const double left = camera.centerX - viewport.width() / 2 / scale + bandSide / scale;
    const double top = camera.centerY - viewport.height() / 2 / scale + bandTop / scale;
    const double dx = shiftInto(rect.left(), rect.right(), left, width / scale);
    const double dy = shiftInto(rect.top(), rect.bottom(), top, height / scale);
    return Camera { camera.centerX + dx, camera.centerY + dy, scale };
}

QRectF grown(const QRectF& rect, double margin)
{
    // A negative margin shrinks the rectangle instead.
    return rect.adjusted(-margin, -margin, margin, margin);
}

} // namespace qh::CameraMath
