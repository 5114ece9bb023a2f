#pragma once

#include "Canvas/EdgeData.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"
#include "Model/Link.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace qh {

// How the picture and the film draw a card and build its connectors: the face laid out
// as the table lays it out, on its paper without shadows, and parent and link curves
// between the cards' frames in the theme. Every card of a deck is drawn the same way,
// with nothing interactive, hovered or animated.
class DeckPainter {
public:
    static constexpr double parentTension = 0.5;
    static constexpr double linkTension = 0.42;

    // The rectangle a card takes in the theme: its measured height there, else its own.
    static QRectF frame(const Card& card, const DeckTheme& theme);
    // Paints the card's paper and face with its top-left corner at the card's place.
    static void paintCard(QPainter& painter, const Card& card, const DeckTheme& theme);
    // The connector from a parent to the card dealt from it, in the card's branch colour.
    static EdgeData parentEdge(const Card& parent, const Card& child, const DeckTheme& theme);
    // A link's connector in the theme's ink; none for a synthesis link.
    static std::optional<EdgeData> linkEdge(
        const Link& link, const Card& from, const Card& to, const DeckTheme& theme);
};

} // namespace qh
