#include "Model/WaypointState.h"

#include "Model/Project.h"

namespace qh {

WaypointState WaypointState::capture(const Project& project,
    const std::optional<QString>& workspaceSnapshotID, const std::optional<QString>& folder)
{
    return WaypointState {
        .cards = project.cards,
        .links = project.links,
        .rootThought = project.rootThought(),
        .constraints = project.constraints,
        .scope = std::nullopt,
        .workspaceSnapshotID = workspaceSnapshotID,
        .folder = folder ? folder : project.workspace,
        .goal = project.goal,
        .comparisons = project.comparisons,
        .landings = project.landings,
    };
}

} // namespace qh
