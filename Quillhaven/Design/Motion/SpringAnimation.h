#pragma once

#include "Design/Motion/Spring.h"

#include <QVariantAnimation>

namespace qh {

// A QVariantAnimation that moves along a spring instead of an easing curve: it lasts
// until the spring settles, and values overshoot the end as the spring does (numbers,
// points, sizes and rectangles; colours are clamped by Qt). Retargeting a running
// numeric animation carries its velocity into the new move. Start it with animateTo(),
// or with start() after setting the start and end values.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(Spring spring, QObject* parent = nullptr);

    const Spring& spring() const { return m_spring; }

    // Moves from the current value (or from `end` itself when there is none) to `end`,
    // restarting when already running.
    void animateTo(const QVariant& end);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    // The spring's velocity at the current time, in units of the value per second.
    std::optional<double> currentSpeed() const;

    Spring m_spring;
    double m_startVelocity = 0; // in whole moves per second
};

} // namespace qh
