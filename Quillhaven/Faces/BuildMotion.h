#pragma once

#include "Faces/FaceLayout.h"

#include <QDateTime>
#include <QRectF>

class QPainter;

namespace qh {

// What moves on a working build card, painted over its still image: the streak along
// its top edge and the kicker's working dot while it runs, the spinners of its running
// steps, and the clock. One clock drives them all: seconds since the table's clock
// began, and the time the run's clock counts to. Under Reduce Motion nothing moves but
// the clock: no streak, a still dot, still spinners.
class BuildMotion {
public:
    struct Moment {
        double seconds = 0; // drives the streak, the dot and the spinners
        QDateTime now; // what the run's clock shows
        bool reduceMotion = false;
    };

    // Whether a face has anything that moves or ticks: a queued or running build.
    static bool working(const FaceLayout& layout);
    // Whether its marks move (a running build without Reduce Motion), so frames go on.
    static bool moving(const FaceLayout& layout, bool reduceMotion);
    // Paints with the card's top-left corner at the painter's origin; `edge`: whether
    // the streak shows (the full face only).
    static void paint(QPainter& painter, const FaceLayout& layout, const Moment& moment, bool edge = true);
};

} // namespace qh
