#pragma once

#include "Design/Motion/SpringValue.h"

#include <QRectF>

class QPainter;
class QWidget;

namespace qh {

// The press feedback of buttons that draw their own content: while pressed the content
// shrinks to 0.97 of its size about its centre, and it springs back on release
// (response 0.2 s, damping 0.7). It adds no colour, hover, cursor or disabled look.
class SoftPressStyle {
public:
    static constexpr qreal pressedScale = 0.97;
    static Spring spring() { return Spring(0.2, 0.7); }

    // Repaints `widget` as the press moves.
    explicit SoftPressStyle(QWidget* widget);

    void setPressed(bool pressed);
    bool pressed() const { return m_depth.target() == 1; }

    // The scale the content is drawn at now.
    qreal scale() const;

    // Scales the painter about the centre of `rect`, where the content is drawn.
    void apply(QPainter& painter, const QRectF& rect) const;

private:
    SpringValue m_depth; // 0 at rest, 1 pressed
};

} // namespace qh
