/*
 * Presents a SoftToggle to assistive technology as a check box. The state and text answers are
 * read from the widget on each query, and the actions run through the same click path a pointer
 * uses.
 */
#include "Controls/SoftToggleAccessible.h"

#include "Controls/SoftToggle.h"

#include <QCoreApplication>

namespace qh {

SoftToggleAccessible::SoftToggleAccessible(SoftToggle* toggle)
    : QAccessibleWidget(toggle, QAccessible::CheckBox)
{
}

SoftToggle* SoftToggleAccessible::toggle() const
{
    return static_cast<SoftToggle*>(widget());
}

QAccessible::State SoftToggleAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    // Checkable is always set; checked follows the button.
    state.checked = toggle()->isChecked();
    return state;
}

QString SoftToggleAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return toggle()->label();
    case QAccessible::Value:
        return toggle()->isChecked() ? QCoreApplication::translate("SoftToggle", "On")
                                     : QCoreApplication::translate("SoftToggle", "Off");
    default:
        return QAccessibleWidget::text(type);
    }
}

QStringList SoftToggleAccessible::actionNames() const
{
    return { toggleAction(), pressAction() };
}

void SoftToggleAccessible::doAction(const QString& name)
{
    // Either action name flips the switch, and only while the toggle is enabled; click() passes
    // through nextCheckState(), so the knob springs as it does for a pointer.
    if ((name == toggleAction() || name == pressAction()) && toggle()->isEnabled())
        toggle()->click();
}

} // namespace qh
