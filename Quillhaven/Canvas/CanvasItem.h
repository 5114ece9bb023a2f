#pragma once

#include "Faces/CardRenderState.h"
#include "Faces/FaceData.h"
#include "Model/Card.h"
#include "Session/PendingSlot.h"

#include <QList>

#include <optional>

namespace qh {

class OpenDeck;

// One thing the table lays out as a card: a card of the deck, or the slot of a card
// being dealt. A dealt card takes its slot's id, so the same item carries on.
struct CanvasItem {
    QUuid id;
    std::optional<Card> card;
    std::optional<PendingSlot> slot;

    // One item per card in the given order, then one per slot whose id no card has.
    static QList<CanvasItem> merge(const QList<Card>& cards, const QList<PendingSlot>& slots);

    // The face the item is drawn with: every card's, and a slot's once its streamed card
    // has a title and nothing failed; otherwise none (the slot shows its placeholder).
    std::optional<FaceData> face() const;

    // What the table decides about a card for a frame: focus, selection, dimming by the
    // focus family or a search, the door cursor, gathering and its pull, work on the
    // card, open fields, pending and failed doors, and the starting card's state.
    static CardRenderState renderState(
        const Card& card, const OpenDeck& session, LOD lod, bool deepByDefault);
    // The pull of a gathered card toward the gather centre: 0.14 of the distance, at
    // most 46 points.
    static QSizeF gatherPull(const QRectF& frame, QPointF centre);
};

} // namespace qh
