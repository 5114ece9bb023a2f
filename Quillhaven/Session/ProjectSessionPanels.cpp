/*
 * Turns view requests into state on m_panels and m_search, keeping paired rules in one place:
 * opening a card always shows its front, a landing closes the deck, and closing search clears the
 * query.
 */
#include "Session/ProjectSession.h"

namespace qh {

// What the views ask of the panels and editors over the table. Each is a named request,
// so the rules of what opens and closes together live here and not in every view.

void ProjectSession::openCard(const QUuid& id)
{
    m_panels.setOpenSide(OpenSide::Front);
    m_panels.setOpenCardID(id);
}

void ProjectSession::closeCard()
{
    m_panels.setOpenCardID(std::nullopt);
}

void ProjectSession::finishClosingCard(const QUuid& id)
{
    // Ignored if another card was opened meanwhile; otherwise the side is reset to front for the
    // next card.
    if (m_panels.openCardID() != id)
        return;
    m_panels.setOpenCardID(std::nullopt);
    m_panels.setOpenSide(OpenSide::Front);
}

void ProjectSession::setOpenSide(OpenSide side)
{
    m_panels.setOpenSide(side);
}

void ProjectSession::takeFocusNotesOnOpen()
{
    m_panels.setFocusNotesOnOpen(false);
}

void ProjectSession::showLanding(const QUuid& landingID)
{
    m_panels.setDeckOpen(false);
    m_panels.setOpenLandingID(landingID);
}

void ProjectSession::toggleDeck()
{
    m_panels.setDeckOpen(!m_panels.deckOpen());
}

void ProjectSession::closeDeck()
{
    m_panels.setDeckOpen(false);
}

void ProjectSession::setShowLook(bool shown)
{
    m_panels.setShowLook(shown);
}

void ProjectSession::setShowDealers(bool shown)
{
    m_panels.setShowDealers(shown);
}

void ProjectSession::openSearch()
{
    m_search.setOpen(true);
}

void ProjectSession::closeSearch()
{
    m_search.setOpen(false);
    m_search.setQuery(QString());
}

void ProjectSession::setSearchQuery(const QString& query)
{
    m_search.setQuery(query);
}

void ProjectSession::openOwnDoorField(const QUuid& cardID)
{
    m_panels.setAddingDoorTo(cardID);
}

void ProjectSession::closeOwnDoorField()
{
    m_panels.setAddingDoorTo(std::nullopt);
}

void ProjectSession::beginEditingRoot()
{
    m_panels.setEditingRoot(true);
}

void ProjectSession::endEditingRoot()
{
    m_panels.setEditingRoot(false);
}

void ProjectSession::updateDraft(const QString& title, const QString& body)
{
    std::optional<Draft> draft = m_panels.draft();
    // Only an existing draft is updated; with none, the call does nothing.
    if (!draft)
        return;
    draft->title = title;
    draft->body = body;
    m_panels.setDraft(std::move(draft));
}

void ProjectSession::discardDraft()
{
    m_panels.setDraft(std::nullopt);
}

} // namespace qh
