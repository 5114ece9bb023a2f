#pragma once

#include "Model/Project.h"

namespace qh {

// The build-snapshot references a deck keeps, for when the person clears the history of
// snapshots: the snapshots themselves are gone, so nothing may point at them.
namespace SnapshotHistory {

// The deck without them: every build run of its cards, and of the cards saved in its
// waypoints, loses its before and after snapshots (in earlier attempts too), and each
// waypoint its workspace snapshot.
Project cleared(const Project& project);

} // namespace SnapshotHistory
} // namespace qh
