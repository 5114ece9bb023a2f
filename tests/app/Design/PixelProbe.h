#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace qh::test {

// Paints into an opaque picture of the given size in points, filled with `ground`, at
// `scale` device pixels per point, and hands it back for probing in device pixels.
template<class Paint>
QImage picture(QSize points, qreal scale, const QColor& ground, Paint paint)
{
    QImage image(points * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint(painter);
    return image;
}

// A plain widget of a fixed size, to stand for content or a control.
inline QWidget* block(QSize size)
{
    auto* widget = new QWidget;
    widget->setFixedSize(size);
    return widget;
}

// The alpha of the device pixel under `point`, in a picture painted at `scale` device
// pixels per point.
inline int alphaAt(const QImage& image, QPointF point, qreal scale)
{
    return qAlpha(image.pixel(int(point.x() * scale), int(point.y() * scale)));
}

// The largest difference of the red, green and blue components of two opaque colours.
inline int distance(QRgb a, QRgb b)
{
    return std::max(
        { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

// `top` laid over an opaque `below` at its own opacity.
inline QRgb over(const QColor& top, QRgb below)
{
    const qreal a = top.alphaF();
    auto mix = [&](int t, int b) { return qRound(t * a + b * (1 - a)); };
    return qRgb(mix(top.red(), qRed(below)), mix(top.green(), qGreen(below)), mix(top.blue(), qBlue(below)));
}

// The sum of red, green and blue: how light a pixel is.
inline int lightness(QRgb rgb)
{
    return qRed(rgb) + qGreen(rgb) + qBlue(rgb);
}

} // namespace qh::test
