/*
 * Finds and places bridge cards in stages. scout gathers candidate cards, off the GUI thread
 * unless the look is forced. look records the check and asks the dealer for a bridge among them.
 * finish handles failures and ends that have vanished, and place adds the card with one bridge
 * link from each end. The dealing state's bridge-searching flag is set while either background
 * task runs and cleared in its reply, so a scout asked meanwhile returns at once. Both tasks run
 * for the open deck's lifetime.
 */
#include "Session/BridgeFinder.h"

#include "Dealing/BridgeScout.h"
#include "Dealing/Dealer.h"
#include "Layout/CardLayout.h"
#include "Session/DealingState.h"
#include "Session/DealtCard.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <QPointer>

namespace qh {

BridgeFinder::BridgeFinder(SessionSeams& seams)
    : m_seams(seams)
{
}

namespace {

// A bridge lands near the newer card, this far along the way to the older one.
constexpr double bridgeAim = 0.18;
// Handed to the bridge card's entrance in place below.
constexpr double bridgeDelay = 0.5;
// Lets a forced look pass the spacing gates whatever the deck's counters say.
constexpr qint64 longAgo = -100;

} // namespace

// A forced look gathers candidates here on the calling thread. Otherwise the gather runs as a
// background task and hands its result to look.
void BridgeFinder::scout(bool force)
{
    DealingState& dealing = m_seams.dealingState();
    // A look already in flight, in either stage, ends any new one here, whether forced or not.
    if (dealing.bridgeSearching())
        return;
    const DealingSettings settings = m_seams.host().dealingSettings();
    // Until dealing is configured nothing happens; a forced look stays silent here too.
    if (!settings.configured)
        return;
    const Project& deck = m_seams.project();
    if (force) {
        // Only this copy gets the lowered counters and feeds the gather. The deck's own counters
        // stay as they are until look records the check.
        Project unspaced = deck;
        unspaced.lastBridgeCheckSerial = longAgo;
        unspaced.lastBridgeSerial = longAgo;
        std::optional<QList<Card>> candidates
            = BridgeScout::candidates(unspaced, BridgeScout::Frequency::Occasional, true);
        // No candidate list comes back, so the forced look tells the person to explore further and
        // stops.
        if (!candidates) {
            m_seams.notify(QStringLiteral("Explore a little deeper on two different paths first."));
            return;
        }
        look(deck, std::move(*candidates), true);
        return;
    }
    // Asked after every card that lands: the cards are looked at off the GUI thread, once
    // the deck's counters say it is time.
    if (!BridgeScout::mayLook(deck, settings.bridgeFrequency, false))
        return;
    // Set before the task is queued so that scouts asked meanwhile return early. The reply clears
    // it, and look sets it again for its own stage.
    dealing.setBridgeSearching(true);
    m_seams.host().taskRunner().runFor(
        m_seams.open().lifetime(),
        [snapshot = deck, frequency = settings.bridgeFrequency] {
            return std::make_pair(snapshot, BridgeScout::candidates(snapshot, frequency, false));
        },
        [this](const std::pair<Project, std::optional<QList<Card>>>& looked) {
            m_seams.dealingState().setBridgeSearching(false);
            // With no candidates, or a discarded session, the look ends with nothing shown.
            if (looked.second && !m_seams.discarded())
                look(looked.first, *looked.second, false);
        });
}

void BridgeFinder::look(const Project& snapshot, QList<Card> candidates, bool force)
{
    // Records the check at the last allocated serial (nextSerial minus one) without an undo step,
    // even when no bridge comes of it.
    m_seams.changeWithoutUndo([](Project& deck) { deck.lastBridgeCheckSerial = deck.nextSerial - 1; });
    m_seams.dealingState().setBridgeSearching(true);

    const Dealer dealer = m_seams.makeDealer(false);
    // Not tracked: cancelling deals never stops a bridge scout.
    m_seams.host().taskRunner().runFor(
        m_seams.open().lifetime(),
        [dealer, snapshot, candidates = std::move(candidates)] {
            return dealer.findBridge(snapshot, candidates);
        },
        [this, force](const Expected<std::optional<FoundBridge>, AIError>& found) { finish(force, found); });
}

void BridgeFinder::finish(bool force, const Expected<std::optional<FoundBridge>, AIError>& found)
{
    m_seams.dealingState().setBridgeSearching(false);
    // An error clears the flag above and, unless the look was forced and not cancelled, ends
    // silently.
    if (!found) {
        // A forced look says why it could not look; a scout of its own stays quiet.
        if (force && found.error().kind() != AIError::Kind::Cancelled)
            m_seams.notify(
                QStringLiteral("Couldn't look for a bridge — ") + found.error().headline().toLower() + u'.');
        return;
    }
    const std::optional<FoundBridge>& bridge = *found;
    const bool discarded = m_seams.discarded();
    const Project& deck = m_seams.project();
    // Either end may have been removed while the model worked; such a bridge is dropped.
    if (discarded || !bridge || !deck.cards.contains(bridge->from.id)
        || !deck.cards.contains(bridge->to.id)) {
        if (force && !discarded)
            m_seams.notify(QStringLiteral("No bridge worth interrupting you for — yet."));
        return;
    }
    place(bridge->from.id, bridge->to.id, bridge->card);
}

void BridgeFinder::place(const QUuid& fromID, const QUuid& toID, const GeneratedCard& generated)
{
    const Project& deck = m_seams.project();
    const Card* fromFound = deck.cards.find(fromID);
    const Card* toFound = deck.cards.find(toID);
    if (!fromFound || !toFound)
        return;
    const Card from = *fromFound;
    const Card to = *toFound;
    // Equal serials count from as the newer card.
    const Card& newer = from.serial >= to.serial ? from : to;
    const Card& older = from.serial >= to.serial ? to : from;

    Card card = DealtCard::make(generated, QUuid::createUuid(), CardOrigin::Bridge, m_seams.clock().now(),
        m_seams.open().profile().name);
    card.branch = -1;
    card.depth = 1;
    // Measured before placing, because card.height sets the size of the free spot asked for.
    m_seams.open().edits().measureEdited(card, false);
    // For example, newer centred at (0, 0) and older at (1000, 500) aims at (180, 90).
    const QPointF aim = newer.center() + bridgeAim * (older.center() - newer.center());
    const QPointF corner = CardLayout::placeFree(
        aim, QSizeF(CardGeometry::width, card.height), deck, m_seams.pendingRects(), { newer.frame() });
    card.x = corner.x();
    card.y = corner.y();

    // The card, both links, the counter and the pair key go in one copy committed as the single
    // undo step Bridge, so they undo together.
    Project after = deck;
    card.serial = after.allocateSerial();
    after.cards.insert(card.id, card);
    const Link fromLink { QUuid::createUuid(), from.id, card.id, LinkKind::Bridge };
    const Link toLink { QUuid::createUuid(), to.id, card.id, LinkKind::Bridge };
    after.links.append(fromLink);
    after.links.append(toLink);
    after.lastBridgeSerial = card.serial;
    after.bridgedPairs.append(BridgeScout::pairKey(from, to));
    m_seams.commit(std::move(after), QStringLiteral("Bridge"));

    DealingState& dealing = m_seams.dealingState();
    QHash<QUuid, CardEntrance> fresh = dealing.fresh();
    // The newer card's centre goes in as the entrance's point.
    fresh.insert(card.id, CardEntrance { newer.center(), bridgeDelay, true, false, {}, 0 });
    dealing.setFresh(std::move(fresh));
    dealing.setFreshLinks(dealing.freshLinks() + QSet<QUuid> { fromLink.id, toLink.id });
    m_seams.clearFreshLater({ card.id });
    // The Show action may fire after the deck closes; the guarded pointer to its lifetime object
    // turns the reveal into nothing then.
    const QPointer<QObject> alive(m_seams.open().lifetime());
    const QUuid id = card.id;
    m_seams.notify(QStringLiteral("Two of your paths just met"), QStringLiteral("Show"),
        OpenDeck::noticeSeconds, [this, alive, id] {
            if (alive)
                m_seams.open().navigator().reveal(id, true);
        });
}

} // namespace qh
