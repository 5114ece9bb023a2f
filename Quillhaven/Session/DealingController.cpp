/*
 * Turns requests for new cards into placeholder slots on the table, asks a dealer for the cards
 * off to the side, and swaps each slot for a real card when its answer returns. The opening hand,
 * walking a door and another direction each build `PendingSlot`s, add them to the shared pending
 * list in `m_state`, and hand `trackDeal` a job that returns either `fail` or a finish step to run
 * afterwards. The finish steps re-check that the slot, its parent and, for a door, the door still
 * exist, then place the card, commit the deck with an undo name and record its entrance.
 * Cancelling, dismissing and retrying all work on that same pending list, so a slot that has left
 * it is treated as cancelled.
 */
#include "Session/DealingController.h"

#include "Session/DealingSeams.h"

#include "Dealing/Dealer.h"
#include "Layout/CardLayout.h"
#include "Model/Project.h"
#include "Session/DealtCard.h"
#include "Sources/SourceReader.h"
#include "Support/SessionClock.h"

#include <algorithm>

namespace qh {

DealingController::DealingController(
    DealingSeams& seams, const Motion& motion, SessionClock& clock, std::function<void()> slotsAssigned)
    : m_seams(seams)
    , m_clock(clock)
    , m_state(motion, clock, std::move(slotsAssigned))
{
}

// MARK: Slots on the table

QList<QRectF> DealingController::pendingRects(const std::optional<QUuid>& except) const
{
    // Rects of every slot still waiting, so a new slot or card is placed clear of them; `except`
    // leaves out the slot being replaced, which would otherwise block its own card.
    QList<QRectF> rects;
    for (const PendingSlot& slot : m_state.pending()) {
        if (slot.id != except)
            rects.append(slot.rect);
    }
    return rects;
}

void DealingController::appendSlot(PendingSlot slot)
{
    // The slot is added inside an eased animation so it grows onto the table rather than popping
    // in.
    m_seams.runAnimated(Motion::easeOut(0.2), [&] {
        QList<PendingSlot> slots = m_state.pending();
        slots.append(std::move(slot));
        m_state.setPending(std::move(slots));
    });
}

void DealingController::removeSlots(const QSet<QUuid>& ids)
{
    // Slots whose IDs are not pending are ignored, so removing the same ID twice does no harm.
    QList<PendingSlot> slots = m_state.pending();
    slots.removeIf([&](const PendingSlot& slot) { return ids.contains(slot.id); });
    m_state.setPending(std::move(slots));
}

// MARK: Previews, failure, another try, cancelling and dismissing

void DealingController::showPreviews(const QList<QUuid>& slotIDs, const QList<PartialCard>& cards)
{
    // Previews arrive as lists parallel to `slotIDs`: the card at index i belongs to the slot with
    // ID `slotIDs[i]`.
    QList<PendingSlot> slots = m_state.pending();
    bool changed = false;
    for (PendingSlot& slot : slots) {
        const qsizetype i = slotIDs.indexOf(slot.id);
        // A card shows on its slot once it has a title; a failed slot shows its error.
        if (i < 0 || i >= cards.size() || slot.error || cards.at(i).isEmpty() || slot.preview == cards.at(i))
            continue;
        slot.preview = cards.at(i);
        changed = true;
    }
    // The state is written only when a preview really changed, so a stream that repeats the same
    // text does not keep redrawing the table.
    if (changed)
        m_state.setPreviews(std::move(slots));
}

bool DealingController::showedPreview(const QUuid& slotID) const
{
    // True only while the slot is still pending and holds a preview; `arriveHand` and
    // `finishExplore` use it to skip a second entrance for a card already drawn on its slot.
    return std::any_of(m_state.pending().begin(), m_state.pending().end(),
        [&](const PendingSlot& slot) { return slot.id == slotID && slot.preview; });
}

void DealingController::fail(const QList<QUuid>& slotIDs, const AIError& error)
{
    const QSet<QUuid> ids(slotIDs.begin(), slotIDs.end());
    // A cancelled request leaves nothing to show, so its slots simply go; every other error stays
    // on the slot so the person can retry it.
    if (error.kind() == AIError::Kind::Cancelled) {
        removeSlots(ids);
        return;
    }
    QList<PendingSlot> slots = m_state.pending();
    QHash<QUuid, CardEntrance> fresh = m_state.fresh();
    for (const QUuid& id : slotIDs) {
        const auto slot
            = std::find_if(slots.begin(), slots.end(), [&](const PendingSlot& s) { return s.id == id; });
        if (slot == slots.end())
            continue;
        slot->error = error;
        // The error replaces any half-streamed preview, and the slot loses its entrance so no card
        // flies in for it.
        slot->preview.reset();
        fresh.remove(id);
    }
    m_state.setPending(std::move(slots));
    m_state.setFresh(std::move(fresh));
    // A missing key is shown once as the need for a key, not as an error on each slot, so the
    // slots are removed after all.
    if (error.kind() == AIError::Kind::MissingKey) {
        removeSlots(ids);
        m_state.setNeedsKey(true);
    }
}

void DealingController::retry(const QUuid& slotID)
{
    QList<PendingSlot> slots = m_state.pending();
    const auto found
        = std::find_if(slots.begin(), slots.end(), [&](const PendingSlot& s) { return s.id == slotID; });
    if (found == slots.end())
        return;
    // While the model still cannot be reached, retrying only refreshes the slot's error instead of
    // starting a request bound to fail.
    if (const std::optional<AIError> readiness = m_seams.readinessError()) {
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_state.setNeedsKey(true);
        found->error = *readiness;
        m_state.setPending(std::move(slots));
        return;
    }
    // A failed opening slot stands for the whole hand, so the whole opening is dealt again;
    // `dealOpening` clears the old hand's slots itself.
    if (std::holds_alternative<PendingSlot::Deal>(found->kind)) {
        dealOpening();
        return;
    }
    if (const auto* source = std::get_if<PendingSlot::FromSource>(&found->kind)) {
        const QUuid sourceID = source->sourceID;
        // Every slot from the same source goes before the source is dealt again, so the new deal
        // does not stack on top of the failed slots.
        slots.removeIf([&](const PendingSlot& s) {
            const auto* other = std::get_if<PendingSlot::FromSource>(&s.kind);
            return other && other->sourceID == sourceID;
        });
        m_state.setPending(std::move(slots));
        m_seams.dealFromSource(sourceID);
        return;
    }
    // Door and another-direction slots are retried where they stand: the error and preview are
    // cleared and the same slot is asked for again.
    found->error.reset();
    found->preview.reset();
    const PendingSlot again = *found;
    m_state.setPending(std::move(slots));
    runExplore(again);
}

void DealingController::cancelSlot(const QUuid& slotID)
{
    // One task may feed several slots, as the three of an opening hand do; cancelling any one
    // cancels the task and removes all of its slots.
    const QUuid taskID = m_tasks.taskFor(slotID);
    QSet<QUuid> ids { slotID };
    for (const QUuid& id : m_tasks.slotsOf(taskID))
        ids.insert(id);
    m_tasks.cancel(taskID);
    removeSlots(ids);
    QHash<QUuid, CardEntrance> fresh = m_state.fresh();
    QSet<QUuid> links = m_state.freshLinks();
    for (const QUuid& id : std::as_const(ids)) {
        m_tasks.forgetSlot(id);
        fresh.remove(id);
        links.remove(id);
    }
    m_state.setFresh(std::move(fresh));
    m_state.setFreshLinks(std::move(links));
    // A walk that no longer exists cannot be the latest, so a later `finishExplore` of an older
    // walk counts as the latest again.
    if (m_latestDoorSlot && ids.contains(*m_latestDoorSlot))
        m_latestDoorSlot.reset();
}

void DealingController::cancelDeal()
{
    // The IDs are gathered first because `cancelSlot` rewrites the pending list that this loop
    // reads.
    QList<QUuid> deals;
    for (const PendingSlot& slot : std::as_const(m_state.pending())) {
        if (std::holds_alternative<PendingSlot::Deal>(slot.kind))
            deals.append(slot.id);
    }
    for (const QUuid& id : std::as_const(deals))
        cancelSlot(id);
}

void DealingController::dismissSlot(const QUuid& slotID)
{
    // The slot's kind must be read before `cancelSlot`, which removes the slot from the pending
    // list.
    std::optional<PendingSlot::Kind> kind;
    for (const PendingSlot& slot : std::as_const(m_state.pending())) {
        if (slot.id == slotID) {
            kind = slot.kind;
            break;
        }
    }
    cancelSlot(slotID);
    // A slot that was no longer pending was already gone, so there is nothing more to sweep.
    if (!kind)
        return;
    const auto* source = std::get_if<PendingSlot::FromSource>(&*kind);
    const bool deal = std::holds_alternative<PendingSlot::Deal>(*kind);
    if (!source && !deal)
        return;
    // Dismissing one slot of a hand or of a source dismisses its siblings too: every opening slot,
    // or every slot from the same source, including any in a failed state left behind by another
    // task.
    m_seams.runAnimated(Motion::easeOut(0.2), [&] {
        QList<PendingSlot> slots = m_state.pending();
        slots.removeIf([&](const PendingSlot& s) {
            if (deal)
                return std::holds_alternative<PendingSlot::Deal>(s.kind);
            const auto* other = std::get_if<PendingSlot::FromSource>(&s.kind);
            return other && other->sourceID == source->sourceID;
        });
        m_state.setPending(std::move(slots));
    });
}

// MARK: Starting deals

namespace {

// How many links in a title or label are looked for; any one found marks the slot as reading a
// link.
constexpr int linkLimit = 4;
// The opening deal always asks for three cards, with one slot reserved for each.
constexpr int handSize = 3;

// Finds a door on a card by ID, or null when the card no longer has it; both finish steps use this
// to drop a slot whose door was removed while it was dealt.
const Door* doorOf(const Card& card, const QUuid& doorID)
{
    for (const Door& door : card.doors) {
        if (door.id == doorID)
            return &door;
    }
    return nullptr;
}

} // namespace

void DealingController::dealOpening()
{
    // Without a root card there is nothing to deal from, so the call does nothing.
    if (!m_seams.dealtDeck().root())
        return;
    m_state.setNeedsKey(false);
    QList<PendingSlot> others = m_state.pending();
    // Any earlier opening slots, failed or waiting, are replaced by the new hand rather than added
    // to.
    others.removeIf(
        [](const PendingSlot& slot) { return std::holds_alternative<PendingSlot::Deal>(slot.kind); });
    m_state.setPending(std::move(others));

    const std::optional<AIError> readiness = m_seams.readinessError();
    // The root is measured again before dealing and the deck is committed only when its height
    // changed, with no undo name, so the slots placed below it start from its real size.
    if (!readiness) {
        Card root = *m_seams.dealtDeck().root();
        const double stored = root.height;
        m_seams.measureDealt(root, true);
        if (root.height != stored) {
            Project after = m_seams.dealtDeck();
            after.cards.insert(root.id, root);
            m_seams.commitDealt(std::move(after), std::nullopt);
        }
    }

    const Project& deck = m_seams.dealtDeck();
    const Card root = *deck.root();
    const DealingSettings settings = m_seams.dealingSettings();
    const bool web = settings.webAvailable && settings.webAlways;
    const bool link = !SourceReader::links(root.title, linkLimit).isEmpty();
    QList<PendingSlot> hand;
    QList<QRectF> reserved;
    QList<QUuid> ids;
    // Each slot is placed as a child of the root in branch `index`, with the slots already made
    // reserved, so the three stand side by side: slot 2 avoids the rects of slots 0 and 1.
    for (int index = 0; index < handSize; ++index) {
        const QPointF corner
            = CardLayout::placeChild(root, PendingSlot::size, index, deck, reserved, std::nullopt);
        PendingSlot slot;
        slot.id = QUuid::createUuid();
        slot.kind = PendingSlot::Deal { index };
        slot.parentID = root.id;
        slot.branch = index;
        slot.rect = QRectF(corner, PendingSlot::size);
        // Only the first slot shows an error, since all three fail together and one message is
        // enough.
        slot.showsError = index == 0;
        slot.web = web;
        slot.link = link;
        slot.createdAt = m_clock.now();
        reserved.append(slot.rect);
        ids.append(slot.id);
        hand.append(slot);
    }
    // The hand is built before the readiness check but thrown away when the model is not ready;
    // the error is only reported.
    if (readiness) {
        m_seams.reactToError(*readiness, false);
        return;
    }
    m_seams.runAnimated(Motion::easeOut(0.25), [&] { m_state.setPending(m_state.pending() + hand); });
    QList<QRectF> places;
    for (const PendingSlot& slot : std::as_const(hand))
        places.append(slot.rect);
    m_seams.showDealt(places);

    // The dealer works on a copy of the deck as it stood when the hand was asked for, so edits
    // made meanwhile do not reach the request.
    const Project snapshot = deck;
    const Dealer dealer = m_seams.makeDealer(false);
    const QUuid taskID = QUuid::createUuid();
    const PartialTextCallback previews = m_seams.previewsFor(ids);
    // The job runs with a cancellation token and returns the step to take afterwards: `fail` for
    // all three slots on error, or `finishOpening` with the dealt cards.
    m_seams.trackDeal(taskID, ids,
        [this, dealer, snapshot, web, ids, taskID, previews](
            const CancellationToken& token) -> std::function<void()> {
            Expected<GeneratedDeal, AIError> dealt = dealer.deal(snapshot, handSize, web, previews, token);
            if (!dealt)
                return [this, ids, error = dealt.error()] { fail(ids, error); };
            return [this, ids, taskID, deal = *dealt] { finishOpening(deal, ids, taskID); };
        });
}

void DealingController::finishOpening(
    const GeneratedDeal& deal, const QList<QUuid>& slotIDs, const QUuid& taskID)
{
    // A deal tied to a rethink commits with no undo name of its own, so it does not make a
    // separate "Deal" step.
    const bool joinsRethink = m_rethinkDeal == taskID;
    if (joinsRethink)
        m_rethinkDeal.reset();
    const std::optional<Card> root = m_seams.dealtDeck().root();
    const bool anyPending = std::any_of(m_state.pending().begin(), m_state.pending().end(),
        [&](const PendingSlot& slot) { return slotIDs.contains(slot.id); });
    // The hand is dropped when dealing was discarded, the root is gone, or every one of its slots
    // was cancelled or dismissed meanwhile.
    if (m_seams.dealingDiscarded() || !root || !anyPending)
        return;

    Project after = m_seams.dealtDeck();
    const QList<QUuid> placed = placeHand(deal.cards, slotIDs, *root, after);
    // A title from the dealer replaces the deck's name only while it is still the provisional name
    // made from the root's title, so a name the person chose is kept.
    if (deal.deckTitle && after.name == m_seams.provisionalDeckName(root->title))
        after.name = *deal.deckTitle;
    m_seams.commitDealt(
        std::move(after), joinsRethink ? std::nullopt : std::optional<QString>(QStringLiteral("Deal")));
    arriveHand(placed, root->center(), slotIDs);
    // Measured, the cards may stand taller than their slots did.
    QList<QRectF> frames;
    // Frames are read back from the committed deck because measuring may have made the cards
    // taller than their slots.
    for (const QUuid& id : placed) {
        if (const Card* card = m_seams.dealtDeck().cards.find(id))
            frames.append(card->frame());
    }
    m_seams.showDealt(frames);
}

QList<QUuid> DealingController::placeHand(
    const QList<GeneratedCard>& cards, const QList<QUuid>& slotIDs, const Card& parent, Project& after)
{
    const QDateTime now = m_clock.now();
    const QString dealerName = m_seams.profile().name;
    QList<std::pair<Card, PendingSlot>> hand;
    // Cards and slots are paired by index up to the shorter list; if three cards come back for two
    // slots, only two are placed.
    for (qsizetype i = 0; i < cards.size() && i < slotIDs.size(); ++i) {
        const auto slot = std::find_if(m_state.pending().begin(), m_state.pending().end(),
            [&](const PendingSlot& s) { return s.id == slotIDs[i]; });
        if (slot == m_state.pending().end())
            continue; // cancelled meanwhile
        // Each card takes its slot's ID, which is why the entrance and preview lookups can use the
        // card's ID as the slot's.
        Card card = DealtCard::make(cards[i], slot->id, CardOrigin::Ai, now, dealerName);
        card.serial = after.allocateSerial();
        card.parentID = parent.id;
        card.branch = slot->branch;
        card.depth = parent.depth + 1;
        // A card that streamed a preview keeps the door IDs that preview showed, so doors seen on
        // the slot are the same doors on the card.
        if (slot->preview)
            DealtCard::takePreviewDoorIDs(card, slot->id);
        // Their stale marks are worked out as the hand is committed, on the deck it lands in.
        m_seams.measureDealt(card, false);
        hand.append({ card, *slot });
    }

    // Each card placed stands in the way of the next.
    QList<QUuid> placed;
    // Placing runs after every card is made and measured, and each card goes into `after` before
    // the next is placed, so later cards are kept clear of earlier ones.
    for (auto& [card, slot] : hand) {
        const QPointF corner
            = DealtCard::placeAtSlot(card, slot.rect, parent, slot.branch, after, pendingRects(slot.id));
        card.x = corner.x();
        card.y = corner.y();
        after.cards.insert(card.id, card);
        placed.append(card.id);
    }
    return placed;
}

void DealingController::arriveHand(const QList<QUuid>& placed, QPointF from, const QList<QUuid>& slotIDs)
{
    QHash<QUuid, CardEntrance> fresh = m_state.fresh();
    // Entrances are staggered by position: the third card placed waits twice `handStagger` before
    // it flies in from the root's center.
    for (qsizetype p = 0; p < placed.size(); ++p) {
        // A card already drawn on its slot as it streamed makes no second entrance.
        if (!fresh.contains(placed[p]))
            fresh.insert(placed[p],
                CardEntrance {
                    from, double(p) * PendingSlot::handStagger, false, showedPreview(placed[p]), {}, 0 });
    }
    m_state.setFresh(std::move(fresh));
    // The slots are removed only after the cards are in the deck and have entrances, so the table
    // never shows a gap between slot and card.
    m_seams.runAnimated(
        Motion::easeOut(0.2), [&] { removeSlots(QSet<QUuid>(slotIDs.begin(), slotIDs.end())); });
    m_seams.clearFreshLater(placed);
}

// MARK: Walking a door

void DealingController::walkDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web)
{
    const DealingSettings settings = m_seams.dealingSettings();
    // Either the press (Alt) or the setting asks for the deeper model.
    const bool slotDeep = deep || settings.deepByDefault;
    const Card* found = m_seams.dealtDeck().cards.find(cardID);
    const Door* foundDoor = found ? doorOf(*found, doorID) : nullptr;
    if (!foundDoor)
        return;
    const Card card = *found;
    const Door door = *foundDoor;
    // A door that already leads to a card in the deck is not dealt again; its card is shown
    // instead. `finishExplore` sets this target.
    if (door.targetID && m_seams.dealtDeck().cards.contains(*door.targetID)) {
        m_seams.revealWalked(*door.targetID);
        return;
    }
    const PendingSlot::Kind kind = PendingSlot::Door { cardID, doorID };
    // At most one slot waits behind a door: pressing it again retries a failed slot and otherwise
    // does nothing.
    for (const PendingSlot& slot : std::as_const(m_state.pending())) {
        if (slot.kind == kind) {
            if (slot.error)
                retry(slot.id);
            return;
        }
    }

    m_seams.focusWalked(cardID);
    // Children of the root each open a new branch; a card further down passes its own branch on.
    const qint64 branch = card.origin == CardOrigin::Root ? m_seams.nextRootBranch() : card.branch;
    std::optional<double> fromY;
    // When the door's place on the card is known, the slot is placed level with it, at the card's
    // top plus that offset.
    if (const std::optional<double> anchor = m_seams.doorAnchor(card, doorID))
        fromY = card.y + *anchor;
    const QPointF corner
        = CardLayout::placeChild(card, PendingSlot::size, branch, m_seams.dealtDeck(), pendingRects(), fromY);
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.kind = kind;
    slot.parentID = cardID;
    slot.branch = branch;
    slot.rect = QRectF(corner, PendingSlot::size);
    slot.label = door.label;
    slot.deep = slotDeep;
    // Web search needs to be available, and then either asked for with Ctrl or always on.
    slot.web = settings.webAvailable && (web || settings.webAlways);
    slot.link = !SourceReader::links(door.label, linkLimit).isEmpty();
    slot.createdAt = m_clock.now();

    // Unlike the other deals, a failed readiness check while walking a door also opens the model
    // settings.
    if (const std::optional<AIError> readiness = m_seams.readinessError()) {
        m_seams.reactToError(*readiness, false);
        m_seams.openModelSettings();
        return;
    }
    QSet<QUuid> links = m_state.freshLinks();
    links.insert(slot.id);
    m_state.setFreshLinks(std::move(links));
    // Recorded so that `finishExplore` can tell whether this walk is still the most recent one.
    setLatestDoorSlot(slot.id);
    appendSlot(slot);
    runExplore(slot);
}

