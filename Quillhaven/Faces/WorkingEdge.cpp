#include "Faces/WorkingEdge.h"

#include "Design/Brand.h"
#include "Design/SmoothRect.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace qh {

std::optional<double> WorkingEdge::phase(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return std::nullopt;
    return std::fmod(std::max(0.0, seconds), period) / period;
}

std::pair<qreal, qreal> WorkingEdge::span(qreal width, double phase)
{
    const qreal left = (width + length) * phase - length;
    return { left, left + length };
}

void WorkingEdge::paint(QPainter& painter, const QRectF& card, qreal radius, double phase)
{
    const auto [left, right] = span(card.width(), phase);
    if (right <= 0 || left >= card.width())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(SmoothRect::path(card, radius), Qt::IntersectClip);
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
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.fillRect(band, gradient);
    painter.restore();
}

} // namespace qh
