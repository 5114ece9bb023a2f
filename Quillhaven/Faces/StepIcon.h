#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/BuildStep.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// The icon of one step in a 14-point square: the symbol of its kind, in the problem
// colour when it failed, the card's accent for a finished edit, else muted. A running
// step shows a small spinner instead, which moves over the card's still image.
class StepIcon {
public:
    static constexpr qreal size = 14;
    static constexpr double turn = 1.0; // seconds for one turn of the spinner

    static QString symbol(BuildStep::Kind kind);
    static QColor color(const BuildStep& step, const DeckTheme& theme, const QColor& accent);
    // A running step leaves its square empty: the spinner is painted over it.
    static void paint(QPainter& painter, const QRectF& frame, const BuildStep& step, const DeckTheme& theme,
        const QColor& accent);
    // The spinner at `seconds`; still under Reduce Motion.
    static void paintSpinner(
        QPainter& painter, const QRectF& frame, const DeckTheme& theme, double seconds, bool reduceMotion);
};

} // namespace qh
