// ProjectSession's members for bridges between distant cards, connections and decisions,
// and a new starting thought or dealer.
#include "Session/ProjectSession.h"

#include "Dealing/BridgeScout.h"
#include "Layout/CardLayout.h"
#include "Session/DealtCard.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

// Bridges the model finds between branches, the person's own connections and
// decisions, a new starting thought and a new dealer.

namespace {

// A bridge lands near the newer card, this far along the way to the older one.
constexpr double bridgeAim = 0.18;
// Passed as the bridge card's CardEntrance value in placeBridge, next to the newer card's center.
constexpr double bridgeDelay = 0.5;
// Lets a forced look pass the spacing gates whatever the deck's counters say.
constexpr qint64 longAgo = -100;

} // namespace

// MARK: Bridges

void ProjectSession::scoutBridges(bool force)
{
    // Only one bridge search runs at a time. The flag is set before any work goes off the GUI
    // thread, and finishScout or the scout's reply clears it.
    if (m_dealingController.state().bridgeSearching())
        return;
    const DealingSettings settings = m_host.dealingSettings();
    // Without configured dealing settings nothing is looked at, even when the person forces a
    // look.
    if (!settings.configured)
        return;
    if (force) {
        // The spacing counters are pushed back only on a copy, so m_project keeps its real
        // counters. The candidates for a forced look are picked here on the calling thread.
        Project unspaced = m_project;
        unspaced.lastBridgeCheckSerial = longAgo;
        unspaced.lastBridgeSerial = longAgo;
        std::optional<QList<Card>> candidates
            = BridgeScout::candidates(unspaced, BridgeScout::Frequency::Occasional, true);
        // No candidates means the deck has too little to bridge, so the forced look explains why
        // it stops.
        if (!candidates) {
            notify(QStringLiteral("Explore a little deeper on two different paths first."));
            return;
        }
        lookForBridge(m_project, std::move(*candidates), true);
        return;
    }
    // Asked after every card that lands: the cards are looked at off the GUI thread, once
    // the deck's counters say it is time.
    if (!BridgeScout::mayLook(m_project, settings.bridgeFrequency, false))
        return;
    // Set before the copy goes off thread, so a second call that comes in meanwhile returns at the
    // first guard.
    m_dealingController.state().setBridgeSearching(true);
    // The worker gets a copy of the deck, not the session, so edits made while it looks cannot
    // race it. Its reply runs back on the session through runOffThread.
    runOffThread([snapshot = m_project, frequency = settings.bridgeFrequency]() {
        std::optional<QList<Card>> candidates = BridgeScout::candidates(snapshot, frequency, false);
        return [snapshot, candidates = std::move(candidates)](ProjectSession& session) {
            // Cleared on every reply, even when nothing was found, so later scouts are not
            // blocked. lookForBridge sets it again when it goes on to ask the model.
            session.m_dealingController.state().setBridgeSearching(false);
            if (candidates && !session.m_discarded)
                session.lookForBridge(snapshot, *candidates, false);
        };
    });
}

void ProjectSession::lookForBridge(const Project& snapshot, QList<Card> candidates, bool force)
{
    // The check is recorded before the model is asked, so spacing counts from now even if the look
    // fails. For example, with nextSerial 42 the check serial becomes 41.
    changeWithoutUndo([](Project& deck) { deck.lastBridgeCheckSerial = deck.nextSerial - 1; });
    m_dealingController.state().setBridgeSearching(true);

    const Dealer dealer = makeDealer(false);
    // Not tracked: cancelling deals never stops a bridge scout.
    runOffThread([dealer, snapshot, candidates = std::move(candidates),
                     force]() -> std::function<void(ProjectSession&)> {
        // Runs on the worker with the snapshot. The result is an error, no bridge (nullopt), or a
        // bridge naming its two cards and the card to add.
        Expected<std::optional<FoundBridge>, AIError> found = dealer.findBridge(snapshot, candidates);
        return [force, found](ProjectSession& session) { session.finishScout(force, found); };
    });
}

