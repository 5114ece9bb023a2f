#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qh {

struct Card;

// What each mark the person puts on a card writes. The optional flags hold only true
// or nothing: turning a mark off removes the value instead of storing false. A card set
// aside is at that moment neither kept, nor a ground rule, nor a decision.
namespace CardMarks {

void keep(Card& card, bool on, const QDateTime& now);
void makeGroundRule(Card& card, bool on);
// reason: already cleaned with cleanReason().
void setAside(Card& card, const std::optional<QString>& reason);
void bringBack(Card& card);
void fold(Card& card, bool on);

// A reason trimmed of white space and line breaks; nothing when none is left.
std::optional<QString> cleanReason(const std::optional<QString>& reason);

// "Folded 3 cards into “First five words of title”".
QString foldNotice(qsizetype count, const QString& title);

} // namespace CardMarks
} // namespace qh
