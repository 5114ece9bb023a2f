#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

#include <functional>

namespace qh {

class PressSpring;

// One stance of the open card ("Keep", "Decision", "Ground rule", "Set aside"): a rounded
// label filled with ink while on and with the hover wash while off. It only forwards the
// click; the panel that made it hands it the action. It springs in while pressed.
class StanceChip final : public QAbstractButton {
public:
    StanceChip(const QString& label, const QString& hint, bool on, const DeckTheme& theme,
        std::function<void()> action, std::function<bool()> reduceMotion, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    double pressed() const; // how far it is pressed in, 0 to 1
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The press spring follows the button's down state, also when dragged off and back.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont font() const;

    bool m_on;
    DeckTheme m_theme;
    PressSpring* m_press = nullptr;
};

} // namespace qh
