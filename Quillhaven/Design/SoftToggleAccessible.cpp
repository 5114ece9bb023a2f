/*
 * Gives SoftToggle an accessibility interface that presents it as a checkable check box. The box's
 * name comes from its label and its value is a translated On or Off. install registers a factory
 * once that creates the interface for SoftToggle objects, and the actions click the toggle only
 * while it is enabled.
 */
#include "Design/SoftToggleAccessible.h"

#include "Design/SoftToggle.h"

#include <QCoreApplication>

#include <mutex>

namespace qh {

SoftToggleAccessible::SoftToggleAccessible(SoftToggle* toggle)
    : QAccessibleWidget(toggle, QAccessible::CheckBox)
{
}

void SoftToggleAccessible::install()
{
    static std::once_flag once;
    // call_once makes repeated install calls, from any thread, register the factory only once.
    std::call_once(once, [] {
        QAccessible::installFactory([](const QString& key, QObject* object) -> QAccessibleInterface* {
            auto* toggle = qobject_cast<SoftToggle*>(object);
            // Qt passes the object's class name as the key. The cast check means an object with a
            // matching key that is not a SoftToggle gets nothing. Returning nullptr leaves other
            // objects to the other factories.
            if (key == QLatin1String("qh::SoftToggle") && toggle)
                return new SoftToggleAccessible(toggle);
            return nullptr;
        });
    });
}

SoftToggle* SoftToggleAccessible::toggle() const
{
    // The static_cast holds because the constructor only accepts a SoftToggle.
    return static_cast<SoftToggle*>(widget());
}

QAccessible::State SoftToggleAccessible::state() const
{
    // The base state is kept, and only the check flags are added.
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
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
    // Both actions do the same thing. On a disabled toggle they do nothing.
    if ((name == toggleAction() || name == pressAction()) && toggle()->isEnabled())
        toggle()->click();
}

} // namespace qh
