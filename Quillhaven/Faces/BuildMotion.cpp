/*
 * Animates a working build card over its still image: the moving edge, the working dot, the live
 * steps' headline cross-fade, rows fading in and out, their spinners and the running clock.
 * Between frames the caller keeps two records: arrivals() maps each shown step id, and the
 * headline under headlineKey(), to the second it appeared, and departures() keeps rows and
 * headlines that have left with the second they left. paint() reads such records from a Moment's
 * rowsCame and leaving, and rowsArriving() tells whether any fade is still under way. Each fade
 * runs over rowFadeSeconds along rowArrival()'s curve.
 */
#include "Faces/BuildMotion.h"

#include "Design/Brand/Brand.h"
#include "Faces/FacePainter.h"
#include "Faces/StepIcon.h"
#include "Faces/WorkingDot.h"
#include "Faces/WorkingEdge.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qh {

// True for queued and running builds; false on cards with no build.
bool BuildMotion::working(const FaceLayout& layout)
{
    const std::optional<BuildFace>& build = layout.data().build;
    return build && build->isActive();
}

// Only a running build moves, and never with reduced motion; a queued one works but stays still.
bool BuildMotion::moving(const FaceLayout& layout, bool reduceMotion)
{
    const std::optional<BuildFace>& build = layout.data().build;
    return !reduceMotion && build && build->status == BuildRun::Status::Running;
}

// Maps seconds since a row came (or left) to how far it has come, 0 to 1: at half the fade, 1 −
// 0.5² = 0.75, fast at first and slowing at the end. Negative ages clamp to 0; reduced motion or
// ages of rowFadeSeconds or more give 1 at once.
double BuildMotion::rowArrival(double ago, bool reduceMotion)
{
    if (reduceMotion || ago >= rowFadeSeconds)
        return 1;
    const double t = std::clamp(ago / rowFadeSeconds, 0.0, 1.0);
    return 1 - (1 - t) * (1 - t); // eased out
}

QHash<QString, double> BuildMotion::arrivals(
    const FaceLayout& layout, const QHash<QString, double>& before, double seconds, bool first)
{
    QHash<QString, double> out;
    const FaceLayout::Parts& parts = layout.parts();
    if (!parts.liveSteps)
        return out;
    // On the first layout each entry is stamped minus infinity, so `seconds - came` is infinite
    // and rowArrival gives 1: nothing fades in on first sight. Later, recorded entries keep their
    // time and new ones get `seconds`.
    const double longAgo = -std::numeric_limits<double>::infinity();
    // Only the rows shown now are kept: the record never outgrows the three rows.
    for (const StepLine::Layout& row : parts.liveSteps->rows)
        out.insert(row.step.id, before.value(row.step.id, first ? longAgo : seconds));
    // A new headline is a new text: it comes in as a row does.
    const QString headline = headlineKey(parts.liveSteps->headline.text());
    out.insert(headline, before.value(headline, first ? longAgo : seconds));
    return out;
}

// The headline shares the table with step ids; this prefix marks its key apart from plain headline
// text.
QString BuildMotion::headlineKey(const QString& text)
{
    return QStringLiteral("\u0001headline\u0001") + text;
}

BuildMotion::Trail BuildMotion::departures(const FaceLayout& layout, const Trail& before, double seconds)
{
    Trail trail;
    trail.shown = layout.parts().liveSteps;
    // Leavings from `before` still fading are carried on and finished ones dropped; with no
    // earlier or no current block nothing new is added.
    for (const Leaving& leaving : before.leaving)
        if (rowArrival(seconds - leaving.left, false) < 1)
            trail.leaving.append(leaving);
    if (!before.shown || !trail.shown)
        return trail;
    const LiveSteps::Layout& was = *before.shown;
    const LiveSteps::Layout& now = *trail.shown;
    // A leaving headline carries no row; an empty earlier headline leaves nothing to fade.
    if (was.headline.text() != now.headline.text() && !was.headline.text().isEmpty())
        trail.leaving.append({ std::nullopt, was.headline, was.headlineAt, seconds });
    // Rows are matched by step id, so a row whose title or state changed stays in place.
    for (const StepLine::Layout& row : was.rows) {
        const bool stays = std::any_of(now.rows.cbegin(), now.rows.cend(),
            [&](const StepLine::Layout& kept) { return kept.step.id == row.step.id; });
        if (!stays)
            trail.leaving.append({ row, FaceText(), QPointF(), seconds });
    }
    return trail;
}

bool BuildMotion::rowsArriving(const FaceLayout& layout, const Moment& moment)
{
    const FaceLayout::Parts& parts = layout.parts();
    // With reduced motion or no live steps nothing arrives; otherwise any leaving, the current
    // headline or a current row still within its fade counts.
    if (!parts.liveSteps || moment.reduceMotion)
        return false;
    for (const Leaving& leaving : moment.leaving)
        if (rowArrival(moment.seconds - leaving.left, false) < 1)
            return true;
    if (const auto came = moment.rowsCame.constFind(headlineKey(parts.liveSteps->headline.text()));
        came != moment.rowsCame.cend() && rowArrival(moment.seconds - *came, false) < 1)
        return true;
    // A row with no recorded arrival counts as already in place.
    for (const StepLine::Layout& row : parts.liveSteps->rows)
        if (const auto came = moment.rowsCame.constFind(row.step.id); came != moment.rowsCame.cend())
            if (rowArrival(moment.seconds - *came, false) < 1)
                return true;
    return false;
}

