#pragma once

#include "Dealing/GeneratedCard.h"

namespace qh {

// The candidate an echo chose, by its position in the list offered, and the echo card.
struct EchoMatch {
    qsizetype index = 0;
    GeneratedCard card;
};

} // namespace qh
