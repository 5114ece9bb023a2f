#pragma once

namespace qh {

// Card sizes in canvas points.
struct CardGeometry {
    static constexpr double width = 300; // ordinary cards
    static constexpr double defaultHeight = 220; // before the first measurement
    static constexpr double rootWidth = 380; // the starting thought
    static constexpr double expandedWidth = 420;
};

} // namespace qh
