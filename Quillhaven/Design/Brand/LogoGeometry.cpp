/*
 * Computes the logo's card, door, knob and sill outlines for a rectangle. Each shape is built
 * around its own origin, then mapped by placement, which moves that origin to the card centre
 * given as fractions of the square side s and rotates about it. Door, knob and sill share the
 * front card's placement through frontCardFrame and are sized by DoorMeasures.
 */
#include "Design/Brand/LogoGeometry.h"

#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"

#include <QTransform>

#include <algorithm>

namespace qh::LogoGeometry {

namespace {

double side(const QRectF& rect)
{
    return std::min(rect.width(), rect.height());
}

QTransform placement(const CardSpec& spec, const QRectF& rect)
{
    const double s = side(rect);
    QTransform transform;
    // For example, in a 100 × 60 rect at the origin, s is 60 and the square starts at x 20, so the
    // front card's centre lands at (46.7, 31.8).
    transform.translate(rect.center().x() - s / 2 + spec.x * s, rect.center().y() - s / 2 + spec.y * s);
    transform.rotate(spec.rotation);
    return transform;
}

// The door's measures in the front card's frame.
struct DoorMeasures {
    double width;
    double height;
    double baseline;
    double cardWidth;

    explicit DoorMeasures(double s)
        : width(0.42 * frontCard.width * s)
        , height(0.52 * frontCard.height * s)
        , baseline((0.5 - 0.13) * frontCard.height * s)
        , cardWidth(frontCard.width * s)
    {
    }
};

} // namespace

CardSpec backCard(double turn)
{
    // Linear from frontCard at turn 0 to iconBackCard at turn 1: x goes 0.445 to 0.565, y goes
    // 0.53 to 0.47, and rotation goes −4 to 14.
    return { 0.445 + 0.12 * turn, 0.53 - 0.06 * turn, 0.46, 0.62, -4 + 18 * turn };
}

QPainterPath card(const CardSpec& spec, const QRectF& rect)
{
    const double s = side(rect);
    const double w = spec.width * s;
    const double h = spec.height * s;
    const QPainterPath local = SmoothRect::path(QRectF(-w / 2, -h / 2, w, h), 0.055 * s);
    return placement(spec, rect).map(local);
}

QTransform frontCardFrame(const QRectF& rect)
{
    return placement(frontCard, rect);
}

QPainterPath door(const QRectF& rect)
{
    const DoorMeasures d(side(rect));
    const double r = d.width / 2;
    QPainterPath local;
    local.moveTo(-r, d.baseline);
    // The straight side rises only to the arch's circle centre, r below the door's top, where the
    // half-circle takes over.
    local.lineTo(-r, d.baseline - d.height + r);
    MarkPath::arc(local, { 0, d.baseline - d.height + r }, r, 180, 360);
    local.lineTo(r, d.baseline);
    local.closeSubpath();
    return frontCardFrame(rect).map(local);
}

QPainterPath knob(const QRectF& rect)
{
    const DoorMeasures d(side(rect));
    const double r = 0.028 * d.cardWidth;
    QPainterPath local;
    local.addEllipse(QPointF(0.3 * d.width, d.baseline - 0.42 * d.height), r, r);
    return frontCardFrame(rect).map(local);
}

QPainterPath sill(const QRectF& rect)
{
    const DoorMeasures d(side(rect));
    const double reach = d.width / 2 + 0.08 * d.cardWidth;
    QPainterPath local;
    local.moveTo(-reach, d.baseline);
    local.lineTo(reach, d.baseline);
    return frontCardFrame(rect).map(local);
}

} // namespace qh::LogoGeometry
