#pragma once

#include <QPainterPath>
#include <QRectF>

namespace qh {

// The door arch: a rectangle whose top is a half circle spanning its whole width. Doors,
// kicker lines and bullets draw it, filled or stroked.
struct ArchShape {
    // From the bottom-left corner up to half the width below the top, over the top in a
    // half circle, down to the bottom-right corner, closed.
    static QPainterPath path(const QRectF& rect);
};

} // namespace qh
