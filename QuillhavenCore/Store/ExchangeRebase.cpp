/*
 * Carries the freshness of receipts from one deck, from, to another, in, after their ids changed.
 * Rebase indexes both decks and sets up a staleness check once. receipt pairs dependencies with
 * the original receipt by position, and run descends into attempts by position. card rebases a
 * card's receipts and build, then recomputes its stale dependencies against in. Each free function
 * builds one Rebase for a single call, while rebaseCards and rebaseLandings share one Rebase
 * across a whole map or list. rebaseWaypoint turns two saved states into throwaway decks and
 * rebases the waypoint's cards and landings between them.
 */
#include "Context/CardRevision.h"
#include "Context/PolicyRevision.h"
#include "Context/StalenessCheck.h"
#include "Store/ExchangeSteps.h"

namespace qh::Exchange {

namespace {

// The step's anchors as compiling it takes them: each card once, in order, and only
// the cards the deck holds.
QList<QUuid> anchorsIn(const Project& project, const QList<QUuid>& ids)
{
    QList<QUuid> anchors;
    QSet<QUuid> seen;
    for (const QUuid& id : ids) {
        if (project.cards.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            anchors.append(id);
        }
    }
    return anchors;
}

const BuildRun* attemptRun(const BuildRun* run, qsizetype position)
{
    // Null for a missing run, a run without attempts, or a position past its last attempt.
    if (!run || !run->attempts || position >= run->attempts->size())
        return nullptr;
    return &run->attempts->at(position).run();
}

// Carries receipts from one deck to the other. Both decks are indexed once, however many
// receipts are carried: an import rebases every card of the deck.
class Rebase {
public:
    Rebase(const Project& from, const Project& in)
        : m_from(from)
        , m_in(in)
        , m_staleness(in)
    {
    }

    std::optional<ContextReceipt> receipt(
        const std::optional<ContextReceipt>& receipt, const std::optional<ContextReceipt>& original)
    {
        // With no original there is nothing to judge freshness by, so the receipt passes through
        // unchanged, even when it is itself empty.
        if (!receipt || !original)
            return receipt;
        ContextReceipt result = *receipt;
        for (qsizetype i = 0; i < result.dependencies.size(); ++i) {
            // Dependencies are paired by position; one past the end of the original's list has no
            // partner and is kept as it is.
            const ContextDependency* old
                = i < original->dependencies.size() ? &original->dependencies.at(i) : nullptr;
            result.dependencies[i] = dependency(result.dependencies.at(i), old);
        }
        // Renewed only when the original recorded a policy revision that still equals what
        // compiling it against from gives; an empty or outdated policy revision is carried over
        // unchanged.
        if (!original->policyRevision.isEmpty()
            && policyRevision(*original, m_from) == original->policyRevision)
            result.policyRevision = policyRevision(result, m_in);
        return result;
    }

    BuildRun run(const BuildRun& run, const BuildRun* original)
    {
        BuildRun result = run;
        result.contextReceipt = receipt(
            run.contextReceipt, original ? original->contextReceipt : std::optional<ContextReceipt>());
        if (result.attempts) {
            QList<BuildAttempt>& attempts = *result.attempts;
            for (qsizetype i = 0; i < attempts.size(); ++i) {
                // Attempt i pairs with the original run's attempt i. Past the end of that list, or
                // with no original, attemptRun gives null and those receipts pass through.
                const BuildRun rebasedRun = this->run(attempts.at(i).run(), attemptRun(original, i));
                attempts[i] = BuildAttempt::keepingNested(attempts.at(i).id, rebasedRun);
            }
        }
        return result;
    }