void DealingController::dealAnotherDirection()
{
    const std::optional<Card> root = m_seams.dealtDeck().root();
    if (!root)
        return;
    // Only one another-direction slot may wait at a time; asking again while one is pending does
    // nothing.
    for (const PendingSlot& slot : std::as_const(m_state.pending())) {
        if (std::holds_alternative<PendingSlot::Another>(slot.kind))
            return;
    }
    const DealingSettings settings = m_seams.dealingSettings();
    const qint64 branch = m_seams.nextRootBranch();
    const QPointF corner = CardLayout::placeChild(
        *root, PendingSlot::size, branch, m_seams.dealtDeck(), pendingRects(), std::nullopt);
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.kind = PendingSlot::Another {};
    slot.parentID = root->id;
    slot.branch = branch;
    slot.rect = QRectF(corner, PendingSlot::size);
    slot.web = settings.webAvailable && settings.webAlways;
    slot.createdAt = m_clock.now();
    if (const std::optional<AIError> readiness = m_seams.readinessError()) {
        m_seams.reactToError(*readiness, false);
        return;
    }
    appendSlot(slot);
    runExplore(slot);
}

void DealingController::runExplore(const PendingSlot& slot)
{
    const Project snapshot = m_seams.dealtDeck();
    const Dealer dealer = m_seams.makeDealer(slot.deep);
    // The card flies in from where its parent stood when it was asked for.
    const Card* parent = snapshot.cards.find(slot.parentID);
    // The slot's own center stands in when the parent is not in the snapshot.
    const QPointF from = parent ? parent->center() : slot.rect.center();
    const PartialTextCallback previews = m_seams.previewsFor({ slot.id });
    // The slot's ID doubles as its task ID, one slot per task, which is how `cancelSlot` finds it.
    m_seams.trackDeal(slot.id, { slot.id },
        [this, dealer, snapshot, slot, from, previews](
            const CancellationToken& token) -> std::function<void()> {
            // The answer starts as an unreadable error; any slot that is not behind a door is
            // asked for another direction.
            Expected<GeneratedCard, AIError> answer = Unexpected(AIError::unreadable());
            if (const auto* door = std::get_if<PendingSlot::Door>(&slot.kind))
                answer = dealer.explore(snapshot, door->cardID, door->doorID, slot.web, previews, token);
            else
                answer = dealer.anotherDirection(snapshot, slot.web, previews, token);
            const QUuid id = slot.id;
            if (!answer)
                return [this, id, error = answer.error()] { fail({ id }, error); };
            return [this, id, from, card = *answer] { finishExplore(id, card, from); };
        });
}

