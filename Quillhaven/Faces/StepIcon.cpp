/*
 * Maps a build step to its symbol and colour and paints the symbol centred in its frame. A running
 * step paints nothing there; instead, paintSpinner draws a turning arc driven by a time in
 * seconds, so it can be called for each frame.
 */
#include "Faces/StepIcon.h"

#include "Design/Motion/MotionLoop.h"
#include "Design/Paint/MarkPath.h"
#include "Faces/BuildSymbol.h"

#include <QPainter>

#include <cmath>

namespace qh {

QString StepIcon::symbol(BuildStep::Kind kind)
{
    using K = BuildStep::Kind;
    switch (kind) {
    case K::Message:
        return QStringLiteral("text.bubble");
    case K::Command:
        return QStringLiteral("terminal");
    case K::Edit:
        return QStringLiteral("pencil");
    case K::Read:
        return QStringLiteral("doc.text");
    case K::Search:
        return QStringLiteral("magnifyingglass");
    case K::Web:
        return QStringLiteral("globe");
    case K::Plan:
        return QStringLiteral("list.bullet");
    case K::Helper:
        return QStringLiteral("person.2");
    case K::Other:
        return QStringLiteral("wrench.and.screwdriver");
    case K::Problem:
        return QStringLiteral("exclamationmark.triangle");
    case K::Look:
        return QStringLiteral("eye");
    case K::Ask:
        return QStringLiteral("questionmark.bubble");
    }
    // Reached only for a value outside the listed kinds, and it matches the symbol for Other.
    return QStringLiteral("wrench.and.screwdriver");
}

QColor StepIcon::color(const BuildStep& step, const DeckTheme& theme, const QColor& accent)
{
    // Failure wins over kind: a failed edit is drawn in the problem colour, not the accent.
    if (step.state == BuildStep::State::Failed)
        return theme.problem();
    if (step.kind == BuildStep::Kind::Edit)
        return accent;
    return theme.muted;
}

void StepIcon::paint(QPainter& painter, const QRectF& frame, const BuildStep& step, const DeckTheme& theme,
    const QColor& accent)
{
    if (step.state == BuildStep::State::Running)
        return;
    const qreal side = BuildSymbol::side(9.5);
    const QRectF square(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    BuildSymbol::paint(painter, symbol(step.kind), square, color(step, theme, accent));
}

void StepIcon::paintSpinner(
    QPainter& painter, const QRectF& frame, const DeckTheme& theme, double seconds, bool reduceMotion)
{
    // Under Reduce Motion the arc stays at its starting angle; otherwise the loop's phase is
    // scaled to degrees.
    const double angle = reduceMotion ? 0 : MotionLoop::phase(seconds, turn) * 360;
    // The ring is 70% of the 14-point icon size, which is 9.8 points.
    const qreal side = size * 0.7;
    const QRectF ring(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A faint full ring under the arc marks its track.
    painter.setPen(QPen(MarkPath::faded(theme.muted, 0.25), 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    painter.setPen(QPen(theme.muted, 1.4, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, measured counter-clockwise from three o'clock.
    // The arc starts at 90 − angle, which is twelve o'clock at angle 0, and spans 100 degrees
    // clockwise, so a growing angle moves it clockwise.
    painter.drawArc(ring, int((90 - angle) * 16), -100 * 16);
    painter.restore();
}

} // namespace qh
