/*
 * Builds the pose a dealt card starts from, blends any pose toward rest by a progress fraction,
 * and turns a pose into a transform about the card's centre. Every starting pose has opacity 0, so
 * the card also fades in.
 */
#include "Faces/EntrancePose.h"

namespace qh {

EntrancePose EntrancePose::start(DealStyle style, QPointF from, double rotation, bool bridge, bool hand)
{
    // Bridge and hand cards are checked before the style, so they start the same way whatever the
    // deal style.
    if (bridge)
        return { 1, 0, QPointF(), 0, 88 };
    if (hand)
        return { 0.82, rotation, from, 0, 0 };
    switch (style) {
    case DealStyle::Gentle:
        return { 0.985, 0, QPointF(0, 10), 0, 0 };
    case DealStyle::Dealer:
        return { 0.72, 3 * rotation - 7, 0.85 * from, 0, 0 };
    case DealStyle::Pop:
        return { 0.55, 0, QPointF(), 0, 0 };
    case DealStyle::Toss:
        // The offset is from turned by about 14.4 degrees and shortened to about 0.72 of its
        // length. The tilt takes only the sign of rotation, so a zero rotation counts as positive.
        return { 1.06, rotation >= 0 ? 13.0 : -13.0,
            QPointF(0.7 * from.x() - 0.18 * from.y(), 0.18 * from.x() + 0.7 * from.y()), 0, 0 };
    case DealStyle::Type:
        return { 0.98, 0, QPointF(0, 10), 0, 0 };
    case DealStyle::Instant:
        return { 1, 0, QPointF(), 0, 0 };
    }
    return rest();
}

EntrancePose EntrancePose::toward(double p) const
{
    auto mix = [p](double a, double b) { return a + (b - a) * p; };
    // Opacity is clamped because a spring's progress can pass 1. For example, at p 1.1 a start
    // opacity of 0 would otherwise mix to 1.1.
    return { mix(scale, 1), mix(rotation, 0), offset * (1 - p), std::clamp(mix(opacity, 1), 0.0, 1.0),
        mix(turn, 0) };
}

QTransform EntrancePose::transform(QPointF centre) const
{
    // Each call applies to points before the calls above it, so a point is scaled about the
    // centre, then rotated, then turned about the x axis, then moved by the offset.
    QTransform t;
    t.translate(centre.x() + offset.x(), centre.y() + offset.y());
    if (turn != 0)
        t.rotate(turn, Qt::XAxis);
    t.rotate(rotation);
    t.scale(scale, scale);
    t.translate(-centre.x(), -centre.y());
    return t;
}

} // namespace qh
