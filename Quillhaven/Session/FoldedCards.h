#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace qh {

struct Card;
struct Project;

// A deck's searchable texts (each card's title, body, door labels and notes) lower-cased
// once, the cards in ascending serial, so that a query costs only the substring tests: the
// search of the open deck keeps one per deck revision instead of folding every text again
// on each key.
class FoldedCards {
public:
    FoldedCards() = default;
    explicit FoldedCards(const Project& deck);

    // The cards of `deck` (the deck these texts were folded from) whose texts hold the
    // query, trimmed and lower-cased, in ascending serial, each once; none for a query
    // that is empty once trimmed.
    QList<Card> matches(const Project& deck, const QString& query) const;

private:
    struct Entry {
        QUuid id;
        qsizetype firstText;
        qsizetype textCount;
    };
    QList<Entry> m_cards;
    QList<QString> m_texts; // the non-empty folded texts, card after card
};

} // namespace qh
