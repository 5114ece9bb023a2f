/*
 * Connects a SoftSlider to Qt's accessibility layer. Every query reads the slider's value, bounds
 * or spoken text. Every change goes back through the slider's adjust(), so an assistive change
 * takes the same path as a drag.
 */
#include "Controls/SoftSliderAccessible.h"

#include "Controls/SoftSlider.h"

#include <algorithm>
#include <cmath>

namespace qh {

SoftSliderAccessible::SoftSliderAccessible(SoftSlider* slider)
    : QAccessibleWidget(slider, QAccessible::Slider)
{
}

SoftSlider* SoftSliderAccessible::slider() const
{
    // The cast holds because the constructor accepts only a SoftSlider and passes it to the base
    // as the widget.
    return static_cast<SoftSlider*>(widget());
}

void* SoftSliderAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // This object answers the value interface itself, so the value calls below reach it; any other
    // interface type goes to the widget base.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString SoftSliderAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return slider()->spokenValue();
    return QAccessibleWidget::text(type);
}

QVariant SoftSliderAccessible::currentValue() const
{
    return slider()->value();
}

void SoftSliderAccessible::setCurrentValue(const QVariant& value)
{
    bool number = false;
    const double v = value.toDouble(&number);
    // Text that is not a number, and NaN, are ignored rather than moving the value.
    if (!number || std::isnan(v))
        return;
    // An outside value is held within the bounds: with a range of 0 to 1, a request for 1.4 sets
    // 1.
    slider()->adjust(std::min(std::max(v, slider()->lower()), slider()->upper()));
}

QVariant SoftSliderAccessible::maximumValue() const
{
    return slider()->upper();
}

QVariant SoftSliderAccessible::minimumValue() const
{
    return slider()->lower();
}

QVariant SoftSliderAccessible::minimumStepSize() const
{
    // A twentieth of the range, the size of one increase or decrease step: a range of 0 to 2 gives
    // 0.1.
    return (slider()->upper() - slider()->lower()) / 20;
}

QStringList SoftSliderAccessible::actionNames() const
{
    return { increaseAction(), decreaseAction() };
}

void SoftSliderAccessible::doAction(const QString& name)
{
    // Any action name other than these two is ignored.
    if (name == increaseAction())
        slider()->adjust(slider()->stepped(1));
    else if (name == decreaseAction())
        slider()->adjust(slider()->stepped(-1));
}

} // namespace qh
