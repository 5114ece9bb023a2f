#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QRectF>

class QPainter;

namespace qh {

// A channel pressed into the paper: a shaded fill with a shadow along its upper inside
// edge and a lower lip that catches the light. The track of the segmented picker and
// of the slider. Paints exactly the rectangle it is given and nothing outside it.
struct Groove {
    Groove(const DeckTheme& theme, qreal radius)
        : theme(theme)
        , radius(radius)
    {
    }

    DeckTheme theme;
    qreal radius;

    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace qh
