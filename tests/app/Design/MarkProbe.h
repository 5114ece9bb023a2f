#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <cmath>
#include <cstdlib>

namespace qh::test {

// Paints into a small window of device pixels around one logical point, at a scale large
// enough that thin lines cover whole pixels, and returns the colour of the pixel whose
// centre is that point.
template<class Paint>
QColor probe(Paint&& paint, QPointF at, double scale = 8, const QColor& background = Qt::white)
{
    constexpr int window = 17;
    QImage image(window, window, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.translate(window / 2.0, window / 2.0);
        painter.scale(scale, scale);
        painter.translate(-at);
        paint(painter);
    }
    return image.pixelColor(window / 2, window / 2);
}

// base with over laid on it at an opacity, channel by channel.
inline QColor blended(const QColor& base, const QColor& over, double opacity)
{
    const auto mix = [&](int b, int o) { return int(std::lround(b + (o - b) * opacity)); };
    return QColor(
        mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()));
}

// Whether two opaque colours differ by at most `tolerance` in every channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace qh::test
