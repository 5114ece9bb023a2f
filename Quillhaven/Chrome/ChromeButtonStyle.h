#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The look behind every button of the chrome: a hover wash in the theme's hover colour,
// and over it a copper tint while the button's popover or layer shows, or an ink tint
// while it is pressed. Both rounded 8 with continuous corners; hover changes at once.
struct ChromeButtonStyle {
    DeckTheme theme;
    bool active = false;

    // The tint over the hover wash; transparent when there is none.
    QColor fill(bool pressed) const;
    void paint(QPainter& painter, const QRectF& rect, bool hover, bool pressed) const;

    static constexpr qreal radius = 8;
};

} // namespace qh
