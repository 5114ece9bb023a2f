#pragma once

#include <QAccessibleWidget>

namespace qh {

class SoftSlider;

// What assistive technology sees of a SoftSlider: one slider element without children,
// whose value reads with two decimals ("0.90") and which offers the increase and
// decrease actions, each a twentieth of the range, held within it.
class SoftSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SoftSliderAccessible(SoftSlider* slider);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    int childCount() const override { return 0; }

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    SoftSlider* slider() const;
};

} // namespace qh
