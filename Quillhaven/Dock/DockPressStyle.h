#pragma once

#include "Design/Motion/Spring.h"
#include "Design/Theme/DeckTheme.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The look of every dock control: a hover wash of ink, a press that shrinks the control
// to 0.94 on a spring, a dimmed disabled look that never washes, and a copper active
// look that keeps its colour whatever the pointer does.
struct DockPressStyle {
    DeckTheme theme;
    bool active = false;

    struct Situation {
        bool enabled = true;
        bool hover = false;
        bool pressed = false;
    };

    QColor foreground(const Situation& situation) const;
    // The wash behind the control; transparent when none shows.
    QColor wash(const Situation& situation) const;
    static double scale(bool pressed) { return pressed ? pressedScale : 1; }

    // Draws the wash in `rect` (the control's frame) as seen at `scale`.
    void paintBackground(QPainter& painter, const QRectF& rect, const Situation& situation) const;

    static constexpr double pressedScale = 0.94;
    static constexpr qreal radius = 10;
    static Spring pressSpring() { return Spring(0.2, 0.7); }
};

} // namespace qh
