#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// One follow-up question offered on a card. Walking it deals the card named by targetID.
struct Door {
    QUuid id;
    QString label; // the complete message the person might send
    std::optional<QString> operation; // one word naming the kind of follow-up, as the model gave it
    bool byUser = false;
    std::optional<QUuid> targetID;

    bool isExplored() const { return targetID.has_value(); }

    bool operator==(const Door&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("label", label);
        v("operation", operation);
        v("byUser", byUser);
        v("targetID", targetID);
    }
};

} // namespace qh
