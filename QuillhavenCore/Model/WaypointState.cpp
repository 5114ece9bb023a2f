#include "Model/WaypointState.h"

#include "Model/Project.h"

namespace qh {

namespace {

// The deck's fields a waypoint keeps as they stand, each beside its place in the state.
// Capturing copies them into the state, returning copies them back into a deck.
template<class Deck, class State, class Copy>
void eachKeptField(Deck& deck, State& state, Copy copy)
{
    copy(deck.cards, state.cards);
    copy(deck.links, state.links);
    copy(deck.constraints, state.constraints);
    copy(deck.goal, state.goal);
    copy(deck.comparisons, state.comparisons);
    copy(deck.landings, state.landings);
}

} // namespace

WaypointState WaypointState::capture(const Project& project,
    const std::optional<QString>& workspaceSnapshotID, const std::optional<QString>& folder)
{
    WaypointState state;
    eachKeptField(project, state, [](const auto& kept, auto& into) { into = kept; });
    state.rootThought = project.rootThought();
    state.workspaceSnapshotID = workspaceSnapshotID;
    state.folder = folder ? folder : project.workspace;
    return state;
}

void WaypointState::restoreInto(Project& deck) const
{
    eachKeptField(deck, *this, [](auto& into, const auto& kept) { into = kept; });
}

} // namespace qh
