/*
 * Turns a generated card into a deck card and decides where a card dealt into a slot lands. make
 * copies the generated fields and fixes the size and creation time. takePreviewDoorIDs renames the
 * doors. placeAtSlot tries the slot's corner before falling back to the layout's child placement.
 */
#include "Session/DealtCard.h"

#include "Layout/CardLayout.h"
#include "Model/Project.h"
#include "Session/PendingSlot.h"

#include <algorithm>

namespace qh::DealtCard {

namespace {

// A card keeps the place of its slot only with this much room around it.
constexpr double inPlaceClearance = 10;

} // namespace

Card make(const GeneratedCard& generated, const QUuid& id, CardOrigin origin, const QDateTime& now,
    const QString& dealerName)
{
    Card card;
    card.id = id;
    card.kind = generated.kind;
    card.origin = origin;
    card.title = generated.title;
    card.body = generated.body;
    card.kicker = generated.kicker;
    card.source = generated.source;
    card.doors = generated.doors;
    card.width = CardGeometry::width;
    card.height = CardGeometry::defaultHeight;
    card.createdAt = now;
    // Left at the card's default when the reply cited nothing.
    if (!generated.webSources.isEmpty())
        card.webSources = generated.webSources;
    if (generated.contextReceipt)
        card.contextReceipt = *generated.contextReceipt;
    card.ended = generated.ends;
    card.dealer = dealerName;
    return card;
}

void takePreviewDoorIDs(Card& card, const QUuid& slotID)
{
    // Each id comes from the slot id and the door's index, so door i gets the same id the
    // streaming preview gave its door i.
    for (qsizetype i = 0; i < card.doors.size(); ++i)
        card.doors[i].id = PendingSlot::previewDoorID(slotID, int(i));
}

QPointF placeAtSlot(const Card& card, const QRectF& slot, const Card& parent, qint64 branch,
    const Project& deck, const QList<QRectF>& reserved)
{
    // Tests the card's own size at the slot's top-left, not the slot's size.
    const QRectF inPlace(slot.topLeft(), QSizeF(card.width, card.height));
    if (CardLayout::Obstacles::isFreeIn(deck, reserved, inPlace, inPlaceClearance))
        return inPlace.topLeft();
    return CardLayout::placeChild(
        parent, QSizeF(card.width, card.height), branch, deck, reserved, std::nullopt);
}

} // namespace qh::DealtCard