    Card card(const Card& card, const Card* original)
    {
        Card result = card;
        // With no original the receipts and build are left as they are, but staleness is still
        // recomputed against in.
        if (original) {
            result.contextReceipt = receipt(card.contextReceipt, original->contextReceipt);
            result.reviewedReceipt = receipt(card.reviewedReceipt, original->reviewedReceipt);
            if (result.build)
                result.build = run(*card.build, original->build ? &*original->build : nullptr);
        }
        // An empty result is stored as no list at all rather than as an empty list.
        const QList<QUuid> stale = m_staleness.of(result);
        if (stale.isEmpty())
            result.staleDependencies.reset();
        else
            result.staleDependencies = stale;
        return result;
    }

private:
    // A dependency keeps its recorded revision unless it matched its card in `from`; then
    // it takes the revision of the same card as it now stands in `in`.
    ContextDependency dependency(const ContextDependency& dependency, const ContextDependency* original) const
    {
        if (!original)
            return dependency;
        // Freshness is judged in from. A dependency whose card is gone there, or that was already
        // stale there, keeps its old revision and so stays stale.
        const Card* before = m_from.card(original->cardID);
        if (!before || m_from.revision(*before) != original->revision)
            return dependency;
        // The card is looked up by the rewritten dependency's id, in the deck it now belongs to.
        const Card* after = m_in.card(dependency.cardID);
        if (!after)
            return dependency;
        return { dependency.cardID, m_in.revision(*after) };
    }

    // The policy revision compiling the receipt's step against the deck would record.
    static QString policyRevision(const ContextReceipt& receipt, const DeckIndex& deck)
    {
        return PolicyRevision::of(
            deck, anchorsIn(deck.project(), receipt.inputCardIDs), receipt.operation, receipt.inputDoorID);
    }

    DeckIndex m_from;
    DeckIndex m_in;
    StalenessCheck m_staleness;
};

} // namespace

std::optional<ContextReceipt> rebased(const std::optional<ContextReceipt>& receipt,
    const std::optional<ContextReceipt>& original, const Project& from, const Project& in)
{
    return Rebase(from, in).receipt(receipt, original);
}

BuildRun rebaseRun(const BuildRun& run, const BuildRun* original, const Project& from, const Project& in)
{
    return Rebase(from, in).run(run, original);
}

Card rebaseCard(const Card& card, const Card* original, const Project& from, const Project& in)
{
    return Rebase(from, in).card(card, original);
}

UuidMap<Card> rebaseCards(
    const UuidMap<Card>& cards, const IdMap& originals, const Project& from, const Project& in)
{
    Rebase rebase(from, in);
    UuidMap<Card> result;
    result.reserve(cards.size());
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        const auto old = originals.constFind(it.key());
        // A key missing from originals, or whose old id names no card in from, is rebased with no
        // original.
        const Card* original = old == originals.constEnd() ? nullptr : from.cards.find(*old);
        result.insert(it.key(), rebase.card(*it, original));
    }
    return result;
}

void rebaseLandings(std::optional<QList<Landing>>& landings, const std::optional<QList<Landing>>& originals,
    const Project& from, const Project& in)
{
    if (!landings)
        return;
    Rebase rebase(from, in);
    for (qsizetype i = 0; i < landings->size(); ++i) {
        std::optional<ContextReceipt> original;
        // Landings are paired by position; a landing past the end of the originals' list gets no
        // original.
        if (originals && i < originals->size())
            original = originals->at(i).contextReceipt;
        Landing& landing = (*landings)[i];
        landing.contextReceipt = rebase.receipt(landing.contextReceipt, original);
    }
}

Project thinking(const WaypointState& state)
{
    // A fresh id, the name Untitled and the current time; restoreInto then fills the deck with the
    // waypoint's saved state.
    Project project
        = Project::create(QUuid::createUuid(), QStringLiteral("Untitled"), QDateTime::currentDateTimeUtc());
    state.restoreInto(project);
    return project;
}

Waypoint rebaseWaypoint(
    const Waypoint& waypoint, qsizetype position, const Project& from, const IdMap& originals)
{
    // A position with no waypoint in from leaves the waypoint unchanged. reidentified appends
    // waypoints in source order, so its positions line up.
    if (!from.waypoints || position < 0 || position >= from.waypoints->size())
        return waypoint;
    const WaypointState& originalState = from.waypoints->at(position).state;
    const Project before = thinking(originalState);
    const Project after = thinking(waypoint.state);

    Waypoint result = waypoint;
    // The cards are rebased between the two saved states rather than the live decks, so they are
    // judged against the thinking that waypoint saved.
    result.state.cards = rebaseCards(waypoint.state.cards, originals, before, after);
    rebaseLandings(result.state.landings, originalState.landings, before, after);
    return result;
}

} // namespace qh::Exchange
