/*
 * Strips every reference to a build snapshot from a deck, including the cards stored in its
 * waypoints. Each build run drops its before and after snapshots, recursively through earlier
 * attempts. Each waypoint also drops its workspace snapshot ID. The input project is copied, never
 * modified.
 */
#include "Store/SnapshotHistory.h"

namespace qh::SnapshotHistory {

namespace {

// Recurses through attempts, because an attempt's run can hold its own nested attempts and
// snapshots.
BuildRun clearedRun(BuildRun run)
{
    run.before.reset();
    run.after.reset();
    if (run.attempts) {
        for (BuildAttempt& attempt : *run.attempts)
            attempt = BuildAttempt::keepingNested(attempt.id, clearedRun(attempt.run()));
    }
    return run;
}

UuidMap<Card> clearedCards(const UuidMap<Card>& cards)
{
    UuidMap<Card> result = cards;
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        if (!it->build)
            continue;
        BuildRun run = clearedRun(*it->build);
        // Only cards whose run actually changed are written back into the copy.
        if (run != *it->build)
            result.update(it.key(), [&](Card& card) { card.build = std::move(run); });
    }
    return result;
}

} // namespace

Project cleared(const Project& project)
{
    Project result = project;
    result.cards = clearedCards(project.cards);
    if (result.waypoints) {
        for (Waypoint& waypoint : *result.waypoints) {
            waypoint.state.cards = clearedCards(waypoint.state.cards);
            waypoint.state.workspaceSnapshotID.reset();
        }
    }
    return result;
}

} // namespace qh::SnapshotHistory
