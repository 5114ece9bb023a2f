/*
 * Converts deal styles to and from their stored words and labels, and picks the style actually
 * shown when motion should be reduced.
 */
#include "Design/DealStyle.h"

#include "Design/WordLabel.h"

namespace qh {

QString dealStyleWord(DealStyle value)
{
    return enumWord<DealStyle>(dealStyleWords, value);
}

std::optional<DealStyle> dealStyleFromWord(QStringView word)
{
    return enumFromWord<DealStyle>(dealStyleWords, word);
}

QString dealStyleLabel(DealStyle value)
{
    return wordLabel(dealStyleWord(value));
}

DealStyle shownDealStyle(DealStyle stored, bool reduceMotion)
{
    // With reduced motion, every stored style except Instant is shown as Gentle; Instant stays as
    // it is, and without reduced motion the stored style is kept.
    if (reduceMotion && stored != DealStyle::Instant)
        return DealStyle::Gentle;
    return stored;
}

} // namespace qh
