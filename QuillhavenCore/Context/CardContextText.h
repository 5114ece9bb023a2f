#pragma once

#include "Model/Card.h"

#include <QList>

#include <span>
#include <vector>

namespace qh {

// How one card is shown to a model: its reference, title and body, origin and scope, and
// the material around it, each under a label that says how far it may be trusted.
namespace CardContextText {

QString render(const Card& card, bool includingNotes);

// How many word tokens of the card's title, body and notes occur among the query's
// tokens; a word the card repeats counts each time.
int relevance(const Card& card, const QString& query);

// The word tokens of the card's title, body and notes, each as its small number (one per
// distinct word for the life of the process).
QList<int> tokenNumbers(const Card& card);

// A query's tokens, ready to score many cards. Tokens are kept as small numbers, so
// scoring a card reads one compact list and tests one byte per word instead of hashing
// each of its words again.
class QueryTokens {
public:
    explicit QueryTokens(const QString& query);
    int relevance(const Card& card) const;
    // The same for a card's token numbers found earlier.
    int relevance(std::span<const int> cardTokens) const;

private:
    std::vector<unsigned char> m_present; // by token number: 1 when the query has it
};

} // namespace CardContextText
} // namespace qh
