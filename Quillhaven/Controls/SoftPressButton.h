#pragma once

#include "Controls/HoverButton.h"
#include "Controls/SoftPressStyle.h"

namespace qh {

// A button that draws its own content and takes its press feedback from SoftPressStyle:
// the content shrinks a little while the button is down. The base of segments, menu
// rows and other custom-drawn choices; subclasses paint in paintContent(), under the
// press scale, and give their own size hints, colours, hover look and cursor.
class SoftPressButton : public HoverButton {
    Q_OBJECT

public:
    explicit SoftPressButton(QWidget* parent = nullptr);

    const SoftPressStyle& pressStyle() const { return m_press; }

protected:
    // Paints the content into `rect` (the whole widget); the painter is already scaled
    // for the press and antialiased.
    virtual void paintContent(QPainter& painter, const QRectF& rect) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    SoftPressStyle m_press;
};

} // namespace qh
