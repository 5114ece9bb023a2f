/*
 * Paints the logo by asking LogoGeometry for the two card outlines, the door and the knob in the
 * given rectangle. It fills and strokes them back to front, in the colours the style picks. Inks
 * turns the mark's ink, paper and accent into one colour per step, and an invalid colour skips
 * that fill.
 */
#include "Design/Brand/LogoMark.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/LogoGeometry.h"
#include "Design/Paint/MarkPath.h"

#include <algorithm>

namespace qh {

namespace {

// What each step of the drawing uses in one style; an invalid colour skips the step.
struct Inks {
    QColor backFill;
    QColor backStroke;
    QColor frontFill;
    QColor frontStroke;
    QColor door;
    QColor knob;
};

Inks inks(const LogoMark& mark)
{
    using MarkPath::faded;
    switch (mark.style) {
    case LogoMark::Style::Color:
        return { faded(mark.ink, 0.14), mark.ink, mark.paper, mark.ink, mark.accent, mark.paper };
    case LogoMark::Style::OnDark:
        return { faded(mark.paper, 0.18), mark.paper, Brand::night, mark.paper, mark.accent, Brand::night };
    case LogoMark::Style::Mono:
        // Mono leaves both card faces unfilled, so the back card's faded outline shows through the
        // front card.
        return { QColor(), faded(mark.ink, 0.55), QColor(), mark.ink, mark.ink, mark.paper };
    }
    // A style outside the enum gets default, invalid colours, so every fill is skipped.
    return {};
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    if (color.isValid())
        painter.fillPath(path, color);
}

} // namespace

double LogoMark::lineWidth(double side)
{
    return std::max(0.05 * side, 1.0);
}

void LogoMark::paint(QPainter& painter, const QRectF& rect) const
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const double width = lineWidth(side);
    const Inks in = inks(*this);
    const QPainterPath back = LogoGeometry::card(LogoGeometry::backCard(turn), rect);
    const QPainterPath front = LogoGeometry::card(LogoGeometry::frontCard, rect);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Back first, so the front card's fill covers the back card where they overlap.
    fill(painter, back, in.backFill);
    painter.strokePath(back, MarkPath::pen(in.backStroke, width));
    fill(painter, front, in.frontFill);
    painter.strokePath(front, MarkPath::pen(in.frontStroke, width));
    fill(painter, LogoGeometry::door(rect), in.door);
    // This is measured on the square's side, so a 40 × 20 rect, with side 20, drops the knob.
    if (side >= knobMinimumSide)
        fill(painter, LogoGeometry::knob(rect), in.knob);
    painter.restore();
}

} // namespace qh
