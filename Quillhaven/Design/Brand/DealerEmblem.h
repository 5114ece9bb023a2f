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

    // The stroke width for an emblem of this size: 0.085 of it, at least 1.1.
    static double lineWidth(double size);
};

} // namespace qh
