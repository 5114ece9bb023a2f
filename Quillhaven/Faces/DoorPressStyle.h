#pragma once

#include <QRectF>

class QPainter;

namespace qh {

// The press feedback of door-like buttons: while pressed the button shrinks to 97.5 %
// about its leading edge and darkens a little, springing back on release (response
// 0.18 s, damping fraction 0.7). `amount` runs from 0 (released) to 1 (pressed).
struct DoorPressStyle {
    static constexpr double response = 0.18;
    static constexpr double dampingFraction = 0.7;

    // Sets the painter's transform for a button in rect; call within save()/restore().
    static void transform(QPainter& painter, const QRectF& rect, double amount);
    // The darkening over the pressed button's shape.
    static void darken(QPainter& painter, const QRectF& rect, double amount);
};

} // namespace qh
