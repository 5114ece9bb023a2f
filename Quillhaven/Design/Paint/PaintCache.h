#pragma once

#include "Design/Paint/PaintLayer.h"

#include <QImage>
#include <QSize>

class QPainter;

namespace qh {

// A still part of the chrome kept as a picture: painted once, then laid down as it is at
// every frame until what it shows changes (its owner clears it) or its size or scale
// does. Text is shaped and paths filled once, not at every frame of the table beneath.
class PaintCache {
public:
    // Forgets the picture: the next draw paints it again.
    void clear() { m_image = QImage(); }
    bool isEmpty() const { return m_image.isNull(); }

    // Lays the kept picture at the painter's origin, painting it with `paint` (in points,
    // on a transparent picture of `size` at `scale`) first when there is none that fits.
    void draw(QPainter& painter, QSize size, qreal scale, const PaintLayer::Painting& paint);

private:
    QImage m_image;
    QSize m_size;
    qreal m_scale = 0;
};

} // namespace qh
