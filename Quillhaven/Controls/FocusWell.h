#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QImage>
#include <QRectF>
#include <QVariantAnimation>

class QPainter;
class QWidget;

namespace qh {

// The soft well behind a text control, moving between its resting and focused looks
// (the copper rim and glow) with an ease-out over 0.15 s whenever the control gains
// or loses the keyboard focus. The control paints it and keeps room around it for the
// glow. A well at rest is kept as an image until its place, size, scale, look or theme
// changes, so a keystroke's repaint lays it down instead of filling, shading and
// stroking it again.
class FocusWell {
public:
    // Repaints `widget` as the look moves.
    FocusWell(QWidget* widget, qreal radius);

    void setFocused(bool focused);
    bool focused() const { return m_focused; }
    // How far the focused look has come in: 0 at rest, 1 focused.
    qreal progress() const;

    // Paints the well into `well`, on a painter over the whole widget.
    void paint(QPainter& painter, const QRectF& well, const DeckTheme& theme) const;

    static constexpr int duration = 150; // milliseconds
    // Room kept around the well for the glow (blur radius 4): past it the glow is below
    // one step of an 8-bit colour.
    static constexpr qreal glowRoom = 4;

private:
    void paintAtRest(QPainter& painter, const QRectF& well, const DeckTheme& theme, bool focused) const;

    QWidget* m_widget;
    qreal m_radius;
    bool m_focused = false;
    QVariantAnimation m_fade;
    struct Kept {
        QImage image; // over the whole widget, at its scale
        QRectF well;
        DeckTheme theme;
        bool focused = false;
    };
    mutable Kept m_kept;
};

} // namespace qh