void ProjectSession::finishScout(bool force, const Expected<std::optional<FoundBridge>, AIError>& found)
{
    m_dealingController.state().setBridgeSearching(false);
    if (!found) {
        // A forced look says why it could not look; a scout of its own stays quiet.
        if (force && found.error().kind() != AIError::Kind::Cancelled)
            notify(
                QStringLiteral("Couldn't look for a bridge — ") + found.error().headline().toLower() + u'.');
        return;
    }
    const std::optional<FoundBridge>& bridge = *found;
    // The deck may have changed since the snapshot. If either end card is gone, the bridge is
    // dropped, and so is any result for a discarded session.
    if (m_discarded || !bridge || !m_project.cards.contains(bridge->from.id)
        || !m_project.cards.contains(bridge->to.id)) {
        if (force && !m_discarded)
            notify(QStringLiteral("No bridge worth interrupting you for — yet."));
        return;
    }
    placeBridge(bridge->from.id, bridge->to.id, bridge->card);
}

void ProjectSession::placeBridge(const QUuid& fromID, const QUuid& toID, const GeneratedCard& generated)
{
    const Card* fromFound = m_project.cards.find(fromID);
    const Card* toFound = m_project.cards.find(toID);
    if (!fromFound || !toFound)
        return;
    // Copied because the change below replaces m_project, which would leave the found pointers
    // dangling.
    const Card from = *fromFound;
    const Card to = *toFound;
    // On equal serials, from counts as the newer card.
    const Card& newer = from.serial >= to.serial ? from : to;
    const Card& older = from.serial >= to.serial ? to : from;

    Card card
        = DealtCard::make(generated, QUuid::createUuid(), CardOrigin::Bridge, m_clock.now(), profile().name);
    // The bridge card sits on no branch (branch -1) at depth 1.
    card.branch = -1;
    card.depth = 1;
    // Measured before placing so that card.height is known when a free spot is picked.
    edits().measureEdited(card, false);
    // Example: with the newer card at (0,0) and the older at (1000,500), the aim is (180,90).
    const QPointF aim = newer.center() + bridgeAim * (older.center() - newer.center());
    const QPointF corner = CardLayout::placeFree(aim, QSizeF(CardGeometry::width, card.height), m_project,
        m_dealingController.pendingRects(), { newer.frame() });
    card.x = corner.x();
    card.y = corner.y();

    // The new card, both links and the bridge bookkeeping all go in as one undo step named Bridge.
    Project after = m_project;
    // The serial is taken from the copy that gets committed, so lastBridgeSerial matches the
    // card's own serial.
    card.serial = after.allocateSerial();
    after.cards.insert(card.id, card);
    const Link fromLink { QUuid::createUuid(), from.id, card.id, LinkKind::Bridge };
    const Link toLink { QUuid::createUuid(), to.id, card.id, LinkKind::Bridge };
    after.links.append(fromLink);
    after.links.append(toLink);
    after.lastBridgeSerial = card.serial;
    after.bridgedPairs.append(BridgeScout::pairKey(from, to));
    changeTo(std::move(after), QStringLiteral("Bridge"));

    // The card enters from the newer card's center, and both links are marked fresh.
    // clearFreshLater later removes the card's fresh mark.
    QHash<QUuid, CardEntrance> fresh = m_dealingController.state().fresh();
    fresh.insert(card.id, CardEntrance { newer.center(), bridgeDelay, true, false, {}, 0 });
    m_dealingController.state().setFresh(std::move(fresh));
    m_dealingController.state().setFreshLinks(
        m_dealingController.state().freshLinks() + QSet<QUuid> { fromLink.id, toLink.id });
    clearFreshLater({ card.id });
    // The notice's Show action can fire after the session is gone. The QPointer turns that case
    // into nothing.
    QPointer<ProjectSession> self(this);
    const QUuid id = card.id;
    notify(QStringLiteral("Two of your paths just met"), QStringLiteral("Show"), noticeSeconds, [self, id] {
        if (self)
            self->navigator().reveal(id, true);
    });
}

// MARK: Connections and decisions

