#pragma once

#include "Dealing/GeneratedCard.h"

namespace qh {

// A bridge reply: the two card references exactly as the model wrote them, and the card
// that tells the connection.
struct GeneratedBridge {
    QString fromRef;
    QString toRef;
    GeneratedCard card;

    bool operator==(const GeneratedBridge&) const = default;
};

} // namespace qh
