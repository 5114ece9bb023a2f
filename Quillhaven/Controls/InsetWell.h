#pragma once

#include <QBrush>
#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// A recess pressed into the paper: a fill, a shadow cast down onto it from its upper
// inside edge, and a rim drawn inside its outline. The groove of the segmented picker
// and the slider and the well of the text fields differ only in these colours. Paints
// exactly the rectangle it is given and nothing outside it.
struct InsetWell {
    QColor fill;
    QColor shadow;
    qreal shadowBlur;
    qreal rimWidth;
    QBrush rim;

    void paint(QPainter& painter, const QRectF& rect, qreal radius) const;
};

} // namespace qh
