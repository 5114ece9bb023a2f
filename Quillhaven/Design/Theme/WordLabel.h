#pragma once

#include <QString>

namespace qh {

// The label a picker shows for a stored word: the word with its first letter capitalised.
inline QString wordLabel(QString word)
{
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

} // namespace qh
