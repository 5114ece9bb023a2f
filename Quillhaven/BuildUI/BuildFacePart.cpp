/*
 * Draws one part of the build card's face, the kicker, the live steps with their footer, or the
 * waiting-question banner, as a widget whose height follows its width. partsAt lays the part out
 * at a width, and that one layout is used to measure, paint and hit-test, so chips take clicks
 * exactly where they are drawn. setFace stores the face and question and triggers relayout and
 * repaint. The widget registers with the enclosing DetailMotion only while it is shown and its run
 * is running, and its dot, spinners and clock take their phase from that clock's seconds.
 */
#include "BuildUI/BuildFacePart.h"

#include "BuildUI/DetailMotion.h"
#include "Design/Brand/Brand.h"
#include "Faces/StepIcon.h"
#include "Faces/WorkingDot.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace qh {

namespace {
// The gap left under the kicker's text, included in the part's height.
constexpr qreal facePartKickerBelow = 9;
}

BuildFacePart::BuildFacePart(
    Kind kind, const DeckTheme& theme, const QColor& accent, const QColor& ink, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_theme(theme)
    , m_accent(accent)
    , m_ink(ink)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Only parts with chips need mouse moves for hover; the kicker has none.
    setMouseTracking(kind != Kind::Kicker);
}

void BuildFacePart::setFace(const BuildFace& face, const std::optional<BuildQuestion>& question)
{
    // An unchanged face and question skip the relayout, so frequent updates from the run don't
    // repaint needlessly.
    if (face == m_face && question == m_question)
        return;
    m_face = face;
    m_question = question;
    if (m_kind == Kind::Kicker)
        setAccessibleName(BuildKicker::text(face));
    setMoving();
    updateGeometry();
    update();
}

// Waiting parts never animate, and a hidden part is left out so it doesn't keep the motion clock
// running.
void BuildFacePart::setMoving()
{
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(
            this, isVisible() && m_kind != Kind::Waiting && m_face.status == BuildRun::Status::Running);
}

void BuildFacePart::showEvent(QShowEvent*)
{
    setMoving();
}

void BuildFacePart::hideEvent(QHideEvent*)
{
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(this, false);
}

BuildFacePart::Parts BuildFacePart::partsAt(qreal width) const
{
    // Widths under 120 are laid out as 120, so a part that is still being sized gets a usable
    // layout.
    width = std::max<qreal>(width, 120);
    Parts parts;
    switch (m_kind) {
    case Kind::Kicker:
        parts.kicker = BuildKicker::layout(m_face, m_theme, m_ink, width, {});
        parts.height = parts.kicker->rect.height() + facePartKickerBelow;
        break;
    case Kind::Live: {
        // The clock's room widens when the hour comes, also between two changes of the run.
        BuildFace face = m_face;
        // The hour check uses the current time at each layout, so the clock's room widens once the
        // run passes the hour, even if the run itself doesn't change. The live start time is used
        // when known, else the face's start time.
        if (face.status == BuildRun::Status::Running)
            face.live.hours = BuildLive::showsHours(
                face.live.startedAt.value_or(face.startedAt), QDateTime::currentDateTimeUtc());
        // The block keeps the room above it itself; the footer follows right under it.
        parts.steps = LiveSteps::layout(face, m_theme, width, {});
        // The footer starts at the bottom of the steps block, and the part's height ends at the
        // footer's bottom.
        parts.footer = RunningFooter::layout(face, m_theme, width, QPointF(0, parts.steps->rect.bottom()));
        parts.chips = parts.footer->chips;
        parts.height = parts.footer->rect.bottom();
        break;
    }
    case Kind::Waiting:
        // A Waiting part without a question lays out nothing and has height zero.
        if (m_question) {
            parts.waiting = WaitingForYou::layout(*m_question, m_theme, width, {});
            parts.chips.append(parts.waiting->show);
            parts.height = parts.waiting->rect.height();
        }
        break;
    }
    return parts;
}

int BuildFacePart::heightForWidth(int width) const
{
    // Rounds up so fractional layout heights never clip the last pixel row.
    return int(std::ceil(partsAt(width).height));
}

QSize BuildFacePart::sizeHint() const
{
    // Before the widget has a real width, the height hint is worked out at 400.
    return { 400, heightForWidth(std::max(width(), 400)) };
}

// Returns the first chip whose rectangle holds the point, or -1 when none does.
int BuildFacePart::chipAt(QPointF point) const
{
    const QList<CardChip::Layout> shown = chips();
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).rect.contains(point))
            return i;
    return -1;
}

void BuildFacePart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Parts parts = partsAt(width());
    // Still without the detail's clock, as under Reduce Motion.
    const DetailMotion* motion = DetailMotion::of(this);
    // Without a DetailMotion the phase is zero and the part draws still, as under Reduce Motion.
    const double seconds = motion ? motion->seconds() : 0;
    const bool still = !motion || motion->reduceMotion();
    if (parts.kicker) {
        BuildKicker::paint(painter, *parts.kicker);
        if (parts.kicker->working)
            WorkingDot::paint(painter, parts.kicker->mark, Brand::copper, WorkingDot::ring(seconds, still));
    }
    if (parts.steps) {
        LiveSteps::paint(painter, *parts.steps, m_theme, m_accent);
        for (const StepLine::Layout& row : parts.steps->rows)
            if (row.step.state == BuildStep::State::Running)
                StepIcon::paintSpinner(painter, row.icon, m_theme, seconds, still);
    }
    if (parts.footer) {
        RunningFooter::paint(painter, *parts.footer, m_theme, m_accent);
        // The clock is drawn from the current time at each paint, not from a stored value.
        RunningFooter::paintClock(painter, *parts.footer, m_theme, QDateTime::currentDateTimeUtc());
    }
    if (parts.waiting)
        WaitingForYou::paint(painter, *parts.waiting, m_theme, m_accent);
    // The chip whose index matches m_hovered is drawn in its hover state.
    for (int i = 0; i < parts.chips.size(); ++i)
        CardChip::paint(painter, parts.chips.at(i), m_theme, i == m_hovered);
}

void BuildFacePart::setHovered(int chip)
{
    if (chip == m_hovered)
        return;
    m_hovered = chip;
    // The pointing-hand cursor shows only while over a chip.
    if (chip >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

bool BuildFacePart::event(QEvent* event)
{
    // Tooltips come from the chip under the pointer. The event is reported handled either way, and
    // with no chip help the tooltip is hidden and the event is ignored. A shown tip is tied to the
    // chip's rectangle so it hides when the pointer leaves that chip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int chip = chipAt(help->pos());
        const QString text = chip >= 0 ? chips().at(chip).help : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this, chips().at(chip).rect.toAlignedRect());
        }
        return true;
    }
    return QWidget::event(event);
}

void BuildFacePart::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(chipAt(event->position()));
}

void BuildFacePart::leaveEvent(QEvent*)
{
    setHovered(-1);
}

void BuildFacePart::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release over a chip emits its command; releases elsewhere do nothing.
    if (event->button() != Qt::LeftButton)
        return;
    const int chip = chipAt(event->position());
    if (chip >= 0)
        Q_EMIT action(chips().at(chip).command);
}

} // namespace qh
