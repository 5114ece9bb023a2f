#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QRectF>

class QPainter;

namespace qh {

// The look of a clickable row in the dock's popovers: a rounded wash of ink behind the
// row, stronger while pressed, lighter while hovered, none otherwise; it does not
// depend on whether the row is enabled, and changes without animation.
struct DockRowStyle {
    DeckTheme theme;

    // The wash's opacity; 0 shows none.
    static double washOpacity(bool pressed, bool hover);
    void paint(QPainter& painter, const QRectF& rect, bool pressed, bool hover) const;

    static constexpr qreal radius = 8;
};

} // namespace qh
