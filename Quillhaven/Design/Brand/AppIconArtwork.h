#pragma once

#include <QIcon>
#include <QPainter>
#include <QRectF>

namespace qh {

// The application icon: a dark brown rounded tile carrying a shaded version of the logo's
// two cards, drawn into the square of side min(width, height) centred in the rectangle
// given. Outside the tile and its shadow nothing is painted.
struct AppIconArtwork {
    // Where the parts of the icon go for one rectangle.
    struct Metrics {
        QRectF square; // the icon's whole square, x × x
        QRectF tile; // the tile, leaving a margin of 100/1024 of x on every side
        double radius; // the tile's corner radius, 0.2237 of the tile
        double rim; // the width of the light rim inside the tile's edge
        double shadowBlur;
        QPointF shadowOffset;
        QRectF cards; // the square the two cards are drawn in, 0.86 of the tile
    };

    static Metrics metrics(const QRectF& rect);

    void paint(QPainter& painter, const QRectF& rect) const;

    // The icon rendered at the sizes a desktop asks a window for.
    static QIcon icon();
};

} // namespace qh
