#pragma once

#include "OpenCard/OpenCardEdits.h"
#include "OpenCard/OpenCardOffers.h"
#include "Session/PanelState.h"

#include <QtGlobal>

namespace qh {

class OpenDeck;
class ProjectSession;
struct Card;
struct DeckTheme;

// An open card as its two faces see it: what they read (the card, the session while it
// lives, the theme, the offers, the shared edit buffers) and what they ask (editing on or
// off, a turn, closing, a new starting thought). The open card's overlay answers.
class OpenedCard {
public:
    // The room between the paper's edge and a face's content.
    static constexpr qreal facePadding = 28;

    virtual ~OpenedCard() = default;

    virtual ProjectSession* session() const = 0;
    // The same session as the front reads it.
    virtual OpenDeck* deck() const = 0;
    virtual const Card& card() const = 0;
    virtual const DeckTheme& theme() const = 0;
    virtual const OpenCardOffers& offers() const = 0;
    virtual OpenCardEdits& edits() = 0;
    virtual void setEditing(bool on) = 0;
    // Saves an edit in progress, flies home, then clears the open card.
    virtual void close() = 0;
    virtual void turn(PanelState::OpenSide side) = 0;
    // An edited starting thought deals the deck afresh; nothing when it is blank.
    virtual void submitStartingThought(const QString& text) = 0;

protected:
    OpenedCard() = default;
    OpenedCard(const OpenedCard&) = default;
    OpenedCard& operator=(const OpenedCard&) = default;
};

} // namespace qh
