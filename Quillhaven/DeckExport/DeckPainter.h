#pragma once

#include "Canvas/EdgeData.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"
#include "Model/Link.h"
#include "Model/Project.h"

#include <QRectF>

#include <functional>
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
    // Where paintCard, at full opacity, covers whatever lay beneath whole, in table
    // points: rectangles that don't overlap, none where the paper lets anything through.
    static QList<QRectF> coversWhole(const Card& card, const DeckTheme& theme);
    // The connector from a parent to the card dealt from it, in the card's branch colour.
    static EdgeData parentEdge(const Card& parent, const Card& child, const DeckTheme& theme);
    // The connector of every card to its parent, for the cards `shows` lets through with
    // their parents (every card without it), in the cards' order: not the card table's,
    // which changes from one start of the program to the next, so where two connectors
    // cross the same one lies on top in every export.
    static QList<EdgeData> parentEdges(
        const Project& project, const DeckTheme& theme, const std::function<bool(const QUuid&)>& shows = {});
    // A link's connector in the theme's ink; none for a synthesis link.
    static std::optional<EdgeData> linkEdge(
        const Link& link, const Card& from, const Card& to, const DeckTheme& theme);
};

} // namespace qh
