#pragma once

#include <QRectF>

class QPainter;

namespace qh {

// The cream knob of the switch and the slider's thumb: a circle shaded from warm white
// at the top to a deeper cream at the bottom, a faint brown rim inside its edge and a
// soft black shadow below it.
struct CreamKnob {
    qreal rimOpacity; // of the brown rim, 0.6 wide
    qreal shadowOpacity; // of the black shadow
    qreal shadowBlur; // its blur radius; it falls 1.2 down

    // Paints the knob into the square `knob`; the shadow falls outside it.
    void paint(QPainter& painter, const QRectF& knob) const;
};

} // namespace qh
