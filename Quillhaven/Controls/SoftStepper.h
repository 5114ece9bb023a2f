#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

#include <functional>

namespace qh {

class SoftButton;
class SoftText;

// A whole number between bounds, shown as a label with a minus and a plus button after
// it; each press moves the value by one step and stops at the bounds, where that button
// is disabled. The label is made from the value each time it changes.
class SoftStepper : public QWidget {
    Q_OBJECT

public:
    SoftStepper(std::function<QString(int)> label, int minimum, int maximum, int step, const DeckTheme& theme,
        QWidget* parent = nullptr);

    int value() const { return m_value; }
    // Brought into the bounds; shows at once without valueChanged().
    void setValue(int value);

    SoftButton* minus() const { return m_minus; }
    SoftButton* plus() const { return m_plus; }
    QString labelText() const;
    void setLabelFont(const QFont& font);

Q_SIGNALS:
    // The person moved the value.
    void valueChanged(int value);

private:
    void follow();
    void stepBy(int direction);

    std::function<QString(int)> m_label;
    int m_minimum;
    int m_maximum;
    int m_step;
    int m_value;
    SoftText* m_text;
    SoftButton* m_minus;
    SoftButton* m_plus;
};

} // namespace qh
