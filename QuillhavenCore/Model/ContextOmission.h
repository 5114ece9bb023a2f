#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// One item a step considered and left out, and why.
struct ContextOmission {
    std::optional<QUuid> cardID; // absent for material that is no card
    QString title; // the card's title, or the item's key
    QString reason;

    bool operator==(const ContextOmission&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("cardID", cardID);
        v("title", title);
        v("reason", reason);
    }
};

} // namespace qh
