#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace qh {

class SpringAnimation;

// How far a door-like control of the open card is pressed in, from 0 (released) to 1:
// it springs in on press and back on release at the door press spring, and repaints its
// widget as it goes. Under Reduce Motion, read as each press starts, it jumps.
class PressSpring final : public QObject {
public:
    PressSpring(QWidget* widget, std::function<bool()> reduceMotion);

    // Springs towards pressed or released; a repeated goal leaves the spring as it goes.
    void press(bool down);
    double amount() const { return m_amount; }
    bool isMoving() const;

private:
    QPointer<QWidget> m_widget;
    std::function<bool()> m_reduceMotion;
    SpringAnimation* m_spring = nullptr;
    double m_amount = 0;
    bool m_down = false;
};

} // namespace qh
