#include "Composer/TactileButtonStyle.h"

#include "Design/Brand.h"
#include "Design/SmoothRect.h"
#include "Design/SoftShadow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace qh {

namespace {

qreal mix(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(mix(a.redF(), b.redF(), t)), float(mix(a.greenF(), b.greenF(), t)),
        float(mix(a.blueF(), b.blueF(), t)), float(mix(a.alphaF(), b.alphaF(), t)));
}

QPainterPath capsule(const QRectF& rect)
{
    return SmoothRect::path(rect, rect.height() / 2);
}

} // namespace

TactileButtonStyle TactileButtonStyle::copper(Size size)
{
    return TactileButtonStyle { size, Brand::copper, Brand::copperHi, Brand::copperDeep, Brand::cream };
}

TactileButtonStyle::Metrics TactileButtonStyle::metrics(Size size)
{
    switch (size) {
    case Size::Regular:
        return { 4, 13.5, 20, 10 };
    case Size::Small:
        break;
    }
    return { 3, 12, 13, 6 };
}

QFont TactileButtonStyle::font() const
{
    QFont font = Brand::text(metrics().fontSize, FontWeight::Bold, false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

qreal TactileButtonStyle::labelWidth(const QString& label) const
{
    return QFontMetricsF(font()).horizontalAdvance(label);
}

QSizeF TactileButtonStyle::sizeFor(const QString& label) const
{
    const Metrics m = metrics();
    const qreal height = QFontMetricsF(font()).height();
    return { std::ceil(labelWidth(label) + 2 * m.padX), std::ceil(height + 2 * m.padY) + m.edgeDepth };
}

QMarginsF TactileButtonStyle::shadowMargins()
{
    // The resting shadow: blur 6 moved 5 down.
    return { 6, 6, 6, 11 };
}

QRectF TactileButtonStyle::faceRect(const QRectF& box, const State& state) const
{
    const Metrics m = metrics();
    const qreal lift = state.pressed > 0 ? 0 : state.hover;
    const qreal shift = mix(-lift, m.edgeDepth, state.pressed);
    return QRectF(box.left(), box.top() + shift, box.width(), box.height() - m.edgeDepth);
}

QRectF TactileButtonStyle::edgeRect(const QRectF& box, const State& state) const
{
    const QRectF face = faceRect(box, state);
    return face.translated(0, metrics().edgeDepth * (1 - state.pressed));
}

void TactileButtonStyle::paint(
    QPainter& painter, const QRectF& box, const QString& label, const State& state) const
{
    const QRectF face = faceRect(box, state);
    const QRectF edgeBand = edgeRect(box, state);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!state.enabled)
        painter.setOpacity(painter.opacity() * 0.5);

    // The shadow of the whole; a press tightens it. The shadow has two shapes only (at
    // rest and pressed), so its blurred image is made once for each.
    const bool down = state.pressed >= 0.5;
    QColor shadow = Brand::ink;
    shadow.setAlphaF(down ? 0.15f : 0.28f);
    const QPainterPath whole = capsule(face).united(capsule(edgeBand));
    SoftShadow::paint(painter, whole, shadow, down ? 2 : 6, QPointF(0, down ? 1 : 5));

    painter.setPen(Qt::NoPen);
    painter.setBrush(edge);
    painter.drawPath(capsule(edgeBand));
    painter.setBrush(mix(fill, hoverFill, std::clamp(state.hover, 0.0, 1.0)));
    painter.drawPath(capsule(face));

    // A light rim on the upper half of the face.
    QLinearGradient rim(face.topLeft(), QPointF(face.left(), face.center().y()));
    rim.setColorAt(0, QColor(255, 255, 255, 71));
    rim.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 1));
    painter.drawPath(SmoothRect::rimPath(face, face.height() / 2, 1));

    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

} // namespace qh
