#pragma once

#include <QPainterPath>
#include <QRectF>

namespace qh {

// The emblem of building: a hammer outline meant to be stroked. The head is a rounded
// rectangle whose corners follow the width only; the handle hangs from its bottom edge.
struct Hammer {
    static QPainterPath path(const QRectF& rect);
};

} // namespace qh
