/*
 * Folds a deck into one flat list of lower-cased texts, with one Entry per card marking its slice.
 * A query then tests each card's slice in turn for the lowered query as a substring.
 */
#include "Session/FoldedCards.h"

#include "Model/CardTree.h"
#include "Model/Project.h"

#include <algorithm>

namespace qh {

FoldedCards::FoldedCards(const Project& deck)
{
    QList<const Card*> ordered;
    ordered.reserve(deck.cards.size());
    for (const Card& card : deck.cards)
        ordered.append(&card);
    // Sorting here is what puts the matches in ascending serial order.
    std::sort(ordered.begin(), ordered.end(), CardTree::serialOrder);
    m_cards.reserve(ordered.size());
    const auto add = [this](const QString& text) {
        // Empty texts are skipped. A card with no text gets an Entry of count 0 and can never
        // match.
        if (!text.isEmpty())
            m_texts.append(text.toLower());
    };
    for (const Card* card : ordered) {
        const qsizetype first = m_texts.size();
        add(card->title);
        add(card->body);
        for (const Door& door : card->doors)
            add(door.label);
        add(card->notes);
        // Example: a card with a title and two door labels but empty body and notes adds three
        // texts. If five came before, its Entry is first 5, count 3.
        m_cards.append(Entry { card->id, first, m_texts.size() - first });
    }
}

QList<Card> FoldedCards::matches(const Project& deck, const QString& query) const
{
    const QString lowered = query.trimmed().toLower();
    if (lowered.isEmpty())
        return {};
    QList<Card> found;
    for (const Entry& entry : m_cards) {
        const auto begin = m_texts.begin() + entry.firstText;
        const bool hit = std::any_of(
            begin, begin + entry.textCount, [&](const QString& text) { return text.contains(lowered); });
        if (!hit)
            continue;
        // Each match is copied from the deck passed in; an id that deck no longer holds is
        // skipped.
        if (const Card* card = deck.cards.find(entry.id))
            found.append(*card);
    }
    return found;
}

} // namespace qh
