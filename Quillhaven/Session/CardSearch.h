#pragma once

#include <QList>
#include <QString>

namespace qh {

struct Card;
struct Project;

// Finds the cards of a deck by their text: title, body, door labels and notes, as a
// plain substring with case folded by lower-casing (accents are not folded).
namespace CardSearch {

// The matching cards in ascending serial, each once; none for a query that is empty
// once trimmed.
QList<Card> matches(const Project& project, const QString& query);

bool matches(const Card& card, const QString& loweredQuery);

} // namespace CardSearch

} // namespace qh
