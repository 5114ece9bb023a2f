/*
 * Strips workspace snapshot references from build runs, their nested attempts and waypoints,
 * returning changed copies and leaving the inputs untouched.
 */
#include "Context/SnapshotHistory.h"

namespace qh::SnapshotHistory {

BuildRun cleared(const BuildRun& run)
{
    BuildRun result = run;
    result.before.reset();
    result.after.reset();
    if (result.attempts) {
        // Each attempt's run is cleared by the same function, so attempts nested at any depth lose
        // their snapshots too.
        for (BuildAttempt& attempt : *result.attempts)
            attempt = BuildAttempt::keepingNested(attempt.id, cleared(attempt.run()));
    }
    return result;
}

UuidMap<Card> cardsWithoutSnapshots(const UuidMap<Card>& cards)
{
    UuidMap<Card> result = cards;
    for (const Card& card : cards) {
        // Only cards whose build run holds a snapshot or attempts are rewritten; the rest stay
        // exactly as copied.
        if (card.build && (card.build->before || card.build->after || card.build->attempts))
            result.update(card.id, [](Card& changed) { changed.build = cleared(*changed.build); });
    }
    return result;
}

Project clearing(const Project& project)
{
    Project result = project;
    result.cards = cardsWithoutSnapshots(project.cards);
    if (result.waypoints) {
        for (Waypoint& waypoint : *result.waypoints) {
            // The waypoint drops its snapshot id, and its saved cards are cleared the same way as
            // the deck's.
            waypoint.state.workspaceSnapshotID.reset();
            waypoint.state.cards = cardsWithoutSnapshots(waypoint.state.cards);
        }
    }
    return result;
}

} // namespace qh::SnapshotHistory
