#include "Session/CameraMath.h"

#include <algorithm>

namespace qh::CameraMath {

namespace {

double bandWidth(QSizeF viewport)
{
    return viewport.width() - 2 * bandSide;
}
double bandHeight(QSizeF viewport, double bottom)
{
    return viewport.height() - bandTop - bottom;
}

// How far to move a span [low, high] of a band [start, start + length] so that it
// lies inside it; a span longer than the band is centred on it.
double shiftInto(double low, double high, double start, double length)
{
    if (high - low > length)
        return (low + high) / 2 - (start + length / 2);
    if (low < start)
        return low - start;
    if (high > start + length)
        return high - (start + length);
    return 0;
}

} // namespace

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
    return { worldPoint(camera, viewport, QPointF(0, 0)), viewport / camera.scale };
}

Camera zoomed(const Camera& camera, QSizeF viewport, double factor, QPointF anchor)
{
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
    result.centerX -= delta.width() / camera.scale;
    result.centerY -= delta.height() / camera.scale;
    return result;
}

double steppedScale(double scale, bool in)
{
    if (in) {
        const auto next = std::find_if(
            ladder.begin(), ladder.end(), [&](double step) { return step > scale + ladderTolerance; });
        return next == ladder.end() ? highestScale : *next;
    }
    const auto previous = std::find_if(
        ladder.rbegin(), ladder.rend(), [&](double step) { return step < scale - ladderTolerance; });
    return previous == ladder.rend() ? lowestScale : *previous;
}

std::optional<Camera> fitting(const QRectF& rect, QSizeF viewport, double maxScale, double bottom)
{
    if (rect.isNull() || viewport.width() <= leastViewWidth)
        return std::nullopt;
    double scale = std::min(bandWidth(viewport) / std::max(1.0, rect.width()),
        bandHeight(viewport, bottom) / std::max(1.0, rect.height()));
    // The lower bound first: a cap below it wins.
    scale = std::min(std::max(scale, lowestScale), maxScale);
    // The clear band's middle lies (bandTop - bottom) / 2 below the view's middle.
    const double shift = (bandTop - bottom) / 2;
    return Camera { rect.center().x(), rect.center().y() - shift / scale, scale };
}

std::optional<Camera> showing(const QRectF& rect, const Camera& camera, QSizeF viewport, double bottom)
{
    if (viewport.width() <= leastViewWidth)
        return std::nullopt;
    const double width = bandWidth(viewport);
    const double height = bandHeight(viewport, bottom);
    const double fit = std::min(height / rect.height(), width / rect.width());
    const double scale = fit < camera.scale ? std::max(fit, leastRevealScale) : camera.scale;

    const double left = camera.centerX - viewport.width() / 2 / scale + bandSide / scale;
    const double top = camera.centerY - viewport.height() / 2 / scale + bandTop / scale;
    const double dx = shiftInto(rect.left(), rect.right(), left, width / scale);
    const double dy = shiftInto(rect.top(), rect.bottom(), top, height / scale);
    return Camera { camera.centerX + dx, camera.centerY + dy, scale };
}

QRectF grown(const QRectF& rect, double margin)
{
    return rect.adjusted(-margin, -margin, margin, margin);
}

} // namespace qh::CameraMath
