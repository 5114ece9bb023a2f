#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"
#include "Store/ExchangeSteps.h"

namespace qh::Exchange {

namespace {

constexpr qint64 rebaseBudget = 8000;

QString policyRevisionOf(const ContextReceipt& receipt, const Project& project)
{
    const ContextPacket packet = ContextCompiler::compile(project,
        ContextRequest {
            .operation = receipt.operation,
            .cardIDs = receipt.inputCardIDs,
            .instruction = receipt.currentRequest.value_or(QString()),
            .budget = rebaseBudget,
            .doorID = receipt.inputDoorID,
        });
    return packet.receipt.policyRevision;
}

// A dependency keeps its recorded revision unless it matched its card in `from`; then it
// takes the revision of the same card as it now stands in `in`.
ContextDependency rebasedDependency(const ContextDependency& dependency, const ContextDependency* original,
    const Project& from, const Project& in)
{
    if (!original)
        return dependency;
    const Card* before = from.cards.find(original->cardID);
    if (!before || CardRevision::of(*before) != original->revision)
        return dependency;
    const Card* after = in.cards.find(dependency.cardID);
    if (!after)
        return dependency;
    return { dependency.cardID, CardRevision::of(*after) };
}

const BuildRun* attemptRun(const BuildRun* run, qsizetype position)
{
    if (!run || !run->attempts || position >= run->attempts->size())
        return nullptr;
    return &run->attempts->at(position).run();
}

} // namespace

std::optional<ContextReceipt> rebased(const std::optional<ContextReceipt>& receipt,
    const std::optional<ContextReceipt>& original, const Project& from, const Project& in)
{
    if (!receipt || !original)
        return receipt;
    ContextReceipt result = *receipt;
    for (qsizetype i = 0; i < result.dependencies.size(); ++i) {
        const ContextDependency* old
            = i < original->dependencies.size() ? &original->dependencies.at(i) : nullptr;
        result.dependencies[i] = rebasedDependency(result.dependencies.at(i), old, from, in);
    }
    if (!original->policyRevision.isEmpty() && policyRevisionOf(*original, from) == original->policyRevision)
        result.policyRevision = policyRevisionOf(result, in);
    return result;
}

BuildRun rebaseRun(const BuildRun& run, const BuildRun* original, const Project& from, const Project& in)
{
    BuildRun result = run;
    result.contextReceipt = rebased(
        run.contextReceipt, original ? original->contextReceipt : std::optional<ContextReceipt>(), from, in);
    if (result.attempts) {
        QList<BuildAttempt>& attempts = *result.attempts;
        for (qsizetype i = 0; i < attempts.size(); ++i) {
            const BuildRun rebasedRun = rebaseRun(attempts.at(i).run(), attemptRun(original, i), from, in);
            attempts[i] = BuildAttempt::keepingNested(attempts.at(i).id, rebasedRun);
        }
    }
    return result;
}

Card rebaseCard(const Card& card, const Card* original, const Project& from, const Project& in)
{
    Card result = card;
    if (original) {
        result.contextReceipt = rebased(card.contextReceipt, original->contextReceipt, from, in);
        result.reviewedReceipt = rebased(card.reviewedReceipt, original->reviewedReceipt, from, in);
        if (result.build)
            result.build = rebaseRun(*card.build, original->build ? &*original->build : nullptr, from, in);
    }
    const QList<QUuid> stale = StalenessCheck(in).of(result);
    if (stale.isEmpty())
        result.staleDependencies.reset();
    else
        result.staleDependencies = stale;
    return result;
}

UuidMap<Card> rebaseCards(
    const UuidMap<Card>& cards, const IdMap& originals, const Project& from, const Project& in)
{
    UuidMap<Card> result;
    result.reserve(cards.size());
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        const auto old = originals.constFind(it.key());
        const Card* original = old == originals.constEnd() ? nullptr : from.cards.find(*old);
        result.insert(it.key(), rebaseCard(*it, original, from, in));
    }
    return result;
}

void rebaseLandings(std::optional<QList<Landing>>& landings, const std::optional<QList<Landing>>& originals,
    const Project& from, const Project& in)
{
    if (!landings)
        return;
    for (qsizetype i = 0; i < landings->size(); ++i) {
        std::optional<ContextReceipt> original;
        if (originals && i < originals->size())
            original = originals->at(i).contextReceipt;
        Landing& landing = (*landings)[i];
        landing.contextReceipt = rebased(landing.contextReceipt, original, from, in);
    }
}

Project thinking(const WaypointState& state)
{
    Project project
        = Project::create(QUuid::createUuid(), QStringLiteral("Untitled"), QDateTime::currentDateTimeUtc());
    project.cards = state.cards;
    project.links = state.links;
    project.constraints = state.constraints;
    project.goal = state.goal;
    project.comparisons = state.comparisons;
    project.landings = state.landings;
    return project;
}

Waypoint rebaseWaypoint(
    const Waypoint& waypoint, qsizetype position, const Project& from, const IdMap& originals)
{
    if (!from.waypoints || position < 0 || position >= from.waypoints->size())
        return waypoint;
    const WaypointState& originalState = from.waypoints->at(position).state;
    const Project before = thinking(originalState);
    const Project after = thinking(waypoint.state);

    Waypoint result = waypoint;
    result.state.cards = rebaseCards(waypoint.state.cards, originals, before, after);
    rebaseLandings(result.state.landings, originalState.landings, before, after);
    return result;
}

} // namespace qh::Exchange
