#pragma once

#include "Model/Card.h"

#include <QSet>

namespace qh {

// How one card is shown to a model: its reference, title and body, origin and scope, and
// the material around it, each under a label that says how far it may be trusted.
namespace CardContextText {

QString render(const Card& card, bool includingNotes);

// How many word tokens of the card's title, body and notes occur among the query's
// tokens; a word the card repeats counts each time.
int relevance(const Card& card, const QString& query);

// A query's tokens, ready to score many cards. Tokens are kept as small numbers, one per
// distinct word, so scoring a card reads one compact list instead of hashing each of its
// words again.
class QueryTokens {
public:
    explicit QueryTokens(const QString& query);
    int relevance(const Card& card) const;

private:
    QSet<int> m_ids;
};

} // namespace CardContextText
} // namespace qh
