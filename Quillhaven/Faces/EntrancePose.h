#pragma once

#include "Design/Theme/DealStyle.h"

#include <QPointF>
#include <QTransform>

namespace qh {

// Where a dealt card starts its entrance, by the deal style: scaled, turned, moved
// toward where it came from and transparent; a bridge card instead turned almost edge-on
// about its horizontal axis. The card moves from this pose to rest as it enters.
struct EntrancePose {
    double scale = 1;
    double rotation = 0; // degrees, clockwise on screen
    QPointF offset;
    double opacity = 1;
    double turn = 0; // degrees about the horizontal axis (bridge cards)

    static EntrancePose rest() { return {}; }
    // from: where the card comes from, relative to its centre; rotation: the hand's fan
    // angle or the card's own entrance rotation.
    static EntrancePose start(DealStyle style, QPointF from, double rotation, bool bridge, bool hand);

    // The pose a fraction of the way from this one to rest (springs may pass 1).
    EntrancePose toward(double progress) const;
    // The transform about the card's centre: scale, rotation, then the offset, with the
    // bridge turn in perspective.
    QTransform transform(QPointF centre) const;

    bool isRest() const { return *this == rest(); }
    bool operator==(const EntrancePose&) const = default;
};

} // namespace qh
