#pragma once

#include "Composer/TactileButtonStyle.h"
#include "Controls/HoverFade.h"
#include "Design/Motion/SpringValue.h"

#include <QAbstractButton>

namespace qh {

// A push button drawn in a TactileButtonStyle. The press moves on a spring (response
// 0.18 s, damping 0.7) and the hover eases out over 0.15 s; the hit area is the capsule,
// the bottom edge band included. The widget keeps room around the box for the shadow.
class TactileButton : public QAbstractButton {
    Q_OBJECT

public:
    TactileButton(const QString& label, const TactileButtonStyle& style, QWidget* parent = nullptr);

    // The label, shown as it stands: an ampersand is drawn, never taken as a shortcut.
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    const TactileButtonStyle& style() const { return m_style; }

    TactileButtonStyle::State state() const;
    // Where the button's box lies in the widget.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static Spring pressSpring() { return Spring(0.18, 0.7); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_label;
    TactileButtonStyle m_style;
    SpringValue m_press;
    HoverFade m_hover;
};

} // namespace qh
