#pragma once

#include "Faces/FaceLayout.h"

#include <QDateTime>
#include <QHash>
#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// What moves on a working build card, painted over its still image: the streak along
// its top edge and the kicker's working dot while it runs, the spinners of its running
// steps, and the clock. One clock drives them all: seconds since the table's clock
// began, and the time the run's clock counts to. A step row that has just come fades in
// while it rises 6 points into place, and a new headline while it rises 3, painted over
// the still image for their first moments; a row that leaves only fades out where it
// stood, and a replaced headline fades out while it sinks 3.
// Under Reduce Motion nothing moves but the clock: no streak, a still dot, still
// spinners, rows in place at once.
class BuildMotion {
public:
    // A step row or a headline that has left the live block, fading out where it stood.
    struct Leaving {
        std::optional<StepLine::Layout> row; // none: the headline
        FaceText headline;
        QPointF headlineAt;
        double left = 0; // on the same clock as `Moment::seconds`
    };
    // What a working card's live block showed last, and what is on its way out of it.
    struct Trail {
        std::optional<LiveSteps::Layout> shown;
        QList<Leaving> leaving;
    };

    struct Moment {
        double seconds = 0; // drives the streak, the dot and the spinners
        QDateTime now; // what the run's clock shows
        bool reduceMotion = false;
        // When each live step row came, on the same clock as `seconds`, by the step's id; a
        // row not named here came long ago.
        QHash<QString, double> rowsCame {};
        QList<Leaving> leaving {};
    };

    static constexpr double rowFadeSeconds = 0.3;
    static constexpr qreal rowRise = 6;
    static constexpr qreal headlineRise = 3;
    // The headline's place in the record of arrivals: a new text is a new headline.
    static QString headlineKey(const QString& text);

    // How far a row that came `ago` seconds since has come in: 0 just come, 1 in place.
    static double rowArrival(double ago, bool reduceMotion);
    // The arrivals of a face's rows after `before`: rows new to it come at `seconds`;
    // all rows of a face seen for the first time (`first`) came long ago.
    static QHash<QString, double> arrivals(
        const FaceLayout& layout, const QHash<QString, double>& before, double seconds, bool first);
    // The trail once the face shows `layout` at `seconds`: the rows and the headline it
    // showed before and shows no more leave now, and those faded out are dropped. A face
    // seen for the first time has nothing leaving.
    static Trail departures(const FaceLayout& layout, const Trail& before, double seconds);
    // Whether a row or a headline of the face is still on its way in or out.
    static bool rowsArriving(const FaceLayout& layout, const Moment& moment);

    // Whether a face has anything that moves or ticks: a queued or running build.
    static bool working(const FaceLayout& layout);
    // Whether its marks move (a running build without Reduce Motion), so frames go on.
    static bool moving(const FaceLayout& layout, bool reduceMotion);
    // Paints with the card's top-left corner at the painter's origin; `edge`: whether
    // the streak shows (the full face only).
    static void paint(QPainter& painter, const FaceLayout& layout, const Moment& moment, bool edge = true);
};

} // namespace qh
