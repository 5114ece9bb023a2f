#pragma once

#include "Session/PanelState.h"

#include <QString>
#include <QUuid>

namespace qh {

class DeckSearch;
class SessionSeams;

// What the views ask of the panels and editors over the table (the open card, the deck,
// the popovers, search, the own-door field, the starting thought, the draft). Each is a
// named request, so what opens and closes together is decided here. Reads go to
// session.panels() and session.search().
class SessionOverlays final {
public:
    using OpenSide = PanelState::OpenSide;

    explicit SessionOverlays(SessionSeams& seams);
    SessionOverlays(const SessionOverlays&) = delete;
    SessionOverlays& operator=(const SessionOverlays&) = delete;

    // Opens the card on its front.
    void openCard(const QUuid& id);
    void closeCard();
    // The end of an open card's flight home: clears the open card only while it is still
    // `id` (a card opened meanwhile stays), and shows the front next time.
    void finishClosingCard(const QUuid& id);
    // Which face of the open card shows; the open card turns to follow it.
    void setOpenSide(OpenSide side);
    // The open card took the request to put the cursor in its notes.
    void takeFocusNotesOnOpen();
    // Shows a landed document in place of My Deck.
    void showLanding(const QUuid& landingID);
    void toggleDeck();
    void closeDeck();
    // The look and dealer popovers of the top bar; each closing of one writes false.
    void setShowLook(bool shown);
    void setShowDealers(bool shown);
    void openSearch();
    // Closes the search field and forgets the query.
    void closeSearch();
    // What the search field holds; the deck's matches follow at once.
    void setSearchQuery(const QString& query);
    void openOwnDoorField(const QUuid& cardID);
    void closeOwnDoorField();
    void beginEditingRoot();
    void endEditingRoot();
    // Keeps the open draft's text as typed; nothing without an open draft.
    void updateDraft(const QString& title, const QString& body);
    void discardDraft();

private:
    SessionSeams& m_seams;
    PanelState& m_panels;
    DeckSearch& m_search;
};

} // namespace qh
