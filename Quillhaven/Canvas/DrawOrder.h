#pragma once

namespace qh {

// Which of the table's things lies over which: a higher rank over every lower one, and
// within a rank the order of declaration (connectors, then cards by serial and slots,
// then the draft and the synthesis backs).
namespace DrawOrder {

inline constexpr int rootEditor = 4;
inline constexpr int dragged = 3;
inline constexpr int focused = 2;
inline constexpr int selected = 1;
inline constexpr int plain = 0;

// A card's rank: focused first (so a focused card dragged along with others stays under
// them), then dragged, then selected.
constexpr int cardRank(bool isFocused, bool isDragged, bool isSelected)
{
    if (isFocused)
        return focused;
    if (isDragged)
        return dragged;
    return isSelected ? selected : plain;
}

} // namespace DrawOrder

} // namespace qh
