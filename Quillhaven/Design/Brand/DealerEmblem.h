#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace qh {

// A dealer lens's emblem as an outlined symbol in a size × size square, centred in the
// rectangle it is painted into.
struct DealerEmblem {
    QString key;
    QColor color;
    qreal size = 12;

    void paint(QPainter& painter, const QRectF& rect) const;
    // The same emblem laid from an image kept per key, colour, size, scale and where in
    // a device pixel it starts (to a quarter), for rows that paint many emblems often.
    // Under a rotating or shearing painter it is stroked as `paint` strokes it.
    void paintKept(QPainter& painter, const QRectF& rect) const;

    // The stroke width for an emblem of this size: 0.085 of it, at least 1.1.
    static double lineWidth(double size);
};

} // namespace qh
