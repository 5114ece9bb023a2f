/*
 * Converts deal styles to and from their stored words through the shared enum codec and makes
 * picker labels from those words. shownDealStyle swaps in Gentle under Reduce Motion.
 */
#include "Design/Theme/DealStyle.h"

#include "Design/Theme/WordLabel.h"

namespace qh {

QString dealStyleWord(DealStyle value)
{
    return enumCodec<DealStyle>.encode(value);
}

std::optional<DealStyle> dealStyleFromWord(QStringView word)
{
    return enumCodec<DealStyle>.exact(word);
}

QString dealStyleLabel(DealStyle value)
{
    return wordLabel(dealStyleWord(value));
}

DealStyle shownDealStyle(DealStyle stored, bool reduceMotion)
{
    // Instant stays instant even under Reduce Motion. Gentle maps to itself either way.
    if (reduceMotion && stored != DealStyle::Instant)
        return DealStyle::Gentle;
    return stored;
}

} // namespace qh
