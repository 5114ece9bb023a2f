/*
 * Renders painting callbacks into transparent premultiplied images and lays those images over a
 * target painter. make and makeSmooth produce the images. drawFaded, drawControl and drawBlend go
 * through make, so overlapping strokes are faded or mixed once as a whole rather than each on its
 * own.
 */
#include "Design/Paint/PaintLayer.h"

#include <QPainter>
#include <QWidget>

namespace qh {

QImage PaintLayer::make(QSize size, qreal scale, const Painting& paint)
{
    // The pixel size is the point size times scale; setting the device pixel ratio to scale makes
    // the image draw back at `size` points, so 100 × 40 at 2 gives 200 × 80 pixels.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

QImage PaintLayer::makeSmooth(QSize pixels, const Painting& paint)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    {
        // The braces end this painter before the image is returned, so all painting on it is
        // finished by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(painter);
    }
    return image;
}

void PaintLayer::drawFaded(QPainter& painter, QSize size, qreal scale, qreal opacity, const Painting& paint)
{
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(), make(size, scale, paint));
    painter.restore();
}

void PaintLayer::drawControl(QPainter& painter, const QWidget& control, const Painting& paint)
{
    if (control.isEnabled())
        paint(painter);
    else
        drawFaded(painter, control.size(), control.devicePixelRatioF(), 0.4, paint);
}

void PaintLayer::drawBlend(
    QPainter& painter, QSize size, qreal scale, qreal t, const Painting& from, const Painting& to)
{
    if (t <= 0) {
        from(painter);
        return;
    }
    if (t >= 1) {
        to(painter);
        return;
    }
    // Premultiplied pixels add up: (1 − t) of one picture plus t of the other.
    QImage blend = make(size, scale, [&](QPainter& p) {
        p.setOpacity(1 - t);
        p.drawImage(QPointF(), make(size, scale, from));
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.setOpacity(t);
        p.drawImage(QPointF(), make(size, scale, to));
    });
    painter.drawImage(QPointF(), blend);
}

} // namespace qh
