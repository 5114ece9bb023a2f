#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The mark of something working now: a 6-point dot in an 11-point frame, with a ring
// that grows from 0.55 to 1.15 of the frame while it fades out, every 1.3 s with an
// ease-out. Under Reduce Motion the ring stays at rest behind the dot: a still dot.
struct WorkingDot {
    static constexpr qreal size = 11;
    static constexpr qreal core = 6;
    static constexpr double period = 1.3;

    struct Ring {
        qreal scale = 0.55;
        double opacity = 1;
    };
    // The ring `seconds` after the dot came on screen.
    static Ring ring(double seconds, bool reduceMotion);
    // In the 11-point frame.
    static void paint(QPainter& painter, const QRectF& frame, const QColor& color, const Ring& ring);
};

} // namespace qh
