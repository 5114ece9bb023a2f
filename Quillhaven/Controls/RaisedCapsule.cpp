/*
 * Works out where the face and the band lie from the press and lift amounts, and paints both as
 * capsules.
 */
#include "Controls/RaisedCapsule.h"

#include "Controls/PaperLayers.h"
#include "Design/Paint/SmoothRect.h"

#include <QPainter>

namespace qh {

QRectF RaisedCapsule::faceRect(const QRectF& box, qreal pressed, qreal lift) const
{
    // The shift runs from −lift at rest to edgeDepth when fully pressed. With a depth of 4 and a
    // lift of 2, pressed 0 gives −2 and pressed 1 gives 4, whatever the lift.
    const qreal shift = -lift + (edgeDepth + lift) * pressed;
    return QRectF(box.left(), box.top() + shift, box.width(), box.height() - edgeDepth);
}

QRectF RaisedCapsule::edgeRect(const QRectF& box, qreal pressed, qreal lift) const
{
    // The band sits edgeDepth below the face at rest, and its offset shrinks to 0 as pressed
    // reaches 1.
    return faceRect(box, pressed, lift).translated(0, edgeDepth * (1 - pressed));
}

QPainterPath RaisedCapsule::capsule(const QRectF& rect)
{
    return SmoothRect::path(rect, rect.height() / 2);
}

void RaisedCapsule::paint(QPainter& painter, const QRectF& box, qreal pressed, qreal lift) const
{
    const QRectF top = faceRect(box, pressed, lift);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The band is painted first so the face covers it.
    painter.fillPath(capsule(edgeRect(box, pressed, lift)), edge);
    painter.fillPath(capsule(top), face);
    const QColor light = QColor::fromRgbF(1, 1, 1, float(shine));
    PaperLayers::rim(painter, top, top.height() / 2, 1,
        PaperLayers::topDown(top, light, PaperLayers::faded(light, 0), 0.5));
    painter.restore();
}

} // namespace qh
