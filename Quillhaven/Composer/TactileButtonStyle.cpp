/*
 * Computes a tactile button's size and look from a plain style value. metrics gives padding, font
 * size and edge depth per size, sizeFor builds the box around a label, and paint draws shadow,
 * capsule and label for a State. faceRect, edgeRect and paint pass the same pressed and lift
 * values to RaisedCapsule, so the painted face matches the rects callers are given.
 */
#include "Composer/TactileButtonStyle.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SoftShadow.h"

#include <QFontMetricsF>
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
    // Every channel, alpha included, is mixed in floating point; at hover 0.5 the fill lies
    // halfway between fill and hoverFill.
    return QColor::fromRgbF(float(mix(a.redF(), b.redF(), t)), float(mix(a.greenF(), b.greenF(), t)),
        float(mix(a.blueF(), b.blueF(), t)), float(mix(a.alphaF(), b.alphaF(), t)));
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
    // Small breaks out of the switch to here, and this return also covers any value outside the
    // enum.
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
    // For Regular, a label 60 wide in a font 17 high gives ceil(60 + 40) = 100 by ceil(17 + 20) +
    // 4 = 41; the edge depth stays in the box pressed or not.
    return { std::ceil(labelWidth(label) + 2 * m.padX), std::ceil(height + 2 * m.padY) + m.edgeDepth };
}

QMarginsF TactileButtonStyle::shadowMargins()
{
    // The resting shadow: blur 6 moved 5 down.
    return { 6, 6, 6, 11 };
}

RaisedCapsule TactileButtonStyle::capsule(const State& state) const
{
    // The rim's light: 71 of 255.
    return { mix(fill, hoverFill, std::clamp(state.hover, 0.0, 1.0)), edge, metrics().edgeDepth, 71.0 / 255 };
}

qreal TactileButtonStyle::lift(const State& state)
{
    // Any press at all cancels the lift, so hover and press never add together.
    return state.pressed > 0 ? 0 : state.hover;
}

QRectF TactileButtonStyle::faceRect(const QRectF& box, const State& state) const
{
    return capsule(state).faceRect(box, state.pressed, lift(state));
}

QRectF TactileButtonStyle::edgeRect(const QRectF& box, const State& state) const
{
    return capsule(state).edgeRect(box, state.pressed, lift(state));
}

void TactileButtonStyle::paint(
    QPainter& painter, const QRectF& box, const QString& label, const State& state) const
{
    const RaisedCapsule look = capsule(state);
    const QRectF face = look.faceRect(box, state.pressed, lift(state));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!state.enabled)
        painter.setOpacity(painter.opacity() * 0.5);

    // The shadow of the whole; a press tightens it. The shadow has two shapes only (at
    // rest and pressed), so its blurred image is made once for each.
    const bool down = state.pressed >= 0.5;
    QColor shadow = Brand::ink;
    shadow.setAlphaF(down ? 0.15f : 0.28f);
    const QPainterPath whole = RaisedCapsule::capsule(face).united(
        RaisedCapsule::capsule(look.edgeRect(box, state.pressed, lift(state))));
    // The union of face and edge is shadowed so the edge casts shade too; at rest blur 6 moved 5
    // down matches shadowMargins, and pressed, blur 2 moved 1 down stays inside them.
    SoftShadow::paint(painter, whole, shadow, down ? 2 : 6, QPointF(0, down ? 1 : 5));

    look.paint(painter, box, state.pressed, lift(state));

    painter.setPen(text);
    painter.setFont(font());
    // The label is centred on the face, not the box, so it sinks and lifts with the face.
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

} // namespace qh
