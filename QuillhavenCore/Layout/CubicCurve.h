#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace qh {

// One cubic Bézier segment: the shape of every connector between two cards.
struct CubicCurve {
    QPointF p0;
    QPointF c1;
    QPointF c2;
    QPointF p3;

    QPointF point(double t) const;

    // count + 1 points from p0 to p3, equally spaced in t. A count below 1 gives [p0, p3].
    QList<QPointF> sample(int count) const;

    // The box around 25 samples of the curve; a bulge between two samples may reach a
    // little beyond it.
    QRectF bounds() const;

    bool operator==(const CubicCurve&) const = default;
};

} // namespace qh
