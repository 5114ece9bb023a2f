#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace qh {

// A round seal with a check mark: the mark of a decision. Its natural size is 20 points
// square; painted into a larger or smaller square it scales about the square's centre.
struct Seal {
    static constexpr double side = 20;

    QColor color;

    // Draws the seal in the square of side min(width, height) centred in rect.
    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace qh
