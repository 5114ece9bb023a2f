#pragma once

#include "Model/WaypointState.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// A named point of the person's path that can be returned to.
struct Waypoint {
    QUuid id;
    QString name;
    QUuid cardID; // the card it was saved at
    WaypointState state;
    QDateTime createdAt;
    std::optional<QString> summary; // the context text compiled at that card when saved

    bool operator==(const Waypoint&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("name", name);
        v("cardID", cardID);
        v("state", state);
        v("createdAt", createdAt);
        v("summary", summary);
    }
};

} // namespace qh
