/*
 * Derives the working dot's ring from elapsed seconds and paints the ring before the dot, so the
 * dot stays on top.
 */
#include "Faces/WorkingDot.h"

#include "Design/Motion/MotionLoop.h"

#include <QPainter>

namespace qh {

WorkingDot::Ring WorkingDot::ring(double seconds, bool reduceMotion)
{
    // The default Ring, scale 0.55 at full opacity, is the still ring.
    if (reduceMotion)
        return {};
    const double t = MotionLoop::phase(seconds, period);
    // At t = 0.5, eased is 0.75, giving scale 1.0 and opacity 0.25. As t nears 1, scale nears 1.15
    // and opacity nears 0.
    const double eased = 1 - (1 - t) * (1 - t); // ease-out
    return { 0.55 + (1.15 - 0.55) * eased, 1 - eased };
}

void WorkingDot::paint(QPainter& painter, const QRectF& frame, const QColor& color, const Ring& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = frame.center();
    if (ring.opacity > 0) {
        QColor faint = color;
        faint.setAlphaF(0.28 * ring.opacity);
        painter.setBrush(faint);
        // The ring's radius is half the 11-point frame times scale. The dot's own radius is 3.
        const qreal radius = size / 2 * ring.scale;
        painter.drawEllipse(centre, radius, radius);
    }
    painter.setBrush(color);
    painter.drawEllipse(centre, core / 2, core / 2);
    painter.restore();
}

} // namespace qh
