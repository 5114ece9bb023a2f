#pragma once

#include "Design/Brand/Suit.h"

#include <QPainterPath>
#include <QRectF>

namespace qh {

// The vector drawing of a suit, one layer at a time: the fill layer (only the idea spark
// has one) or the outline layer (every other suit drawn as a shape). Suits drawn as a
// letter or a seal have neither, so both of their paths are empty.
struct SuitShape {
    Suit suit = Suit::Idea;
    bool filled = false;

    QPainterPath path(const QRectF& rect) const;
};

} // namespace qh
