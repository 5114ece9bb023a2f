#pragma once

#include "Dealing/GeneratedCard.h"

namespace qh {

// The cards of one reply, in reply order, with the deck title the model proposed.
struct GeneratedDeal {
    std::optional<QString> deckTitle;
    QList<GeneratedCard> cards;

    bool operator==(const GeneratedDeal&) const = default;
};

} // namespace qh
