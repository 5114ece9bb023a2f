#pragma once

#include "Design/Motion/SpringValue.h"
#include "Design/Paint/KeyboardFocus.h"
#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// An on/off switch with its label in front: a copper track when on, a shaded one when
// off, and a cream knob that sits at the leading end when off and the trailing end when
// on. The whole row, label included, takes clicks. The caller owns the state: it is the
// button's checked state, toggled() reports every change and clicked() the person's
// own. A click flips the switch on a spring; a state set from outside (setChecked)
// shows at once. Disabled, the row is drawn at 40 % opacity. Reached with Tab, the
// track shows the copper rim of focus and Space flips it.
class SoftToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit SoftToggle(const QString& label, const DeckTheme& theme, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);

    // Where the knob stands: 0 at the leading end, 1 at the trailing end (a little past
    // either while it springs).
    qreal knobPosition() const { return m_knob.value(); }

    // The 38 × 22 switch, at the trailing end of the row and centred on its height.
    QRectF switchRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr QSizeF switchSize { 38, 22 };
    static constexpr qreal knobInset = 2; // room around the 18-point knob
    static constexpr qreal spacing = 10; // between label and switch
    static Spring flipSpring() { return Spring(0.28, 0.72); }

    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void follow(bool on);
    void paintRow(QPainter& painter) const;
    void paintTrack(QPainter& painter, const QRectF& track) const;

    QString m_label;
    DeckTheme m_theme;
    SpringValue m_knob;
    KeyboardFocus m_keyboardFocus;
    bool m_flipping = false; // the change under way comes from the person's click
};

} // namespace qh
