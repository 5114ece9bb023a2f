#pragma once

#include "Model/BuildVariant.h"
#include "Model/Project.h"

#include <optional>

namespace qh {

// Which line of a workspace folder a run builds on: the main line, or the separate lane
// of a side-by-side way or a path's own copy. Several paths of one deck can build in the
// same folder; these rules tell when one path would build on top of another's work.
namespace BuildPaths {

// Absent for the main line. A way the person kept was brought into the main folder, so
// it counts as main line too.
std::optional<BuildVariant> lane(const std::optional<BuildVariant>& variant);

// Both on the main line, or both in the lane of the same way (group and index).
bool sameLane(const std::optional<BuildVariant>& a, const std::optional<BuildVariant>& b);

// The build cards on the main line (queued, running or done, not undone, in any folder),
// the oldest run first.
QList<Card> mainRuns(const Project& project);

// The newest main-line run card when it lies off the path to `from` (and is not `from`
// itself): the main folder holds, or will hold, another path's work.
std::optional<Card> splits(const Project& project, const QUuid& from);

// The snapshot a path's own copy of the folder starts from: the after-snapshot of the
// newest done main-line run on the path, else the folder before the main line began.
std::optional<QString> forkPoint(const Project& project, const QUuid& from);

} // namespace BuildPaths
} // namespace qh
