#pragma once

#include "Support/JsonCodec.h"

namespace qh {

// One card a model step relied on, with that card's revision digest at the time.
struct ContextDependency {
    QUuid cardID;
    QString revision;

    bool operator==(const ContextDependency&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("cardID", cardID);
        v("revision", revision);
    }
};

} // namespace qh
