#pragma once

#include <QAccessible>

#include <mutex>

namespace qh {

// Registers with Qt's accessibility, once, the interface that assistive technology
// sees for widgets of one class.
class AccessibleFactory {
public:
    // Interface is made from a Widget pointer whenever Qt asks about such a widget.
    template<class Widget, class Interface>
    static void install()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            QAccessible::installFactory([](const QString& key, QObject* object) -> QAccessibleInterface* {
                if (key != QLatin1String(Widget::staticMetaObject.className()))
                    return nullptr;
                auto* widget = qobject_cast<Widget*>(object);
                return widget ? new Interface(widget) : nullptr;
            });
        });
    }
};

} // namespace qh
