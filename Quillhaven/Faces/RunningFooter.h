#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Faces/CardChip.h"
#include "Faces/FaceText.h"
#include "Faces/PlanBar.h"

#include <QDateTime>
#include <QList>
#include <QRectF>

#include <optional>

class QPainter;

namespace qh {

// The bottom of a queued or running build card: the plan bar, then one row: the clock
// and the number of working steps while it runs, "In line" or "Show it" (and "Own copy")
// while it waits, and the stop chip at the trailing end. The clock's place is kept in
// the row; its text ticks over the card's still image, once a second.
class RunningFooter {
public:
    struct Layout {
        QRectF rect;
        PlanBar::Layout plan;
        std::optional<QRectF> clock; // while the run runs
        QDateTime since; // what the clock counts from
        std::optional<FaceText> state; // the step count, or "In line"
        QPointF stateAt;
        QList<CardChip::Layout> chips; // "Show it", "Own copy", then the stop chip
    };

    static QFont clockFont();
    static QFont stateFont();
    // "starting", "1 step", "37 steps".
    static QString stepText(int steps);
    // The clock's text at `now`: "0:07", "12:34", "1:02:03"; a start ahead of now is 0:00.
    static QString clockText(const QDateTime& since, const QDateTime& now);

    static Layout layout(const BuildFace& build, const DeckTheme& theme, qreal width, QPointF at);
    static void paint(QPainter& painter, const Layout& footer, const DeckTheme& theme, const QColor& accent);
    // The clock alone, painted over the card's image each second.
    static void paintClock(
        QPainter& painter, const Layout& footer, const DeckTheme& theme, const QDateTime& now);
};

} // namespace qh
