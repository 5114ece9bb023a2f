#pragma once

#include <QPointF>

#include <optional>

namespace qh {

// How a card that just arrived makes its entrance; kept by card id while it plays.
struct CardEntrance {
    QPointF from; // where the entrance starts, in world points
    double delay = 0; // seconds before it starts
    bool bridge = false;
    bool streamed = false; // already shown while its reply streamed
    std::optional<int> hand; // place in a hand that arrives together
    int handCount = 0;

    bool operator==(const CardEntrance&) const = default;
};

} // namespace qh
