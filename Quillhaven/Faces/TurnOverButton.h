#pragma once

#include "Faces/FaceLayout.h"

class QPainter;

namespace qh {

// The "Turn over" button at the trailing edge of a focused card: its words and a turning
// arrow, muted until hovered. Spoken as "Turn card over".
struct TurnOverButton {
    static constexpr const char* accessibleName = "Turn card over";

    static void paint(QPainter& painter, const FaceLayout::Trailing& row, const DeckTheme& theme,
        bool hovered, double press);
};

} // namespace qh
