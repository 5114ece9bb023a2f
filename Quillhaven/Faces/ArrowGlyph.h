#pragma once

#include <QPainterPath>
#include <QRectF>

namespace qh {

// An open arrow drawn by many small controls: a chevron pointing right, or an arrow
// pointing up and to the right. Callers stroke it and turn it where they need another
// direction.
struct ArrowGlyph {
    enum class Kind { Chevron, Return };

    Kind kind = Kind::Chevron;

    QPainterPath path(const QRectF& rect) const;
};

} // namespace qh
