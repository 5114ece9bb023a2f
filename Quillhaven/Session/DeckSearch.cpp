/*
 * Stores the search field's state and signals each change through publishField with the session's
 * current motion. Assigning a query, or a deck change while a query is typed, reruns the match
 * against a FoldedCards cache. The cache is built on first use and dropped on every deck change.
 */
#include "Session/DeckSearch.h"

#include "Session/PublishedField.h"

namespace qh {

DeckSearch::DeckSearch(const Project& deck, const Motion& motion)
    : m_deck(deck)
    , m_motion(motion)
{
}

void DeckSearch::setOpen(bool value)
{
    publishField(*this, m_open, std::move(value), &DeckSearch::openChanged, m_motion);
}

void DeckSearch::setQuery(QString value)
{
    publishField(*this, m_query, std::move(value), &DeckSearch::queryChanged, m_motion);
    recompute();
}

void DeckSearch::setMatches(QList<Card> value)
{
    publishField(*this, m_matches, std::move(value), &DeckSearch::matchesChanged, m_motion);
}

void DeckSearch::deckChanged()
{
    // The folded texts describe the old deck, so they are discarded and folded again on the next
    // query.
    m_folded.reset();
    if (!m_query.isEmpty())
        recompute();
}

void DeckSearch::recompute()
{
    // A blank query clears the matches without folding the deck at all.
    if (m_query.trimmed().isEmpty()) {
        setMatches({});
        return;
    }
    if (!m_folded)
        m_folded.emplace(m_deck);
    setMatches(m_folded->matches(m_deck, m_query));
}

} // namespace qh
