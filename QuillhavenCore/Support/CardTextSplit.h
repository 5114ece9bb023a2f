#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace qh::Text {

// The word limit a card face passes to splitForCard: texts of up to 52 words show whole.
inline constexpr int cardWords = 42;

// How much of a long text a card face shows: the head it draws and, when there is more,
// the rest. The rest is what follows the head or, where the head is an excerpt (a first
// list item, the start of a code block or a table), the whole text. No rest means the
// head holds all of the text.
std::pair<QString, std::optional<QString>> splitForCard(const QString& text, int limit);

} // namespace qh::Text
