/*
 * Turns each named view request into writes on PanelState or the search state, both taken once
 * from SessionSeams at construction. Several requests write more than one field together, for
 * example closing the deck when a landing is shown or clearing the query when search closes.
 * Nothing here reads the deck or animates.
 */
#include "Session/SessionOverlays.h"

#include "Session/DeckSearch.h"
#include "Session/SessionSeams.h"

namespace qh {

SessionOverlays::SessionOverlays(SessionSeams& seams)
    : m_seams(seams)
    , m_panels(seams.panelState())
    , m_search(seams.searchState())
{
}

// What the views ask of the panels and editors over the table. Each is a named request,
// so the rules of what opens and closes together live here and not in every view.

void SessionOverlays::openCard(const QUuid& id)
{
    m_panels.setOpenSide(OpenSide::Front);
    m_panels.setOpenCardID(id);
}

void SessionOverlays::closeCard()
{
    m_panels.setOpenCardID(std::nullopt);
}

void SessionOverlays::finishClosingCard(const QUuid& id)
{
    // A card opened after this one started closing keeps its panel.
    if (m_panels.openCardID() != id)
        return;
    m_panels.setOpenCardID(std::nullopt);
    // The front is restored for the next card that opens.
    m_panels.setOpenSide(OpenSide::Front);
}

void SessionOverlays::setOpenSide(OpenSide side)
{
    m_panels.setOpenSide(side);
}

void SessionOverlays::takeFocusNotesOnOpen()
{
    m_panels.setFocusNotesOnOpen(false);
}

void SessionOverlays::showLanding(const QUuid& landingID)
{
    m_panels.setDeckOpen(false);
    // The deck panel closes first, because the landing shows in its place.
    m_panels.setOpenLandingID(landingID);
}

void SessionOverlays::toggleDeck()
{
    m_panels.setDeckOpen(!m_panels.deckOpen());
}

void SessionOverlays::closeDeck()
{
    m_panels.setDeckOpen(false);
}

void SessionOverlays::setShowLook(bool shown)
{
    m_panels.setShowLook(shown);
}

void SessionOverlays::setShowDealers(bool shown)
{
    m_panels.setShowDealers(shown);
}

void SessionOverlays::openSearch()
{
    m_search.setOpen(true);
}

void SessionOverlays::closeSearch()
{
    m_search.setOpen(false);
    // The query is emptied as well, so reopening search starts blank.
    m_search.setQuery(QString());
}

void SessionOverlays::setSearchQuery(const QString& query)
{
    m_search.setQuery(query);
}

void SessionOverlays::openOwnDoorField(const QUuid& cardID)
{
    m_panels.setAddingDoorTo(cardID);
}

void SessionOverlays::closeOwnDoorField()
{
    m_panels.setAddingDoorTo(std::nullopt);
}

void SessionOverlays::beginEditingRoot()
{
    m_panels.setEditingRoot(true);
}

void SessionOverlays::endEditingRoot()
{
    m_panels.setEditingRoot(false);
}

void SessionOverlays::updateDraft(const QString& title, const QString& body)
{
    std::optional<Draft> draft = m_panels.draft();
    // Without an open draft the typing is dropped, and no draft is created.
    if (!draft)
        return;
    draft->title = title;
    draft->body = body;
    m_panels.setDraft(std::move(draft));
}

void SessionOverlays::discardDraft()
{
    m_panels.setDraft(std::nullopt);
}

} // namespace qh
