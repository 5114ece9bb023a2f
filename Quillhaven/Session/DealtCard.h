#pragma once

#include "Dealing/GeneratedCard.h"
#include "Model/Card.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>

namespace qh {

struct Project;

// How a card the model generated becomes a card of the deck, shared by every action
// that lands one.
namespace DealtCard {

// The deck card of a generated one, before it is numbered, hung, measured and placed:
// the generated text, doors, citations (none when there are none), receipt and ending,
// the dealer's name, 300 × 220.
Card make(const GeneratedCard& generated, const QUuid& id, CardOrigin origin, const QDateTime& now,
    const QString& dealerName);

// Gives the doors the ids the slot's streamed face showed them under.
void takePreviewDoorIDs(Card& card, const QUuid& slotID);

// Where a card dealt into a slot goes: the slot's corner when the card fits there clear
// of everything (reserved rectangles included), else beside its parent.
QPointF placeAtSlot(const Card& card, const QRectF& slot, const Card& parent, qint64 branch,
    const Project& deck, const QList<QRectF>& reserved);

} // namespace DealtCard
} // namespace qh
