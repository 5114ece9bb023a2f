#pragma once

#include "Design/Motion/SpringValue.h"
#include "Design/Paint/PaintCache.h"
#include "Design/Theme/DeckTheme.h"
#include "Dock/DockPressStyle.h"
#include "Dock/DockTip.h"

#include <QAbstractButton>

namespace qh {

// A control of the dock: a symbol (or a short text, as the zoom readout) in a 34 × 32
// frame, drawn in the dock's press style. While the pointer is over it the button
// writes its tip into the dock layer's tip state; on leaving it clears the tip only
// while it still holds its own, so the order in which leaving one control and entering
// the next are reported never matters.
class DockButton : public QAbstractButton {
    Q_OBJECT

public:
    DockButton(const QString& icon, const DockTip& tip, const DeckTheme& theme, bool active,
        DockTip::Binding hovered, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    // A text in place of the symbol, in a frame of its own width.
    void setLabel(const QString& text, const QFont& font, int width);
    // Whether the pointer turns into the pointing hand over it.
    void setPointing(bool pointing) { m_pointing = pointing; }
    // A tip of none: the button writes no tip.
    void setTip(const std::optional<DockTip>& tip);

    const std::optional<DockTip>& tip() const { return m_tip; }
    bool hovered() const { return m_hover; }
    double pressScale() const { return m_scale.value(); }
    QString icon() const { return m_icon; }

    QSize sizeHint() const override;

    // What leaving does to the layer's tip: none when it still holds `own`, else as it is.
    static std::optional<DockTip> afterLeaving(const std::optional<DockTip>& current, const DockTip& own);

    // The frame a symbol button takes, and the symbol's size in it.
    struct Style {
        QSize frame { 34, 32 };
        qreal symbol = 13.5;
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintContent(QPainter& painter, const QRectF& frame, const QColor& color);

private:
    void followPress();

    QString m_icon;
    std::optional<DockTip> m_tip;
    DeckTheme m_theme;
    bool m_active;
    DockTip::Binding m_hovered;
    QString m_label;
    QFont m_labelFont;
    Style m_look;
    int m_width = m_look.frame.width();
    bool m_pointing = true;
    bool m_hover = false;
    SpringValue m_scale;
    // The button at rest as it last looked, and in which situation.
    PaintCache m_picture;
    int m_pictureState = -1;
};

} // namespace qh
