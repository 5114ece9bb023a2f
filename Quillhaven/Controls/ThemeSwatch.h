#pragma once

#include "Controls/HoverFade.h"
#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// The tile that previews one theme: a miniature card on the theme's table colour, the
// theme's name under it. The chosen tile has a copper rim; a hovered tile that is not the
// chosen one grows a little and darkens its rim, easing over 0.15 s. The tile's own theme
// draws the preview; the presenter's theme (the popover or pane it sits in) draws the rim
// and the name. clicked() reports a click; the tile never unchooses itself, the caller
// sets `selected`.
class ThemeSwatch : public QAbstractButton {
    Q_OBJECT

public:
    ThemeSwatch(const DeckTheme& theme, bool selected, const DeckTheme& presenter, QWidget* parent = nullptr);

    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    const DeckTheme& presenter() const { return m_presenter; }
    void setPresenter(const DeckTheme& presenter);

    // 0 away from the tile, 1 with the pointer over it (between while it eases).
    qreal hoverAmount() const { return m_hover.amount(); }
    // The scale of the preview about its centre: 1.03 while hovered and not chosen.
    qreal previewScale() const;
    // Where the 70 × 56 preview lies in the widget before its hover scale.
    QRectF previewRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The name and accent a tile shows for its theme.
    static QString displayName(const DeckTheme& theme);
    static QColor accent(const DeckTheme& theme);
    // Draws the 48 × 38 miniature card of a theme with its top-left corner at origin.
    static void paintMiniature(QPainter& painter, const DeckTheme& theme, QPointF origin);

    static constexpr QSizeF previewSize { 70, 56 };
    static constexpr QSizeF miniatureSize { 48, 38 };
    static QFont nameFont(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override { }

private:
    void updateAccessibleName();

    DeckTheme m_theme;
    DeckTheme m_presenter;
    HoverFade m_hover;
};

} // namespace qh
