/*
 * Lays out and paints one build step row. layout stores the icon square, centred vertically in the
 * 17-point row, and a one-line title to its right. paint later draws both from that stored Layout.
 */
#include "Faces/StepLine.h"

#include "Design/Paint/MarkPath.h"
#include "Faces/StepIcon.h"

namespace qh {

StepLine::Layout StepLine::layout(const BuildStep& step, const DeckTheme& theme, qreal width, QPointF at)
{
    Layout row;
    row.step = step;
    row.rect = QRectF(at, QSizeF(width, height));
    row.icon = QRectF(at.x(), at.y() + (height - StepIcon::size) / 2, StepIcon::size, StepIcon::size);
    FontSpec spec = theme.bodyFont;
    spec.size = 12;
    // The title gets the width left after the icon and a 7-point gap. It is kept at least 1, so a
    // very narrow row still gives the text a positive width.
    const qreal textWidth = std::max<qreal>(1, width - StepIcon::size - 7);
    row.title = FaceText(step.title, spec.font(), textWidth, { 0, 1, false });
    row.titleAt = QPointF(row.icon.right() + 7, at.y() + (height - row.title.height()) / 2);
    return row;
}

void StepLine::paint(QPainter& painter, const Layout& row, const DeckTheme& theme, const QColor& accent)
{
    StepIcon::paint(painter, row.icon, row.step, theme, accent);
    // Only a failed step takes the problem colour; every other state uses the theme ink passed
    // through MarkPath::faded at 0.78.
    const QColor ink
        = row.step.state == BuildStep::State::Failed ? theme.problem() : MarkPath::faded(theme.ink, 0.78);
    row.title.paint(painter, row.titleAt, ink);
}

} // namespace qh
