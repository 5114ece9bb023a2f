#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The small dot of work in progress: a 5-point circle that breathes between 0.3 and full
// opacity, easing in and out over 0.6 s each way; steady at full opacity under Reduce
// Motion.
struct PendingDot {
    static constexpr double size = 5;
    static constexpr double period = 1.2; // seconds for one breath in and out

    // Its opacity `seconds` after it came on screen.
    static double opacity(double seconds, bool reduceMotion);
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color, double opacity);
};

} // namespace qh
