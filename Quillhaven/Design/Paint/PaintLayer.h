#pragma once

#include <QImage>
#include <QSize>

#include <functional>

class QPainter;
class QWidget;

namespace qh {

// Drawing done off the screen first so that it can be laid down as one picture: faded
// as a whole (overlapping parts do not show through each other) or blended with another.
class PaintLayer {
public:
    using Painting = std::function<void(QPainter&)>;

    // A transparent picture of `size` points at `scale` device pixels per point, painted
    // by `paint` in points.
    static QImage make(QSize size, qreal scale, const Painting& paint);
    // A transparent picture of `pixels` device pixels, painted by `paint` in pixels with
    // smooth edges, text and scaled pictures; null, unpainted, when it can't be made.
    static QImage makeSmooth(QSize pixels, const Painting& paint);

    // Lays `paint` over the painter at `opacity`, as one picture.
    static void drawFaded(QPainter& painter, QSize size, qreal scale, qreal opacity, const Painting& paint);

    // Paints a control: as it is while enabled, and faded to 40 % as one picture while
    // disabled.
    static void drawControl(QPainter& painter, const QWidget& control, const Painting& paint);

    // Lays the blend (1 − t) · from + t · to over the painter: at t = 0 exactly `from`,
    // at t = 1 exactly `to`, and in between a cross-fade whose parts common to both keep
    // their full strength.
    static void drawBlend(
        QPainter& painter, QSize size, qreal scale, qreal t, const Painting& from, const Painting& to);
};

} // namespace qh
