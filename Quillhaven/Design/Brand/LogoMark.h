#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace qh {

// The logo: two playing cards, one fanned out behind the other, with an arched door on the
// front card. Drawn in the square of side min(width, height) centred in the rectangle it
// is given, in the caller's colours.
struct LogoMark {
    enum class Style {
        Color, // ink outlines, a paper front card, the door in the accent
        Mono, // outlines only, the back card showing through the front one; no accent
        OnDark, // paper outlines and a night front card for dark grounds; no ink
    };

    // Below this side the door knob is too small to show and is left out.
    static constexpr double knobMinimumSide = 28;

    Style style = Style::Color;
    QColor ink; // outlines
    QColor paper; // the light card face
    QColor accent; // the door
    double turn = 1; // how far the back card is fanned out: 0 lies under the front card, 1 fully out

    void paint(QPainter& painter, const QRectF& rect) const;

    // The outline width for a mark of side s: 5 % of it, at least 1.
    static double lineWidth(double side);
};

} // namespace qh
