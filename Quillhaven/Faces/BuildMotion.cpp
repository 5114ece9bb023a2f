#include "Faces/BuildMotion.h"

#include "Design/Brand/Brand.h"
#include "Faces/StepIcon.h"
#include "Faces/WorkingDot.h"
#include "Faces/WorkingEdge.h"

#include <QPainter>

namespace qh {

bool BuildMotion::working(const FaceLayout& layout)
{
    const std::optional<BuildFace>& build = layout.data().build;
    return build && build->isActive();
}

bool BuildMotion::moving(const FaceLayout& layout, bool reduceMotion)
{
    const std::optional<BuildFace>& build = layout.data().build;
    return !reduceMotion && build && build->status == BuildRun::Status::Running;
}

void BuildMotion::paint(QPainter& painter, const FaceLayout& layout, const Moment& moment, bool edge)
{
    const std::optional<BuildFace>& build = layout.data().build;
    if (!build || !build->isActive())
        return;
    const FaceLayout::Parts& parts = layout.parts();
    const DeckTheme& theme = parts.theme;
    const bool running = build->status == BuildRun::Status::Running;
    if (running && edge) {
        if (const std::optional<double> phase = WorkingEdge::phase(moment.seconds, moment.reduceMotion))
            WorkingEdge::paint(painter, QRectF(0, 0, parts.width, parts.height), theme.radius, *phase);
    }
    if (parts.buildKicker && parts.buildKicker->working)
        WorkingDot::paint(painter, parts.buildKicker->mark, Brand::copper,
            WorkingDot::ring(moment.seconds, moment.reduceMotion));
    if (parts.liveSteps) {
        painter.save();
        painter.setClipRect(parts.liveSteps->rect, Qt::IntersectClip);
        for (const StepLine::Layout& row : parts.liveSteps->rows)
            if (row.step.state == BuildStep::State::Running)
                StepIcon::paintSpinner(painter, row.icon, theme, moment.seconds, moment.reduceMotion);
        painter.restore();
    }
    if (parts.runningFooter)
        RunningFooter::paintClock(painter, *parts.runningFooter, theme, moment.now);
}

} // namespace qh
