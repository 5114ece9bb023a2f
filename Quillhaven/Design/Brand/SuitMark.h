#pragma once

#include "Design/Brand/Suit.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace qh {

// A suit's symbol in one colour in a size × size square: a letter in the display face for
// questions, evidence and ground rules, the seal for decisions, the suit's shape otherwise.
// The square is centred in the rectangle it is painted into and does not clip.
struct SuitMark {
    Suit suit = Suit::Idea;
    QColor color;
    qreal size = 11;

    void paint(QPainter& painter, const QRectF& rect) const;

    // The outline width of a shape suit of this size: a tenth of it, at least 1.1.
    static double lineWidth(double size);
};

} // namespace qh
