#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

namespace qh {

// A one-pixel rule in one colour across its slot of a layout (or down it, standing),
// optionally starting `leading` pixels in: the dividers between the parts of panes,
// popovers and pages.
class Hairline final : public QWidget {
public:
    explicit Hairline(
        const QColor& color, Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_color(color)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

    QColor color() const { return m_color; }
    void setLeading(int leading)
    {
        m_leading = leading;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect().adjusted(m_leading, 0, 0, 0), m_color);
    }

private:
    QColor m_color;
    int m_leading = 0;
};

} // namespace qh
