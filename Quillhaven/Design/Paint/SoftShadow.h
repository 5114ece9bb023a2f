#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace qh {

// Every shadow and glow of the program: the shape's silhouette in a colour, blurred
// with a Gaussian and drawn beneath the shape. The blurred image of each shape, colour,
// blur and scale is made once and kept (shared by every thread), so a card's shadow is
// blurred once, not at every paint.
class SoftShadow {
public:
    // A blurred silhouette: the image and where its top-left corner goes, in the
    // coordinates of the shape. The image carries the scale it was made for as its
    // device pixel ratio.
    struct Image {
        QImage image;
        QPointF origin;
    };

    // Draws the shadow of a shape: blurred by `radius` (a Gaussian of standard
    // deviation radius / 2), moved by `offset`. A radius of 0 draws the sharp shape.
    static void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
        QPointF offset = QPointF());

    // The blurred silhouette for a scale (device pixels per unit of the shape).
    static Image image(const QPainterPath& shape, const QColor& color, qreal radius, qreal scale);

    // Forgets every kept image.
    static void clearCache();
};

} // namespace qh
