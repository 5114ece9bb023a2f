#pragma once

#include <QRectF>

#include <optional>
#include <utility>

class QPainter;

namespace qh {

// The bright streak that sweeps along the top edge of a build card whose run works: a
// band 120 points long and 5 high that crosses the card from the leading edge to the
// trailing one every 1.8 s at a constant speed, clipped to the card's rounded corners.
// Under Reduce Motion it stays out of sight.
struct WorkingEdge {
    static constexpr qreal length = 120;
    static constexpr qreal thickness = 5;
    static constexpr double period = 1.8;

    // How far the sweep has come `seconds` after the card came on screen, from 0 to 1;
    // none under Reduce Motion.
    static std::optional<double> phase(double seconds, bool reduceMotion);
    // Where the streak lies along a card `width` wide at a phase: from its leading to its
    // trailing end.
    static std::pair<qreal, qreal> span(qreal width, double phase);
    static void paint(QPainter& painter, const QRectF& card, qreal radius, double phase);
};

} // namespace qh
