#pragma once

#include <QAccessibleWidget>

namespace qh {

class SoftToggle;

// What assistive technology sees of a SoftToggle: a check box named by its label,
// checked while on, whose value reads "On" or "Off" and whose toggle action flips it as
// a click does.
class SoftToggleAccessible : public QAccessibleWidget {
public:
    explicit SoftToggleAccessible(SoftToggle* toggle);

    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    SoftToggle* toggle() const;
};

} // namespace qh
