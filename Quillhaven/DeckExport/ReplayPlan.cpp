/*
 * Builds the replay plan from a project: the root card first, then every other card not hidden by
 * a collapse, in sorted order. Each card gets its entrance steps and then a resting step. The
 * camera target is the union of the frames shown so far, grown by the margin. Easing and linear
 * interpolation shape the camera's glide from one target to the next.
 */
#include "DeckExport/ReplayPlan.h"

namespace qh {

namespace {

QRectF storedFrame(const Card& card)
{
    return QRectF(card.x, card.y, card.width, card.height);
}

QRectF lerp(const QRectF& from, const QRectF& to, double t)
{
    return QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
        from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t);
}

QRectF grown(const QRectF& rect)
{
    const double m = ReplayPlan::cameraMargin;
    return rect.adjusted(-m, -m, m, m);
}

} // namespace

double ReplayPlan::ease(double u)
{
    // A cubic ease-in-out. ease(0.25) = 4 · 0.015625 = 0.0625; for ease(0.75), v = 0.5, giving 1 −
    // 0.125 / 2 = 0.9375; ease(1) = 1.
    if (u < 0.5)
        return 4 * u * u * u;
    const double v = 2 - 2 * u;
    return 1 - v * v * v / 2;
}

QRectF ReplayPlan::cameraAround(const Card& card)
{
    return grown(storedFrame(card));
}

ReplayPlan ReplayPlan::make(const Project& project)
{
    ReplayPlan plan;
    const std::optional<Card> root = project.root();
    if (!root)
        return plan;
    const QSet<QUuid> hidden = project.hiddenByCollapse();
    plan.order.append(*root);
    for (const Card& card : project.sortedCards()) {
        if (card.id != root->id && !hidden.contains(card.id))
            plan.order.append(card);
    }

    // The union of the shown cards grows with each card, so no frame walks the deck.
    QRectF shownUnion;
    QRectF previous = cameraAround(*root);
    const int count = int(plan.order.size());
    for (int i = 0; i < count; ++i) {
        const QRectF frame = storedFrame(plan.order.at(i));
        // The target is the grown union of every card so far, this one included; for the root it
        // is just the root's own grown frame.
        const QRectF target = grown(i == 0 ? frame : shownUnion.united(frame));
        if (i == 0) {
            // The root appears in one full-progress step, with the camera already on its target.
            plan.steps.append({ 0, 0, true, 1, target, 1 });
        } else {
            for (int f = 0; f < entranceFrames; ++f) {
                // Using f + 1 makes the tenth frame reach t = 1, so the camera lands exactly on
                // the target; the first frame has ease(0.1) = 0.004.
                const double t = ease(double(f + 1) / entranceFrames);
                plan.steps.append({ i, i, true, t, lerp(previous, target, t), 1 });
            }
        }
        shownUnion = i == 0 ? frame : shownUnion.united(frame);
        // The resting step counts this card as shown and repeats 14 frames, or 56 for the last
        // card.
        plan.steps.append({ i, i + 1, false, 1, target, i == count - 1 ? lastRestFrames : restFrames });
        previous = target;
    }
    return plan;
}

qint64 ReplayPlan::frameCount() const
{
    qint64 frames = 0;
    for (const Step& step : steps)
        frames += step.repeat;
    return frames;
}

} // namespace qh
