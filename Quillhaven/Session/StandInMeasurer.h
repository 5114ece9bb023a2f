#pragma once

#include "Session/HeightMeasurer.h"

namespace qh {

// Stands in for the card faces' measurer until there is one: it keeps the heights a
// card already has and names no version of the measuring rules, so the first real
// measurement replaces them.
class StandInMeasurer final : public HeightMeasurer {
public:
    CardHeights measure(const Card& card, bool rootRow) override;
};

} // namespace qh
