/*
 * Converts open styles to and from their stored words through the shared enum codec, and derives
 * picker labels from those words.
 */
#include "Design/Theme/OpenStyle.h"

#include "Design/Theme/WordLabel.h"

namespace qh {

QString openStyleWord(OpenStyle value)
{
    return enumCodec<OpenStyle>.encode(value);
}

std::optional<OpenStyle> openStyleFromWord(QStringView word)
{
    return enumCodec<OpenStyle>.exact(word);
}

QString openStyleLabel(OpenStyle value)
{
    return wordLabel(openStyleWord(value));
}

} // namespace qh
