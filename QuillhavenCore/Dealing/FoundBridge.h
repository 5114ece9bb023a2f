#pragma once

#include "Dealing/GeneratedCard.h"
#include "Model/Card.h"

namespace qh {

// A bridge the model found: the two cards it joins, in the order it named them, and the
// card that tells the connection, grounded in the request.
struct FoundBridge {
    Card from;
    Card to;
    GeneratedCard card;
};

} // namespace qh
