#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The ring around a card found as a bridge: at progress 0 a faint outline of the card,
// growing to 1.35 times its size and fading out completely at 1.
struct BridgeRing {
    double progress = 0;
    QColor color;

    void paint(QPainter& painter, const QRectF& frame) const;
};

} // namespace qh
