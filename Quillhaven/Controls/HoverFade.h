#pragma once

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace qh {

// The hover look of a painted control as an amount that eases out over 0.15 s: 0 with
// the pointer away, 1 over it. It follows the pointer entering its widget (an enabled
// one) and leaving it, from wherever the amount stands, and repaints the widget each
// step; the widget reads amount() as it paints. The widget owns it.
class HoverFade final : public QObject {
public:
    explicit HoverFade(QWidget* widget);

    qreal amount() const;

    static constexpr int durationMs = 150;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fadeTo(qreal target);

    QWidget* m_widget;
    QVariantAnimation m_animation;
};

} // namespace qh
