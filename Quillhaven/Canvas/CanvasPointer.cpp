/*
 * Pure rules that turn pointer input into camera moves: a bounds test for scrolling, the
 * zoom-or-pan choice for a wheel event with its factor or delta, and the smart-zoom factor.
 */
#include "Canvas/CanvasPointer.h"

#include <cmath>

namespace qh::CanvasPointer {

bool takesScroll(QPointF point, QSizeF bounds)
{
    return point.x() >= 0 && point.x() <= bounds.width() && point.y() >= topBand
        && point.y() <= bounds.height();
}

WheelMove wheel(const Wheel& event)
{
    WheelMove move;
    const bool precise = !event.pixelDelta.isNull() || event.touchpad;
    const bool zoomKey = event.modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    // A precise device's vertical delta in points; a touchpad without pixel deltas
    // reports angles, a third of which reads as points.
    const QPointF points
        = !event.pixelDelta.isNull() ? QPointF(event.pixelDelta) : QPointF(event.angleDelta) / 3.0;
    if (zoomKey || !precise) {
        // One notch of 120 eighths gives d = 8 and a factor of e^0.064 ≈ 1.066; a precise delta of
        // 50 points gives e^0.4 ≈ 1.49, and negative deltas zoom out.
        const double d = precise ? points.y() : 8.0 * event.angleDelta.y() / 120.0;
        move.kind = WheelMove::Kind::Zoom;
        move.factor = std::exp(0.008 * d);
    } else {
        move.kind = WheelMove::Kind::Pan;
        move.delta = QSizeF(points.x(), points.y());
    }
    move.settle = event.phase == Qt::ScrollEnd || event.phase == Qt::ScrollMomentum
        || event.phase == Qt::NoScrollPhase;
    return move;
}

double smartZoomFactor(double scale)
{
    // At scale 0.5 the factor is 2, which lands on 1.0.
    return scale < 0.95 ? 1 / scale : 0.5;
}

} // namespace qh::CanvasPointer
