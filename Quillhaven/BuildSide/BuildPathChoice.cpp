/*
 * Maps the path answer to the word a deck stores and back; `word` gives "same" for anything but
 * Copy.
 */
#include "BuildSide/BuildPathChoice.h"

namespace qh {

QString BuildPathChoice::word(Answer answer)
{
    return answer == Answer::Copy ? QStringLiteral("copy") : QStringLiteral("same");
}

std::optional<BuildPathChoice::Answer> BuildPathChoice::fromWord(QStringView word)
{
    if (word == u"copy")
        return Answer::Copy;
    if (word == u"same")
        return Answer::Same;
    return std::nullopt;
}

} // namespace qh
