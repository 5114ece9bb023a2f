/*
 * Turns the deck's cards and dealing slots into the items the table lays out, and works out each
 * card's per-frame render state. merge pairs each card or orphan slot with its id, face chooses
 * what an item is drawn with, and renderState reads the open deck's view, search, dealing and
 * panel state to fill a CardRenderState.
 */
#include "Canvas/CanvasItem.h"

#include "Model/Project.h"
#include "Session/DealingState.h"
#include "Session/DeckSearch.h"
#include "Session/OpenDeck.h"
#include "Session/PanelState.h"
#include "Session/SessionViewState.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace qh {

QList<CanvasItem> CanvasItem::merge(const QList<Card>& cards, const QList<PendingSlot>& slots)
{
    QList<CanvasItem> items;
    QSet<QUuid> cardIds;
    for (const Card& card : cards) {
        // Card ids are collected first so a slot whose card has already arrived is dropped, and
        // the item carries on under the card.
        cardIds.insert(card.id);
        items.append(CanvasItem { card.id, card, std::nullopt });
    }
    for (const PendingSlot& slot : slots)
        if (!cardIds.contains(slot.id))
            items.append(CanvasItem { slot.id, std::nullopt, slot });
    return items;
}

std::optional<FaceData> CanvasItem::face() const
{
    if (card)
        return FaceData(*card);
    // A slot gets a face only when it has not failed and its preview has a title.
    if (slot && !slot->error && slot->preview && slot->preview->title)
        return FaceData(*slot, *slot->preview);
    return std::nullopt;
}

QSizeF CanvasItem::gatherPull(const QRectF& frame, QPointF centre)
{
    const QPointF d = centre - frame.center();
    // The floor of 1 keeps the division finite when both centres coincide; the pull is then 0.14
    // and the offset is zero.
    const double length = std::max(std::hypot(d.x(), d.y()), 1.0);
    // At 100 points from the centre the card moves 14 toward it; at 500, 0.14 of the distance
    // would be 70, so it moves the cap of 46.
    const double pull = std::min(0.14 * length, 46.0);
    return QSizeF(d.x() * pull / length, d.y() * pull / length);
}

CardRenderState CanvasItem::renderState(
    const Card& card, const OpenDeck& session, LOD lod, bool deepByDefault)
{
    CardRenderState state;
    const QUuid& id = card.id;
    state.lod = lod;
    state.focused = session.view().focusID() == id;
    state.selected = session.view().selection().contains(id);
    const QSet<QUuid>& family = session.view().family();
    // A card outside a non-empty focus family dims unless selected; otherwise, while a search
    // query is set, it dims when no match has its id.
    if (!family.isEmpty() && !family.contains(id) && !state.selected) {
        state.dimmed = true;
    } else if (!session.search().query().isEmpty()) {
        const QList<Card>& matches = session.search().matches();
        state.dimmed
            = std::none_of(matches.cbegin(), matches.cend(), [&](const Card& c) { return c.id == id; });
    }
    if (state.focused)
        state.doorCursor = session.view().doorCursor();
    state.thinkHarder = session.view().optionHeld() || deepByDefault;
    // Gathering clears either kind of dimming.
    if (session.dealing().gathering().contains(id)) {
        state.gathered = true;
        state.dimmed = false;
        state.gatherOffset = gatherPull(card.frame(), session.dealing().gatherCenter());
    }
    state.busy = session.dealing().busyCards().contains(id);
    state.answering = card.origin == CardOrigin::User && session.dealing().researching().contains(id);
    state.addingDoor = session.panels().addingDoorTo() == id;
    bool hasSlot = false;
    // One pass over the pending slots sorts this card's door slots into failed and pending doors,
    // notes whether any slot hangs from this card, and, for the root, whether a non-failed Another
    // slot is pending.
    for (const PendingSlot& slot : session.dealing().pending()) {
        if (const auto* door = std::get_if<PendingSlot::Door>(&slot.kind); door && door->cardID == id)
            (slot.error ? state.failedDoors : state.pendingDoors).insert(door->doorID);
        hasSlot = hasSlot || slot.parentID == id;
        if (card.origin == CardOrigin::Root && std::holds_alternative<PendingSlot::Another>(slot.kind)
            && !slot.error)
            state.anotherPending = true;
    }
    if (card.origin == CardOrigin::Source)
        state.sourceDealt = !session.project().children(id).isEmpty();
    if (card.origin == CardOrigin::Root) {
        state.showAnotherDirection = !session.dealing().needsKey();
        // The root counts as empty only with neither children nor a pending slot of its own.
        state.rootEmpty = session.project().children(id).isEmpty() && !hasSlot;
    }
    return state;
}

} // namespace qh
