#pragma once

#include "Session/Draft.h"
#include "Session/PendingSlot.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace qh {

struct Card;
struct Project;

// How a draft the person wrote on the table becomes a card of the deck.
namespace OwnCard {

// The card a draft makes, before it is measured, numbered and settled: the draft's id,
// its cleaned text (an empty title takes the body's first eight words, and the
// body keeps the rest as typed), placed at the draft's corner, under the draft's parent when that card still
// exists (a reply to the starting card opens a new branch) or else free. Nothing for a
// draft without text.
std::optional<Card> fromDraft(
    const Draft& draft, const Project& project, const QList<PendingSlot>& pending, const QDateTime& now);

// "Reply" for a card under another, "New Card" for a free one.
QString undoName(const Card& card);

} // namespace OwnCard
} // namespace qh
