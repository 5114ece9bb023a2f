#pragma once

#include "Faces/FaceLayout.h"

class QPainter;

namespace qh {

// The quiet, full-width card action with a plus before its words ("Deal opening cards",
// "Deal another direction", "Deal from this source"): muted words that darken over a
// hover wash reaching 10 points past the text column, pressed like a door.
struct QuietAction {
    static void paint(QPainter& painter, const FaceLayout::Trailing& row, const DeckTheme& theme,
        bool hovered, double press);
};

} // namespace qh
