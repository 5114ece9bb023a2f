/*
 * Returns the card's current theme heights and height unchanged, leaving the third field empty.
 */
#include "Session/StandInMeasurer.h"

#include "Model/Card.h"

namespace qh {

CardHeights StandInMeasurer::measure(const Card& card, bool)
{
    return { card.themeHeights, card.height, std::nullopt };
}

} // namespace qh
