/*
 * Takes from a deck everything that would let a copied or imported build history act.
 * removingBuildAuthority drops the workspace, stops an active goal, and clears each waypoint's
 * snapshot, folder and goal before stripping the cards of every waypoint and of the deck. A card
 * is stripped only when holdsAuthority finds a build run or a permission or proposal request;
 * strip then puts stripped in place of its run and closes the request. stripped recurses into
 * nested attempts, so each level loses its folder, session and snapshots.
 */
#include "Store/Exchange.h"
#include "Store/ExchangeSteps.h"

namespace qh::Exchange {

namespace {

// Written only when the request had no answer yet, so an existing answer is kept.
const QString importedAnswer = QStringLiteral("Imported history; no active permission or proposal.");

void stopIfActive(std::optional<HarnessGoal>& goal)
{
    if (goal
        && (goal->status == HarnessGoal::Status::Running || goal->status == HarnessGoal::Status::Waiting))
        goal->status = HarnessGoal::Status::Stopped;
}

bool holdsAuthority(const Card& card)
{
    return card.build
        || (card.asks && (card.asks->kind == AgentAsk::Kind::Permission || card.asks->proposal));
}

void strip(Card& card)
{
    if (card.build)
        card.build = stripped(*card.build);
    if (card.asks && (card.asks->kind == AgentAsk::Kind::Permission || card.asks->proposal)) {
        if (!card.asks->answer)
            card.asks->answer = importedAnswer;
        card.asks->proposal.reset();
    }
}

// Only the cards that carry a run or an open request are copied; the rest stay shared.
void strip(UuidMap<Card>& cards)
{
    // Keys are gathered first and updated afterwards, so the map is not changed while it is being
    // iterated.
    QList<QUuid> touched;
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        if (holdsAuthority(*it))
            touched.append(it.key());
    }
    for (const QUuid& id : touched)
        cards.update(id, [](Card& card) { strip(card); });
}

} // namespace

BuildRun stripped(const BuildRun& run)
{
    BuildRun result = run;
    result.folder.clear();
    result.sessionID.reset();
    result.resumedFrom.reset();
    result.preview.reset();
    result.before.reset();
    result.after.reset();
    if (result.variant)
        result.variant->base.clear();
    // Only a queued or running run is stopped, and its end time is set to now; any other status
    // keeps its status and end time.
    if (result.status == BuildRun::Status::Queued || result.status == BuildRun::Status::Running) {
        result.status = BuildRun::Status::Stopped;
        result.endedAt = QDateTime::currentDateTimeUtc();
    }
    if (result.attempts) {
        // Each attempt is rebuilt around its own stripped run and keeps its id.
        for (BuildAttempt& attempt : *result.attempts)
            attempt = BuildAttempt::keepingNested(attempt.id, stripped(attempt.run()));
    }
    return result;
}

Project removingBuildAuthority(const Project& project)
{
    Project result = project;
    result.workspace.reset();
    stopIfActive(result.goal);
    if (result.waypoints) {
        for (Waypoint& waypoint : *result.waypoints) {
            waypoint.state.workspaceSnapshotID.reset();
            waypoint.state.folder.reset();
            stopIfActive(waypoint.state.goal);
            strip(waypoint.state.cards);
        }
    }
    strip(result.cards);
    return result;
}

} // namespace qh::Exchange
