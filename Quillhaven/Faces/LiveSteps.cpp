/*
 * Lays out a build's live block below a 10-point gap: the headline in italic 13-point body font,
 * then one step line per recent step, each 4 points below the one before. paint clips to the
 * block's fixed rectangle so that extra lines never spill out.
 */
#include "Faces/LiveSteps.h"

#include <QPainter>

namespace qh {

LiveSteps::Layout LiveSteps::layout(const BuildFace& build, const DeckTheme& theme, qreal width, QPointF at)
{
    Layout block;
    block.rect = QRectF(at.x(), at.y() + above, width, blockHeight);
    FontSpec spec = theme.bodyFont;
    spec.size = 13;
    spec.italic = true;
    // A queued build's headline may take up to five lines, and any other build's two.
    const int lines = build.status == BuildRun::Status::Queued ? 5 : 2;
    block.headline = FaceText(build.live.headline, spec.font(), width, { 0, lines, true });
    block.headlineAt = block.rect.topLeft();
    // Steps start 6 points below the headline.
    qreal y = block.rect.top() + block.headline.height() + 6;
    for (const BuildStep& step : build.live.recent) {
        block.rows.append(StepLine::layout(step, theme, width, QPointF(at.x(), y)));
        y += StepLine::height + 4;
    }
    return block;
}

void LiveSteps::paint(QPainter& painter, const Layout& block, const DeckTheme& theme, const QColor& accent)
{
    painter.save();
    painter.setClipRect(block.rect, Qt::IntersectClip);
    block.headline.paint(painter, block.headlineAt, theme.body);
    for (const StepLine::Layout& row : block.rows)
        StepLine::paint(painter, row, theme, accent);
    painter.restore();
}

} // namespace qh
