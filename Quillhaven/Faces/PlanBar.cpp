/*
 * Splits a plan bar into equal capsules with 3-point gaps, one for each shown item and filled as
 * done, active or pending, and counts the done items of the whole plan for the help text.
 */
#include "Faces/PlanBar.h"

#include "Design/Paint/MarkPath.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

PlanBar::Layout PlanBar::layout(const QList<PlanItem>& plan, qreal width, QPointF at)
{
    Layout bar;
    bar.rect = QRectF(at, QSizeF(width, height));
    if (plan.isEmpty())
        return bar;
    const qsizetype shown = std::min<qsizetype>(plan.size(), shownItems);
    // Gaps are taken off before dividing: 4 items across 100 points leave 91, so each segment is
    // 22.75 wide; a bar too narrow gives segments of width 0.
    const qreal segment = std::max<qreal>(0, (width - 3 * (shown - 1)) / shown);
    qsizetype done = 0;
    // The done count covers every item of the plan, not only the shown segments.
    for (const PlanItem& item : plan)
        done += item.done ? 1 : 0;
    for (qsizetype i = 0; i < shown; ++i) {
        const PlanItem& item = plan.at(i);
        bar.segments.append(QRectF(at.x() + i * (segment + 3), at.y(), segment, height));
        // An item that is both done and active is filled as done.
        bar.fills.append(item.done ? Fill::Done : item.active ? Fill::Active : Fill::Pending);
    }
    bar.help = QStringLiteral("%1 of %2 planned steps done").arg(done).arg(plan.size());
    return bar;
}

void PlanBar::paint(QPainter& painter, const Layout& bar, const DeckTheme& theme, const QColor& accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < bar.segments.size(); ++i) {
        QPainterPath capsule;
        // A corner radius of half the height turns each segment into a capsule.
        capsule.addRoundedRect(bar.segments.at(i), height / 2, height / 2);
        const Fill fill = bar.fills.at(i);
        painter.fillPath(capsule,
            fill == Fill::Done         ? accent
                : fill == Fill::Active ? MarkPath::faded(accent, 0.45)
                                       : MarkPath::faded(theme.ink, 0.1));
    }
    painter.restore();
}

} // namespace qh
