#pragma once

#include "Model/Card.h"
#include "Model/CardComparison.h"
#include "Model/ContextScope.h"
#include "Model/HarnessGoal.h"
#include "Model/Landing.h"
#include "Model/Link.h"
#include "Support/JsonCodec.h"
#include "Support/UuidMap.h"

#include <optional>

namespace qh {

struct Project;

// A deck's thinking frozen when a waypoint was saved: its cards and links whole, the
// starting thought and ground rules, and the thinking records. Nothing else of the
// deck (identity, name, camera, counters, its own waypoints) is kept.
struct WaypointState {
    UuidMap<Card> cards;
    QList<Link> links;
    QString rootThought; // the root card's title at capture; empty without one
    QString constraints;
    std::optional<ContextScope> scope;
    std::optional<QString> workspaceSnapshotID; // the snapshot of folder taken at saving
    std::optional<QString> folder;
    std::optional<HarnessGoal> goal;
    std::optional<QList<CardComparison>> comparisons;
    std::optional<QList<Landing>> landings;

    // The deck as it is now. Without a folder, the deck's workspace stands in.
    static WaypointState capture(const Project& project, const std::optional<QString>& workspaceSnapshotID,
        const std::optional<QString>& folder);
    // Puts the deck's fields the state keeps back into `deck`, as capture() took them: one
    // list of kept fields serves both ways.
    void restoreInto(Project& deck) const;

    bool operator==(const WaypointState&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("cards", cards);
        v("links", links);
        v("rootThought", rootThought);
        v("constraints", constraints);
        v("scope", scope);
        v("workspaceSnapshotID", workspaceSnapshotID);
        v("folder", folder);
        v("goal", goal);
        v("comparisons", comparisons);
        v("landings", landings);
    }
};

// Compiled once, in WaypointStateCodec.cpp.
template<>
struct JsonCodec<WaypointState> : JsonCodecCompiledOnce<WaypointState> {
};
extern template struct JsonCodecCompiledOnce<WaypointState>;

} // namespace qh
