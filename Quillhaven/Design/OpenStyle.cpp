/*
 * Converts open styles to and from their stored words and derives their display labels from those
 * words.
 */
#include "Design/OpenStyle.h"

#include "Design/WordLabel.h"

namespace qh {

QString openStyleWord(OpenStyle value)
{
    return enumWord<OpenStyle>(openStyleWords, value);
}

std::optional<OpenStyle> openStyleFromWord(QStringView word)
{
    return enumFromWord<OpenStyle>(openStyleWords, word);
}

QString openStyleLabel(OpenStyle value)
{
    return wordLabel(openStyleWord(value));
}

} // namespace qh
