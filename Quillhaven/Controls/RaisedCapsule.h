#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace qh {

// The copper capsule of the program's pressable buttons: a face standing on a darker
// edge band. The box holds the face and, below it, the edge depth in every state, so a
// press never changes the layout: at rest the band shows its depth under the face;
// pressed, the face sinks by that depth onto the band, which stays where it is and
// hides under it. A lift (some buttons' hover) raises face and band together. The
// primary SoftButton and the TactileButtonStyle both draw it.
struct RaisedCapsule {
    QColor face;
    QColor edge;
    qreal edgeDepth;
    // The opacity of the white rim along the face's top, which fades out by its middle.
    qreal shine;

    // Where the face lies in the box, `pressed` from 0 at rest to 1 fully down.
    QRectF faceRect(const QRectF& box, qreal pressed, qreal lift = 0) const;
    // Where the edge band lies: the face's shape, the edge depth below the face at rest
    // and under it when pressed.
    QRectF edgeRect(const QRectF& box, qreal pressed, qreal lift = 0) const;

    // A rectangle with fully round ends, in the continuous-corner shape.
    static QPainterPath capsule(const QRectF& rect);

    // Paints the band and the face with its rim; the label and any shadow are the
    // caller's.
    void paint(QPainter& painter, const QRectF& box, qreal pressed, qreal lift = 0) const;
};

} // namespace qh
