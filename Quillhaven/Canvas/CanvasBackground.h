#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QImage>

class QPainter;

namespace qh {

// The table under the cards: the theme's canvas colour, a wide radial darkening toward
// canvasDeep beyond 380 points from the middle (full at 1400 points, whatever the size),
// and the paper grain over both. It stays fixed to the window while the cards move.
class CanvasBackground {
public:
    static constexpr double clearRadius = 380;
    static constexpr double deepRadius = 1400;
    static constexpr double deepOpacity = 0.9;

    static void paint(QPainter& painter, const QRectF& rect, const DeckTheme& theme);

    // The backdrop of a view as one opaque image, kept until the size, the device pixel
    // ratio or the theme changes, so a frame draws it with one copy.
    const QImage& image(QSize size, qreal devicePixelRatio, const DeckTheme& theme);

private:
    QImage m_image;
    qreal m_ratio = 0;
    DeckTheme m_theme;
};

} // namespace qh
