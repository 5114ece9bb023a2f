#include "Faces/PendingDot.h"

#include "Design/Motion/MotionLoop.h"
#include "Design/Paint/MarkPath.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace qh {

double PendingDot::opacity(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return 1;
    // Up from 0.3 to 1 in the first half, back down in the second, eased in and out.
    const double phase = 2 * MotionLoop::phase(seconds, period);
    const double leg = phase <= 1 ? phase : 2 - phase;
    const double eased = 0.5 - 0.5 * std::cos(leg * std::numbers::pi);
    return 0.3 + 0.7 * eased;
}

void PendingDot::paint(QPainter& painter, const QRectF& rect, const QColor& color, double opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MarkPath::faded(color, opacity));
    painter.drawEllipse(rect);
    painter.restore();
}

} // namespace qh
