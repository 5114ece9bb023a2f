/*
 * Paints one suit symbol in one colour inside a square centred in a given rectangle. Letter suits
 * are drawn as a single glyph in the display face, sized and shifted per suit. Decision is drawn
 * by Seal. Every other suit is painted as a fill layer and then a round-capped outline layer from
 * SuitShape.
 */
#include "Design/Brand/SuitMark.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/Seal.h"
#include "Design/Brand/SuitShape.h"
#include "Design/Paint/MarkPath.h"

#include <QFontMetricsF>

#include <algorithm>

namespace qh {

namespace {

// A letter in the display face at scale × size, centred on its line box in the
// square and then moved down by drop × size.
void letter(QPainter& painter, const QRectF& square, const QString& text, const QColor& color, double scale,
    double drop)
{
    // The glyph size scales with the square's side, so a 1.35 scale in an 11-wide square asks for
    // a 14.85 display size.
    const QFont font = Brand::display(scale * square.width());
    const QFontMetricsF metrics(font);
    const double x = square.center().x() - metrics.horizontalAdvance(text) / 2;
    // Centre minus half the line height is the top of the line box; adding the ascent puts the
    // baseline there, then the drop shifts it by a fraction of the side.
    const double baseline
        = square.center().y() - metrics.height() / 2 + metrics.ascent() + drop * square.width();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline), text);
}

} // namespace

double SuitMark::lineWidth(double size)
{
    // A size-11 mark gets 1.1 and a size-20 mark gets 2; below 11 the floor keeps the outline at
    // 1.1.
    return std::max(0.1 * size, 1.1);
}

void SuitMark::paint(QPainter& painter, const QRectF& rect) const
{
    const QRectF square = MarkPath::centredSquare(rect, size);
    // Saved and restored so the render hints, font and pen set here do not leak to the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    switch (suit) {
    case Suit::Question:
        letter(painter, square, QStringLiteral("?"), color, 1.35, -0.08);
        break;
    case Suit::Evidence:
        letter(painter, square, QStringLiteral("\u201C"), color, 2, 0.28);
        break;
    case Suit::Rule:
        letter(painter, square, QStringLiteral("\u00A7"), color, 1.3, 0);
        break;
    case Suit::Decision:
        Seal { color }.paint(painter, square);
        break;
    // Only Idea has a fill (the spark) and an empty outline; every other shape suit has an empty
    // fill and only the outline is visible.
    default:
        painter.fillPath(SuitShape { suit, true }.path(square), color);
        painter.strokePath(SuitShape { suit, false }.path(square),
            MarkPath::pen(color, lineWidth(size), Qt::RoundCap, Qt::RoundJoin));
        break;
    }
    painter.restore();
}

} // namespace qh
