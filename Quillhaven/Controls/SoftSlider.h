#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

namespace qh {

// A horizontal slider over a range of numbers: a groove, a copper fill up to the value
// and a cream thumb. A press anywhere on it, and every move of a drag, sets the value
// under the pointer without steps or rounding: t = (x − 8.5) / (width − 17), held
// within 0 and 1, so that the thumb's centre follows the pointer. For assistive
// technology it is one slider whose value reads with two decimals and which moves by
// a twentieth of the range per step. The value belongs to the caller: valueChanged()
// reports the person's changes, and setValue() shows an outside one at once.
class SoftSlider : public QWidget {
    Q_OBJECT

public:
    // The range must have lower < upper, and the width must exceed the thumb's 17.
    SoftSlider(double value, double lower, double upper, const DeckTheme& theme, int width,
        QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);

    // The value a press at x (in the slider's coordinates) sets.
    double valueAt(qreal x) const;
    // One assistive step up or down from the value, held within the range.
    double stepped(int steps) const;
    // The value as assistive technology reads it: "%.2f".
    QString spokenValue() const;
    // The person moves the value, as a drag or an assistive step does.
    void adjust(double value);

    // Where the 20-point box lies: the slider keeps room above and below it for the
    // thumb's shadow.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal thumb = 17;
    static constexpr qreal boxHeight = 20;
    static constexpr qreal trackHeight = 6;

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintSlider(QPainter& painter) const;

    double m_value;
    double m_lower;
    double m_upper;
    DeckTheme m_theme;
    int m_width;
};

} // namespace qh