void BuildMotion::paint(QPainter& painter, const FaceLayout& layout, const Moment& moment, bool edge)
{
    const std::optional<BuildFace>& build = layout.data().build;
    // A finished run is shown by its still image alone.
    if (!build || !build->isActive())
        return;
    const FaceLayout::Parts& parts = layout.parts();
    const DeckTheme& theme = parts.theme;
    const bool running = build->status == BuildRun::Status::Running;
    // The edge is drawn only while running and when `edge` is set, and only if WorkingEdge::phase
    // gives a phase.
    if (running && edge) {
        if (const std::optional<double> phase = WorkingEdge::phase(moment.seconds, moment.reduceMotion))
            WorkingEdge::paint(painter, QRectF(0, 0, parts.width, parts.height), theme.radius, *phase);
    }
    // BuildKicker::paint leaves the mark empty while working, so the dot is drawn here each frame
    // in copper.
    if (parts.buildKicker && parts.buildKicker->working)
        WorkingDot::paint(painter, parts.buildKicker->mark, Brand::copper,
            WorkingDot::ring(moment.seconds, moment.reduceMotion));
    if (parts.liveSteps) {
        painter.save();
        // Everything below stays inside the live steps block, so rising rows and sinking headlines
        // never spill onto the rest of the card.
        painter.setClipRect(parts.liveSteps->rect, Qt::IntersectClip);
        const LiveSteps::Layout& block = *parts.liveSteps;
        const QColor accent = FacePainter::branchColor(layout.data(), theme);
        if (!moment.reduceMotion && !block.headline.text().isEmpty())
            if (const auto came = moment.rowsCame.constFind(headlineKey(block.headline.text()));
                came != moment.rowsCame.cend())
                if (const double shown = rowArrival(moment.seconds - *came, false); shown < 1) {
                    // A new headline rises 3 points into place as it fades in, over the
                    // one it replaces sinking 3 as it fades out.
                    const QRectF area(block.rect.left(), block.headlineAt.y(), block.rect.width(),
                        block.headline.height() + headlineRise);
                    // Paper covers the image's headline and the rise below it before the leaving
                    // and arriving headlines are drawn; leaving headlines are drawn only while the
                    // new one is still arriving.
                    painter.fillRect(area, theme.card);
                    for (const Leaving& leaving : moment.leaving)
                        if (!leaving.row) {
                            const double gone = rowArrival(moment.seconds - leaving.left, false);
                            painter.save();
                            painter.setOpacity(painter.opacity() * (1 - gone));
                            leaving.headline.paint(
                                painter, leaving.headlineAt + QPointF(0, headlineRise * gone), theme.body);
                            painter.restore();
                        }
                    painter.save();
                    painter.setOpacity(painter.opacity() * shown);
                    block.headline.paint(
                        painter, block.headlineAt + QPointF(0, headlineRise * (1 - shown)), theme.body);
                    painter.restore();
                }
        // A row that left fades out where it stood, over the rows as they stand now.
        if (!moment.reduceMotion)
            for (const Leaving& leaving : moment.leaving)
                if (leaving.row)
                    if (const double gone = rowArrival(moment.seconds - leaving.left, false); gone < 1) {
                        painter.save();
                        painter.setOpacity(painter.opacity() * (1 - gone));
                        StepLine::paint(painter, *leaving.row, theme, accent);
                        painter.restore();
                    }
        // Arriving rows cover their own image with paper reaching rowRise lower, then draw
        // themselves faded and shifted down by what is left of the rise.
        for (const StepLine::Layout& row : parts.liveSteps->rows) {
            QPointF offset;
            if (!moment.reduceMotion)
                if (const auto came = moment.rowsCame.constFind(row.step.id); came != moment.rowsCame.cend())
                    if (const double shown = rowArrival(moment.seconds - *came, false); shown < 1) {
                        // The paper over the row as the image has it, then the row on its
                        // way up, as far in as it has come.
                        offset = QPointF(0, rowRise * (1 - shown));
                        painter.fillRect(row.rect.adjusted(0, 0, 0, rowRise), theme.card);
                        painter.save();
                        painter.setOpacity(painter.opacity() * shown);
                        painter.translate(offset);
                        StepLine::paint(painter, row, theme, accent);
                        painter.restore();
                    }
            // Spinners turn every frame, arriving or not, shifted by the row's offset so they ride
            // with it.
            if (row.step.state == BuildStep::State::Running)
                StepIcon::paintSpinner(
                    painter, row.icon.translated(offset), theme, moment.seconds, moment.reduceMotion);
        }
        painter.restore();
    }
    // The clock is drawn from `moment.now` each frame over the footer.
    if (parts.runningFooter)
        RunningFooter::paintClock(painter, *parts.runningFooter, theme, moment.now);
}

} // namespace qh
