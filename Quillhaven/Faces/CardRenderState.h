#pragma once

#include "Faces/LOD.h"

#include <QSet>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace qh {

// Everything the world layer decides about one card for a frame.
struct CardRenderState {
    bool focused = false;
    bool selected = false;
    bool dimmed = false; // pushed back behind a focus family or a search
    LOD lod = LOD::Full;
    QSet<QUuid> pendingDoors; // doors whose next card is being dealt
    QSet<QUuid> failedDoors; // doors whose deal failed
    bool busy = false; // a model step works on the card
    bool answering = false; // the person's card is being answered
    bool addingDoor = false; // the own-door field is open
    double fieldHeight = 0; // the open own-door field's height, which the face makes room for
    bool showAnotherDirection = false; // starting card: the deal buttons may show
    bool anotherPending = false; // starting card: another direction is being dealt
    std::optional<int> doorCursor; // the focused card's keyboard door
    bool thinkHarder = false;
    QSizeF gatherOffset;
    bool gathered = false;
    bool rootEmpty = false; // starting card: nothing dealt under it yet
    bool sourceDealt = false; // source card: cards were dealt from it

    bool operator==(const CardRenderState&) const = default;
};

} // namespace qh
