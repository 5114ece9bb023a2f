#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

namespace qh {

// The door symbol in front of a door on a card: an arch outline, solid once the door has
// been walked, and showing a tinted leaf on its trailing side while ajar.
struct DoorGlyph {
    static constexpr QSizeF size { 8, 11 };

    bool explored = false;
    // How far ajar: 0 closed, 1 open. The caller drives it with its own spring (response
    // 0.28 s, damping fraction 0.75) between the two.
    double open = 0;
    QColor color;

    // Draws the glyph filling rect (8 × 11 points where a door row places it).
    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace qh