void DealingController::finishExplore(
    const QUuid& slotID, const GeneratedCard& generated, QPointF parentCenter)
{
    // Nothing is placed once dealing was discarded; the slot is left as it is.
    if (m_seams.dealingDiscarded())
        return;
    const Project& deck = m_seams.dealtDeck();
    const auto slotAt = std::find_if(m_state.pending().begin(), m_state.pending().end(),
        [&](const PendingSlot& s) { return s.id == slotID; });
    const bool gone = slotAt == m_state.pending().end();
    const Card* parentFound = gone ? nullptr : deck.cards.find(slotAt->parentID);
    const auto* doorKind = gone ? nullptr : std::get_if<PendingSlot::Door>(&slotAt->kind);
    // The card is dropped, and its slot with it, when the slot was cancelled, the parent was
    // deleted, or the walked door was removed from the parent meanwhile.
    if (!parentFound || (doorKind && !doorOf(*parentFound, doorKind->doorID))) {
        removeSlots({ slotID });
        return;
    }
    const PendingSlot slot = *slotAt;
    const Card parent = *parentFound;
    const std::optional<QUuid> walked = doorKind ? std::optional(doorKind->doorID) : std::nullopt;
    const QString undoName = walked ? QStringLiteral("Open Door") : QStringLiteral("Deal Another Direction");

    Project after = deck;
    Card card = DealtCard::make(generated, slot.id, CardOrigin::Ai, m_clock.now(), m_seams.profile().name);
    card.serial = after.allocateSerial();
    card.parentID = parent.id;
    card.viaDoorID = walked;
    card.branch = slot.branch;
    card.depth = parent.depth + 1;
    if (slot.preview)
        DealtCard::takePreviewDoorIDs(card, slot.id);
    // Its stale marks are worked out as it is committed, on the deck it lands in.
    m_seams.measureDealt(card, false);
    const QPointF corner
        = DealtCard::placeAtSlot(card, slot.rect, parent, slot.branch, after, pendingRects(slot.id));
    card.x = corner.x();
    card.y = corner.y();
    // The card records the model that made it, the deeper one when the slot asked for it.
    card.model = m_seams.dealingSettings().modelID(slot.deep);
    if (slot.deep)
        card.deep = true;
    after.cards.insert(card.id, card);
    // The walked door now points at the new card, so walking it again shows this card instead of
    // dealing another.
    if (walked) {
        after.cards.update(parent.id, [&](Card& p) {
            for (Door& door : p.doors) {
                if (door.id == *walked)
                    door.targetID = card.id;
            }
        });
    }
    m_seams.commitDealt(std::move(after), undoName);

    // A card already on the table through its streamed slot keeps its entrance; otherwise it flies
    // in from where its parent stood, with no delay.
    if (!m_state.fresh().contains(card.id)) {
        QHash<QUuid, CardEntrance> fresh = m_state.fresh();
        fresh.insert(card.id, CardEntrance { parentCenter, 0, false, slot.preview.has_value(), {}, 0 });
        m_state.setFresh(std::move(fresh));
    }
    removeSlots({ slotID });
    m_seams.clearFreshLater({ card.id });
    QSet<QUuid> links = m_state.freshLinks();
    links.remove(slotID);
    m_state.setFreshLinks(std::move(links));

    // False only when a newer door walk was started after this one, so the seams can treat an
    // older walk that finishes late differently.
    const bool latest = !m_latestDoorSlot || m_latestDoorSlot == slotID;
    m_seams.explored(card, parent, latest);
}

} // namespace qh
