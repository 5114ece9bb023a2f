/*
 * Places and paints the sweeping streak. phase turns elapsed seconds into a 0–1 position, and span
 * turns that into the streak's two ends along the card. paint fills a gradient in a cached top
 * band of the rounded shape, clipped to the streak's rectangle.
 */
#include "Faces/WorkingEdge.h"

#include "Design/Brand/Brand.h"
#include "Design/Motion/MotionLoop.h"
#include "Design/Paint/SmoothRect.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

std::optional<double> WorkingEdge::phase(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return std::nullopt;
    return MotionLoop::phase(seconds, period);
}

std::pair<qreal, qreal> WorkingEdge::span(qreal width, double phase)
{
    // The streak travels width + 120 points, so it enters and leaves fully. At phase 0 it spans
    // −120 to 0; at 1, width to width + 120. A width of 300 at phase 0.5 gives 90 to 210.
    const qreal left = (width + length) * phase - length;
    return { left, left + length };
}

namespace {

// The top band of a card's rounded shape, made once per width and radius: clipping to the
// whole rounded card on every frame of every working card costs more than the streak.
QPainterPath edgeBand(qreal width, qreal radius)
{
    static QHash<std::pair<qreal, qreal>, QPainterPath> bands;
    const std::pair<qreal, qreal> key(width, radius);
    auto found = bands.constFind(key);
    if (found != bands.constEnd())
        return *found;
    QPainterPath band;
    band.addRect(QRectF(0, 0, width, WorkingEdge::thickness));
    const QPainterPath made
        = SmoothRect::path(QRectF(0, 0, width, std::max<qreal>(width, 4 * radius)), radius).intersected(band);
    // The cache is emptied whenever it holds more than 64 paths, which bounds its size as widths
    // vary.
    if (bands.size() > 64)
        bands.clear();
    bands.insert(key, made);
    return made;
}

} // namespace

void WorkingEdge::paint(QPainter& painter, const QRectF& card, qreal radius, double phase)
{
    const auto [left, right] = span(card.width(), phase);
    // When the streak lies wholly off either end of the card, nothing is drawn.
    if (right <= 0 || left >= card.width())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF band(card.left() + left, card.top(), length, thickness);
    QLinearGradient gradient(band.topLeft(), band.topRight());
    QColor clear = Brand::copperHi;
    clear.setAlphaF(0);
    QColor cream = Brand::cream;
    cream.setAlphaF(0.9);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.25, Brand::copperHi);
    gradient.setColorAt(0.5, cream);
    gradient.setColorAt(0.75, Brand::copperHi);
    gradient.setColorAt(1, clear);
    // Plus composition adds the streak's light to what lies beneath. The gradient fades to clear
    // copper at both ends, so the band's cut edges don't show.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setClipRect(band, Qt::IntersectClip);
    // The band is cached at the origin and moved to the card's corner on each call.
    painter.fillPath(edgeBand(card.width(), radius).translated(card.topLeft()), gradient);
    painter.restore();
}

} // namespace qh
