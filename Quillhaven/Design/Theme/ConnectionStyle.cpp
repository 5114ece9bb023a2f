/*
 * Converts connection styles to and from their stored words through the shared enum codec, and
 * makes picker labels from those words.
 */
#include "Design/Theme/ConnectionStyle.h"

#include "Design/Theme/WordLabel.h"

namespace qh {

QString connectionStyleWord(ConnectionStyle value)
{
    return enumCodec<ConnectionStyle>.encode(value);
}

std::optional<ConnectionStyle> connectionStyleFromWord(QStringView word)
{
    return enumCodec<ConnectionStyle>.exact(word);
}

QString connectionStyleLabel(ConnectionStyle value)
{
    return wordLabel(connectionStyleWord(value));
}

} // namespace qh
