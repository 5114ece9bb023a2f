#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceLayout.h"
#include "Model/Card.h"

class QPainter;

namespace qh {

// One kept card in My Deck: its whole face at the standard width on card paper with a
// folded corner, tilted a little one way or the other by its place, upright and lifted
// while the pointer is over it, rising into place with a stagger as My Deck opens.
struct DeckCard {
    static constexpr qreal width = 300;
    static constexpr qreal fold = 15;
    static constexpr qreal rise = 30; // how far below its place a card starts its entrance

    // Degrees, clockwise: -0.8, +0.6, -0.3 by index mod 3; upright while hovered.
    static double tilt(int index, bool hovered);
    static double elevation(bool hovered) { return hovered ? 0.8 : 0.15; }
    // Seconds before the card's entrance starts: 0.03 a card, at most 0.36.
    static double entranceDelay(int index);

    // Where a card stands in its motions: `hover` runs from 0 (resting, tilted) to 1
    // (upright, lifted) along the hover spring; `seconds` is the time since My Deck
    // opened, and the entrance spring starts after the card's delay.
    struct Pose {
        double tilt = 0;
        double elevation = 0;
        double drop = 0; // points below its place
        double opacity = 1;
    };
    static constexpr double entranceResponse = 0.5;
    static constexpr double entranceDamping = 0.8;
    static constexpr double hoverResponse = 0.25;
    static constexpr double hoverDamping = 0.8;
    static Pose pose(int index, double hover, double seconds);
    // How long after opening every entrance has settled.
    static double entranceLength(int cards);

    // The face laid out 300 wide.
    static FaceLayout layoutOf(const Card& card, const DeckTheme& theme);
    // Paints the card's paper and face with its top-left corner at the origin, tilted
    // about its centre.
    static void paint(
        QPainter& painter, const FaceLayout& face, const DeckTheme& theme, int index, bool hovered);
    static void paint(QPainter& painter, const FaceLayout& face, const DeckTheme& theme, const Pose& pose);
    // The face's control under a point given from the card's top-left corner, read under
    // the card's tilt.
    static FaceControl controlAt(const FaceLayout& face, int index, bool hovered, QPointF point);
    static FaceControl controlAt(const FaceLayout& face, double tilt, QPointF point);
};

} // namespace qh