void ProjectSession::connectCards(const QUuid& a, const QUuid& b)
{
    const Card* first = m_project.cards.find(a);
    const Card* second = m_project.cards.find(b);
    // Self links and unknown ids are ignored.
    if (a == b || !first || !second)
        return;
    // Any existing link between the two cards, in either direction and of any kind, stops a
    // duplicate.
    for (const Link& link : std::as_const(m_project.links)) {
        if ((link.from == a && link.to == b) || (link.from == b && link.to == a))
            return;
    }
    // A parent and its child are already joined by the tree, so no user link is added.
    if (first->parentID == b || second->parentID == a)
        return;
    change(QStringLiteral("Connect"), [&](Project& deck) {
        deck.links.append(Link { QUuid::createUuid(), a, b, LinkKind::User });
    });
}

void ProjectSession::disconnectLink(const QUuid& linkID)
{
    // An id that matches no link removes nothing.
    change(QStringLiteral("Disconnect"),
        [&](Project& deck) { deck.links.removeIf([&](const Link& link) { return link.id == linkID; }); });
}

void ProjectSession::toggleDecision(const QUuid& id)
{
    const Card* card = m_project.cards.find(id);
    if (!card)
        return;
    // Marking a card as a decision also clears its set-aside state. Unmarking leaves that state as
    // it is.
    const bool deciding = !card->decided;
    change(deciding ? QStringLiteral("Mark as Decision") : QStringLiteral("Unmark Decision"),
        [&](Project& deck) {
            deck.cards.update(id, [&](Card& c) {
                c.decided = deciding;
                if (deciding) {
                    c.setAside.reset();
                    c.setAsideReason.reset();
                }
            });
        });
}

// MARK: Starting thought and dealer

void ProjectSession::rethink(const QString& thought, bool forceRedeal)
{
    // The root editor closes even when the new thought changes nothing.
    m_panels.setEditingRoot(false);
    const QString text = thought.trimmed();
    const std::optional<Card> root = m_project.root();
    // Nothing happens without a root or with blank text. Nothing happens either when the same
    // title comes back without forceRedeal.
    if (!root || text.isEmpty() || (!forceRedeal && text == root->title))
        return;
    // All deals and every card's builds are stopped, and pending and fresh state cleared, before
    // the deck is replaced by its root.
    cancelAll();
    QSet<QUuid> everything;
    for (const Card& card : std::as_const(m_project.cards))
        everything.insert(card.id);
    stopBuilds(everything);
    m_dealingController.state().setPending({});
    m_dealingController.state().setFresh({});
    const qsizetype before = m_project.cards.size();

    Card updated = *root;
    updated.title = text;
    updated.editedAt = m_clock.now();
    edits().measureEdited(updated, false);
    // One undo step leaves only the retitled root. It clears links, resets both bridge counters
    // and the bridged pairs, and takes a provisional name from the text.
    change(QStringLiteral("Change Starting Thought"), [&](Project& deck) {
        deck.cards = {};
        deck.cards.insert(updated.id, updated);
        deck.links.clear();
        deck.lastBridgeCheckSerial = 0;
        deck.lastBridgeSerial = 0;
        deck.bridgedPairs.clear();
        deck.name = provisionalName(text);
    });
    m_view.setSelection({});
    m_view.setFocusID(updated.id);

    dealOpening();
    // Only this deal joins the step; a refused one leaves nothing to join.
    std::optional<QUuid> deal;
    // Only the first pending Deal slot is joined. With none, joinRethink gets nullopt.
    for (const PendingSlot& slot : std::as_const(m_dealingController.state().pending())) {
        if (std::holds_alternative<PendingSlot::Deal>(slot.kind)) {
            deal = m_dealingController.tasks().taskFor(slot.id);
            break;
        }
    }
    m_dealingController.joinRethink(deal);

    // Undo is offered only if the old deck had at least one card besides its root.
    if (before >= 2)
        offerUndo(QStringLiteral("Dealt fresh cards for your new thought"));
}

void ProjectSession::setDealer(const QString& id)
{
    // Choosing the current dealer again makes no undo step and no notice.
    if (m_project.dealerID == id)
        return;
    change(QStringLiteral("Change Dealer"), [&](Project& deck) { deck.dealerID = id; });
    notify(m_host.dealerProfile(id).name + QStringLiteral(" is dealing now"));
}

} // namespace qh
