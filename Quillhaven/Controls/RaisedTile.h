#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QColor>
#include <QMarginsF>
#include <QRectF>

#include <optional>

class QPainter;

namespace qh {

// A piece of card lying on the paper: a fill with a gloss over its upper half, a rim
// and a small drop shadow. Pressed, the tile sits closer to the paper: its shadow is
// half as dark, tighter and nearer. The selected segment, the dropdown's button and the
// body of the paper buttons.
struct RaisedTile {
    RaisedTile(
        const DeckTheme& theme, qreal radius, std::optional<QColor> fill = std::nullopt, bool pressed = false)
        : theme(theme)
        , radius(radius)
        , fill(fill)
        , pressed(pressed)
    {
    }

    DeckTheme theme;
    qreal radius;
    std::optional<QColor> fill; // none is the theme's card colour
    bool pressed;

    // The tile fills rect; its shadow falls outside, within shadowMargins().
    void paint(QPainter& painter, const QRectF& rect) const;

    // How far the drop shadow reaches past the tile on each side.
    static QMarginsF shadowMargins();

    // The drop shadow: its colour, blur radius and downward offset.
    struct Shadow {
        QColor color;
        qreal radius;
        qreal offset;
    };
    Shadow shadow() const;
};

} // namespace qh
