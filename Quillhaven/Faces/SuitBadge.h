#pragma once

#include "Design/Brand/Suit.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The round badge of a card's suit at its top-right corner: a disc with a light rim and
// the suit's symbol (the decision's seal tilted 9 degrees anticlockwise), casting a soft
// shadow of its own colour. 23 × scale points square.
struct SuitBadge {
    static constexpr double side = 23;

    Suit suit = Suit::Idea;
    QColor color;
    QColor glyph;
    double scale = 1;

    double size() const { return side * scale; }
    // Paints the badge with its top-left corner at the square's.
    void paint(QPainter& painter, QPointF topLeft) const;
};

} // namespace qh
