/*
 * Gives a deck and everything in it new ids. buildMaps first assigns a fresh id to each card key
 * and goal id found in the deck, its waypoints and their nested build attempts. The rewrite
 * functions then copy each record, renew its own id, and pass each card or goal reference through
 * those maps. A reference the maps lack is kept, cleared or dropped, depending on the field and on
 * Place. reidentified ends by removing build authority and rebasing receipts from the source onto
 * the result through the reversed card map.
 */
#include "Model/CanvasProposalRemap.h"
#include "Store/Exchange.h"
#include "Store/ExchangeSteps.h"

namespace qh::Exchange {

namespace {

QUuid fresh()
{
    return QUuid::createUuid();
}

// An id missing from the map passes through unchanged; used where a reference may name a card
// outside the deck.
QUuid mappedElseKept(const QUuid& id, const IdMap& map)
{
    return map.value(id, id);
}

std::optional<QUuid> mappedElseKept(const std::optional<QUuid>& id, const IdMap& map)
{
    if (!id)
        return std::nullopt;
    return mappedElseKept(*id, map);
}

// Used for parents and door targets: a reference to an id the map lacks is cleared rather than
// kept.
std::optional<QUuid> mappedElseCleared(const std::optional<QUuid>& id, const IdMap& map)
{
    if (!id)
        return std::nullopt;
    const auto it = map.constFind(*id);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

QList<QUuid> eachMappedElseKept(const QList<QUuid>& ids, const IdMap& map)
{
    QList<QUuid> result;
    result.reserve(ids.size());
    for (const QUuid& id : ids)
        result.append(mappedElseKept(id, map));
    return result;
}

// Unmapped ids are removed; the mapped ones keep their order.
QList<QUuid> mappedElseDropped(const QList<QUuid>& ids, const IdMap& map)
{
    QList<QUuid> result;
    for (const QUuid& id : ids) {
        const auto it = map.constFind(id);
        if (it != map.constEnd())
            result.append(*it);
    }
    return result;
}

// Where a record stands decides how a reference to a card outside the deck is treated:
// the deck itself drops or clears it, a waypoint's saved state keeps it as it was.
enum class Place {
    Deck,
    Waypoint,
};

struct Maps {
    IdMap cards;
    IdMap goals;
};

// An id seen again keeps its first fresh id, so a card or goal that appears in the deck and in
// several waypoints gets one new id everywhere.
void enterFresh(IdMap& map, const QUuid& id)
{
    if (!map.contains(id))
        map.insert(id, fresh());
}

void registerGoals(const BuildRun& run, IdMap& goals)
{
    if (run.goal)
        enterFresh(goals, run.goal->id);
    if (run.attempts) {
        for (const BuildAttempt& attempt : *run.attempts)
            registerGoals(attempt.run(), goals);
    }
}

void registerGoals(const UuidMap<Card>& cards, IdMap& goals)
{
    for (const Card& card : cards) {
        if (card.build)
            registerGoals(*card.build, goals);
    }
}

Maps buildMaps(const Project& source)
{
    Maps maps;
    // The map starts empty and the keys of one map are distinct, so a plain insert gives each deck
    // card one fresh id.
    for (auto it = source.cards.begin(); it != source.cards.end(); ++it)
        maps.cards.insert(it.key(), fresh());
    if (source.goal)
        maps.goals.insert(source.goal->id, fresh());
    registerGoals(source.cards, maps.goals);
    if (source.waypoints) {
        for (const Waypoint& waypoint : *source.waypoints) {
            for (auto it = waypoint.state.cards.begin(); it != waypoint.state.cards.end(); ++it)
                enterFresh(maps.cards, it.key());
            if (waypoint.state.goal)
                enterFresh(maps.goals, waypoint.state.goal->id);
            registerGoals(waypoint.state.cards, maps.goals);
        }
    }
    return maps;
}

std::optional<AgentAsk> rewriteAsk(const std::optional<AgentAsk>& ask, const IdMap& cards)
{
    if (!ask)
        return std::nullopt;
    AgentAsk result = *ask;
    result.runID = mappedElseKept(result.runID, cards);
    if (result.proposal)
        result.proposal = remapped(*result.proposal, cards);
    return result;
}

Card rewriteCard(const QUuid& key, const Card& card, const Maps& maps)
{
    Card result = card;
    // Keys of the deck's cards and of the waypoints' cards are all in the map; any other key gets
    // an id of its own.
    result.id = maps.cards.contains(key) ? maps.cards.value(key) : fresh();
    // The parent and door targets are cleared when unmapped, while supersedes and the stale
    // dependencies keep the old id.
    result.parentID = mappedElseCleared(card.parentID, maps.cards);
    for (Door& door : result.doors)
        door.targetID = mappedElseCleared(door.targetID, maps.cards);
    result.contextScope = remapped(card.contextScope, maps.cards);
    result.supersedes = mappedElseKept(card.supersedes, maps.cards);
    if (card.staleDependencies)
        result.staleDependencies = eachMappedElseKept(*card.staleDependencies, maps.cards);
    result.contextReceipt = remapped(card.contextReceipt, maps.cards);
    result.reviewedReceipt = remapped(card.reviewedReceipt, maps.cards);
    if (card.build)
        result.build = remapped(*card.build, maps.cards, maps.goals);
    result.asks = rewriteAsk(card.asks, maps.cards);
    return result;
}

UuidMap<Card> rewriteCards(const UuidMap<Card>& cards, const Maps& maps)
{
    UuidMap<Card> result;
    result.reserve(cards.size());
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        Card card = rewriteCard(it.key(), *it, maps);
        const QUuid id = card.id;
        // Filed under the new id, so every card stays under its own id, as decode requires of a
        // deck file.
        result.insert(id, std::move(card));
    }
    return result;
}

QList<Link> rewriteLinks(const QList<Link>& links, const IdMap& cards)
{
    QList<Link> result;
    for (const Link& link : links) {
        // A link is dropped when either end is not a mapped card, and every kept link gets a new
        // id.
        if (!cards.contains(link.from) || !cards.contains(link.to))
            continue;
        Link copy = link;
        copy.id = fresh();
        copy.from = cards.value(link.from);
        copy.to = cards.value(link.to);
        result.append(copy);
    }
    return result;
}

QList<QUuid> rewriteCardList(const QList<QUuid>& ids, const IdMap& cards, Place place)
{
    return place == Place::Deck ? mappedElseDropped(ids, cards) : eachMappedElseKept(ids, cards);
}

std::optional<QUuid> rewriteOptionalCard(const std::optional<QUuid>& id, const IdMap& cards, Place place)
{
    return place == Place::Deck ? mappedElseCleared(id, cards) : mappedElseKept(id, cards);
}

std::optional<QList<Landing>> rewriteLandings(
    const std::optional<QList<Landing>>& landings, const IdMap& cards, Place place)
{
    if (!landings)
        return std::nullopt;
    QList<Landing> result = *landings;
    for (Landing& landing : result) {
        // Landings, like links, comparisons and waypoints, get fresh ids that no map records.
        landing.id = fresh();
        landing.cardIDs = rewriteCardList(landing.cardIDs, cards, place);
        landing.contextReceipt = remapped(landing.contextReceipt, cards);
    }
    return result;
}

std::optional<QList<CardComparison>> rewriteComparisons(
    const std::optional<QList<CardComparison>>& comparisons, const IdMap& cards, Place place)
{
    if (!comparisons)
        return std::nullopt;
    QList<CardComparison> result = *comparisons;
    for (CardComparison& comparison : result) {
        comparison.id = fresh();
        comparison.cardIDs = rewriteCardList(comparison.cardIDs, cards, place);
        comparison.resultCardID = rewriteOptionalCard(comparison.resultCardID, cards, place);
    }
    return result;
}

std::optional<HarnessGoal> rewriteGoal(const std::optional<HarnessGoal>& goal, const Maps& maps, Place place)
{
    if (!goal)
        return std::nullopt;
    HarnessGoal result = *goal;
    // A goal registered in buildMaps takes its mapped id, so every run that names it agrees; an
    // unregistered goal gets an id of its own.
    result.id = maps.goals.contains(goal->id) ? maps.goals.value(goal->id) : fresh();
    result.anchorCardID = rewriteOptionalCard(goal->anchorCardID, maps.cards, place);
    result.runCardIDs = rewriteCardList(goal->runCardIDs, maps.cards, place);
    // Only the deck's goal is stopped here; a waypoint's goal is stopped later by
    // removingBuildAuthority.
    if (place == Place::Deck
        && (result.status == HarnessGoal::Status::Running || result.status == HarnessGoal::Status::Waiting))
        result.status = HarnessGoal::Status::Stopped;
    return result;
}

Waypoint rewriteWaypoint(const Waypoint& waypoint, const Maps& maps)
{
    Waypoint result = waypoint;
    result.id = fresh();
    // Unlike a parent, the waypoint's card keeps its old id when it is not in the map.
    result.cardID = mappedElseKept(waypoint.cardID, maps.cards);
    WaypointState& state = result.state;
    state.cards = rewriteCards(waypoint.state.cards, maps);
    state.links = rewriteLinks(waypoint.state.links, maps.cards);
    state.scope = remapped(waypoint.state.scope, maps.cards);
    state.goal = rewriteGoal(waypoint.state.goal, maps, Place::Waypoint);
    state.comparisons = rewriteComparisons(waypoint.state.comparisons, maps.cards, Place::Waypoint);
    state.landings = rewriteLandings(waypoint.state.landings, maps.cards, Place::Waypoint);
    return result;
}

IdMap reversed(const IdMap& map)
{
    // Turns old-to-new into new-to-old, so each rewritten card leads back to the card it came
    // from.
    IdMap result;
    result.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result.insert(it.value(), it.key());
    return result;
}

} // namespace

std::optional<ContextScope> remapped(const std::optional<ContextScope>& scope, const IdMap& cards)
{
    if (!scope)
        return std::nullopt;
    ContextScope result = *scope;
    result.ownerID = mappedElseKept(scope->ownerID, cards);
    return result;
}

std::optional<ContextReceipt> remapped(const std::optional<ContextReceipt>& receipt, const IdMap& cards)
{
    if (!receipt)
        return std::nullopt;
    ContextReceipt result = *receipt;
    result.inputCardIDs = eachMappedElseKept(receipt->inputCardIDs, cards);
    for (ContextDependency& dependency : result.dependencies)
        dependency.cardID = mappedElseKept(dependency.cardID, cards);
    for (ContextInclusion& inclusion : result.included) {
        inclusion.cardID = mappedElseKept(inclusion.cardID, cards);
        inclusion.scope = remapped(inclusion.scope, cards);
    }
    for (ContextOmission& omission : result.omissions)
        omission.cardID = mappedElseKept(omission.cardID, cards);
    return result;
}

BuildRun remapped(const BuildRun& run, const IdMap& cards, const IdMap& goals)
{
    BuildRun result = run;
    result.contextReceipt = remapped(run.contextReceipt, cards);
    // The run's goal takes the mapped id when there is one and otherwise keeps its own.
    if (result.goal)
        result.goal->id = mappedElseKept(result.goal->id, goals);
    if (result.attempts) {
        for (BuildAttempt& attempt : *result.attempts)
            attempt = BuildAttempt::keepingNested(fresh(), remapped(attempt.run(), cards, goals));
    }
    return result;
}

Project reidentified(const Project& source)
{
    // Built before any rewriting, so every card and goal already has its new id when the
    // references to it are rewritten.
    const Maps maps = buildMaps(source);

    Project result = source;
    result.id = fresh();
    result.cards = rewriteCards(source.cards, maps);
    result.links = rewriteLinks(source.links, maps.cards);
    result.landings = rewriteLandings(source.landings, maps.cards, Place::Deck);
    if (source.waypoints) {
        QList<Waypoint> waypoints;
        waypoints.reserve(source.waypoints->size());
        for (const Waypoint& waypoint : *source.waypoints)
            waypoints.append(rewriteWaypoint(waypoint, maps));
        result.waypoints = std::move(waypoints);
    }
    result.comparisons = rewriteComparisons(source.comparisons, maps.cards, Place::Deck);
    result.goal = rewriteGoal(source.goal, maps, Place::Deck);

    // Done before the snapshot is taken, so rebasing and the staleness check see the stripped deck
    // that is returned.
    result = removingBuildAuthority(result);

    // Rebasing reads only the source and this snapshot, so no rebased record depends on
    // another one or on the order the cards are visited in.
    const Project snapshot = result;
    // rebaseCards finds each card's original in source through this reversed map.
    const IdMap originals = reversed(maps.cards);
    result.cards = rebaseCards(result.cards, originals, source, snapshot);
    rebaseLandings(result.landings, source.landings, source, snapshot);
    if (result.waypoints) {
        // Waypoints are rebased by position against source's waypoints, and each one carries over
        // into its own saved state.
        for (qsizetype i = 0; i < result.waypoints->size(); ++i)
            (*result.waypoints)[i] = rebaseWaypoint(result.waypoints->at(i), i, source, originals);
    }
    return result;
}

} // namespace qh::Exchange
