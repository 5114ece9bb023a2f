#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QRectF>

class QPainter;

namespace qh {

// A soft recess in the paper that holds typed text: a light (or, on dark paper, dark)
// fill with a shadow along its upper inside edge and a rim. Focused, the rim turns
// copper and a copper glow surrounds the well. The background of the paper text
// fields and editors.
struct SoftWell {
    SoftWell(const DeckTheme& theme, bool focused, qreal radius)
        : theme(theme)
        , focused(focused)
        , radius(radius)
    {
    }

    DeckTheme theme;
    bool focused;
    qreal radius;

    // The well fills rect; a focused well's glow falls outside, within glowReach.
    void paint(QPainter& painter, const QRectF& rect) const;

    static constexpr qreal glowReach = 6;
};

} // namespace qh
