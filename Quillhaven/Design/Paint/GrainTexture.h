#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace qh {

// The one tile of paper grain every paper surface shows: 160 × 160 grey pixels of white
// noise from a fixed seed, built once on first use and shared from then on, on any thread.
class GrainTexture {
public:
    static constexpr int side = 160;

    // The tile: Format_Grayscale8, 160 bytes a row, rows top to bottom; the same image (and
    // the same bytes) on every call.
    static const QImage& image();

    // Lays the grain over rect at its own size of 160 points from rect's top-left corner,
    // never scaled to the rect, at the given opacity: screened on dark paper, multiplied on
    // light. Clip the painter to the surface's shape first. A painter that only scales and
    // moves gets the tile scaled once for its scale and laid pixel for pixel.
    static void overlay(QPainter& painter, const QRectF& rect, double opacity, bool dark);

    // Lays the grain over a shape the same way, with a tile centred on the shape's
    // bounds; no clip is needed.
    static void overlay(QPainter& painter, const QPainterPath& shape, double opacity, bool dark);
};

} // namespace qh
