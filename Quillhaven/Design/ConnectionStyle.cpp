/*
 * Converts connection styles to and from their stored words through the shared word table, and
 * turns the word into a display label.
 */
#include "Design/ConnectionStyle.h"

#include "Design/WordLabel.h"

namespace qh {

QString connectionStyleWord(ConnectionStyle value)
{
    return enumWord<ConnectionStyle>(connectionStyleWords, value);
}

std::optional<ConnectionStyle> connectionStyleFromWord(QStringView word)
{
    return enumFromWord<ConnectionStyle>(connectionStyleWords, word);
}

QString connectionStyleLabel(ConnectionStyle value)
{
    // The label is derived from the stored word, so both always name the same value.
    return wordLabel(connectionStyleWord(value));
}

} // namespace qh
