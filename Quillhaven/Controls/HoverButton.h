#pragma once

#include <QAbstractButton>

namespace qh {

// A painted button that knows whether the pointer is over it: entering and leaving
// repaint it, and its paintEvent reads hovered() for the wash.
class HoverButton : public QAbstractButton {
public:
    explicit HoverButton(QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
    }

    bool hovered() const { return m_hover; }

protected:
    // For a button that learns of the pointer otherwise, as when it is enabled under it.
    void setHovered(bool hover)
    {
        m_hover = hover;
        update();
    }

    void enterEvent(QEnterEvent* event) override
    {
        setHovered(true);
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        setHovered(false);
        QAbstractButton::leaveEvent(event);
    }

private:
    bool m_hover = false;
};

} // namespace qh
