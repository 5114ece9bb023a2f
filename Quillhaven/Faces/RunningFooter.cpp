/*
 * Lays out and paints the footer of a queued or running build card. layout() places the plan bar
 * 10 points below the top, then one row. While running, that row holds a reserved clock box and
 * the step count; when not running and not waiting it holds "In line"; otherwise it holds the
 * waiting chips, and in every case the stop chip sits flush at the trailing end. paint() draws the
 * still parts into the card image, and paintClock() draws only the clock text from the stored
 * `since`, so it can be called each second without laying out again.
 */
#include "Faces/RunningFooter.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Model/BuildRunSummary.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qh {

QFont RunningFooter::clockFont()
{
    // Read every second for every running clock in view: made once.
    static const QFont font = Brand::text(11.5, FontWeight::Semibold, false);
    return font;
}

QFont RunningFooter::stateFont()
{
    return Brand::text(11.5, FontWeight::Medium, false);
}

QString RunningFooter::stepText(int steps)
{
    // Negative counts read like zero.
    if (steps <= 0)
        return QStringLiteral("starting");
    return QStringLiteral("%1 step%2").arg(steps).arg(steps == 1 ? QString() : QStringLiteral("s"));
}

QString RunningFooter::clockText(const QDateTime& since, const QDateTime& now)
{
    // An invalid start counts as zero, and a start later than now is clamped to zero rather than
    // going negative; the milliseconds reach the clock as seconds, so 7500 ms becomes 7.5.
    const qint64 ms = since.isValid() ? std::max<qint64>(0, since.msecsTo(now)) : 0;
    return BuildRunSummary::clock(double(ms) / 1000.0);
}

RunningFooter::Layout RunningFooter::layout(const BuildFace& build, const DeckTheme&, qreal width, QPointF at)
{
    Layout footer;
    const BuildLive& live = build.live;
    qreal y = at.y() + 10;
    footer.plan = PlanBar::layout(live.plan, width, QPointF(at.x(), y));
    // The row starts 9 points under the 3-point plan bar.
    y += PlanBar::height + 9;

    // The row: its items, then the stop chip at the trailing end.
    const QString stopTitle = live.stopping        ? QStringLiteral("Stopping\u2026")
        : build.status == BuildRun::Status::Queued ? QStringLiteral("Cancel")
                                                   : CardChip::title(CommandID::StopBuild);
    // Laid out at the default point first only to learn the chip's size: its height sets the row
    // height, and its width places it at the trailing end further down.
    CardChip::Layout stop
        = CardChip::layout(stopTitle, QStringLiteral("stop.fill"), false, CommandID::StopBuild, {});
    const qreal rowHeight = stop.rect.height();
    qreal x = at.x();
    const QFontMetricsF clock(clockFont());
    if (build.status == BuildRun::Status::Running) {
        // Room for the widest the clock reads now; it widens once, when the hour comes.
        const qreal clockWidth
            = clock.horizontalAdvance(live.hours ? QStringLiteral("00:00:00") : QStringLiteral("00:00"));
        // The clock box is centred vertically in the row; x then moves past it plus an 8-point gap
        // for the step text.
        footer.clock = QRectF(x, y + (rowHeight - clock.height()) / 2, clockWidth, clock.height());
        // Prefers the live start time and falls back to the run's own start when the live one is
        // unset.
        footer.since = live.startedAt.value_or(build.startedAt);
        x += clockWidth + 8;
        footer.state = FaceText(stepText(live.steps), stateFont(), 1e6, { 0, 1, false });
    } else if (!live.waiting) {
        footer.state = FaceText(QStringLiteral("In line"), stateFont(), 1e6, { 0, 1, false });
    } else {
        CardChip::Layout show = CardChip::layout(CardChip::title(CommandID::ShowBuildWaitingOn),
            QStringLiteral("arrow.turn.up.left"), false, CommandID::ShowBuildWaitingOn, QPointF(x, y),
            QStringLiteral("Show the run this one is waiting for"));
        x = show.rect.right() + 8;
        footer.chips.append(show);
        // The own-copy chip only ever follows the show chip; x advances past each chip with an
        // 8-point gap.
        if (live.ownCopy) {
            CardChip::Layout own = CardChip::layout(CardChip::title(CommandID::RunInOwnCopy),
                QStringLiteral("square.on.square"), true, CommandID::RunInOwnCopy, QPointF(x, y),
                QStringLiteral(
                    "It's a different path: run it now in its own copy of the folder, as it was at this "
                    "point"));
            x = own.rect.right() + 8;
            footer.chips.append(own);
        }
    }
    // The state text follows whatever the row placed before it, centred vertically; in the waiting
    // case there is no state, so stateAt stays unset.
    if (footer.state)
        footer.stateAt = QPointF(x, y + (rowHeight - footer.state->height()) / 2);
    // Laid out again at its final point, with its right edge on at.x() + width, and appended last
    // so the chip list ends with the stop chip.
    stop = CardChip::layout(stopTitle, QStringLiteral("stop.fill"), false, CommandID::StopBuild,
        QPointF(at.x() + width - stop.rect.width(), y));
    footer.chips.append(stop);
    // Height runs from the top to the row's bottom plus the chip lip: 10 + 3 + 9 + the row height
    // + the lip.
    footer.rect = QRectF(at, QSizeF(width, y + rowHeight + CardChip::lip - at.y()));
    return footer;
}

void RunningFooter::paint(
    QPainter& painter, const Layout& footer, const DeckTheme& theme, const QColor& accent)
{
    // The clock is not painted here; paintClock lays it over the image.
    PlanBar::paint(painter, footer.plan, theme, accent);
    if (footer.state)
        footer.state->paint(painter, footer.stateAt, theme.muted);
}

void RunningFooter::paintClock(
    QPainter& painter, const Layout& footer, const DeckTheme& theme, const QDateTime& now)
{
    // There is nothing to draw unless the layout was made for a running build.
    if (!footer.clock)
        return;
    // The ascent is measured once for all calls, since clockFont never changes; the text's
    // baseline is the box top plus that ascent.
    static const qreal ascent = QFontMetricsF(clockFont()).ascent();
    painter.save();
    painter.setFont(clockFont());
    painter.setPen(MarkPath::faded(theme.ink, 0.7));
    painter.drawText(
        QPointF(footer.clock->left(), footer.clock->top() + ascent), clockText(footer.since, now));
    painter.restore();
}

} // namespace qh
