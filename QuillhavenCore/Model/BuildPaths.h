#pragma once

#include "Model/BuildVariant.h"

#include <optional>

namespace qh {

// Which line of a workspace folder a run builds on: the main line, or the separate lane
// of a side-by-side way or a path's own copy.
namespace BuildPaths {

// Absent for the main line. A way the person kept was brought into the main folder, so
// it counts as main line too.
std::optional<BuildVariant> lane(const std::optional<BuildVariant>& variant);

// Both on the main line, or both in the lane of the same way (group and index).
bool sameLane(const std::optional<BuildVariant>& a, const std::optional<BuildVariant>& b);

} // namespace BuildPaths
} // namespace qh
