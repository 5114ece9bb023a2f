#include "BuildUI/BuildFacePart.h"

#include "BuildUI/DetailMotion.h"
#include "Faces/BuildKicker.h"
#include "Faces/CardChip.h"
#include "Faces/LiveSteps.h"
#include "Faces/RunningFooter.h"
#include "Faces/StepIcon.h"
#include "Faces/WaitingForYou.h"
#include "Faces/WorkingDot.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {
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
    setMouseTracking(kind != Kind::Kicker);
}

void BuildFacePart::setFace(const BuildFace& face, const std::optional<BuildQuestion>& question)
{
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

qreal BuildFacePart::heightAt(qreal width) const
{
    width = std::max<qreal>(width, 120);
    switch (m_kind) {
    case Kind::Kicker:
        return BuildKicker::layout(m_face, m_theme, m_ink, width, {}).rect.height() + facePartKickerBelow;
    case Kind::Live:
        return LiveSteps::above + LiveSteps::layout(m_face, m_theme, width, {}).rect.height()
            + RunningFooter::layout(m_face, m_theme, width, {}).rect.height();
    case Kind::Waiting:
        return m_question ? WaitingForYou::layout(*m_question, m_theme, width, {}).rect.height() : 0;
    }
    return 0;
}

int BuildFacePart::heightForWidth(int width) const
{
    return int(std::ceil(heightAt(width)));
}

QSize BuildFacePart::sizeHint() const
{
    return { 400, heightForWidth(std::max(width(), 400)) };
}

QList<BuildFacePart::Chip> BuildFacePart::chipsAt(int width) const
{
    QList<Chip> out;
    if (m_kind == Kind::Live) {
        const qreal top = LiveSteps::above + LiveSteps::layout(m_face, m_theme, width, {}).rect.height();
        for (const CardChip::Layout& chip :
            RunningFooter::layout(m_face, m_theme, width, QPointF(0, top)).chips)
            out.append({ chip.rect, chip.action });
    } else if (m_kind == Kind::Waiting && m_question) {
        const CardChip::Layout show = WaitingForYou::layout(*m_question, m_theme, width, {}).show;
        out.append({ show.rect, BuildAction::Kind::ShowAsk });
    }
    return out;
}

void BuildFacePart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    // Still without the detail's clock, as under Reduce Motion.
    const DetailMotion* motion = DetailMotion::of(this);
    const double seconds = motion ? motion->seconds() : 0;
    const bool still = !motion || motion->reduceMotion();
    switch (m_kind) {
    case Kind::Kicker: {
        const BuildKicker::Layout kicker = BuildKicker::layout(m_face, m_theme, m_ink, w, {});
        BuildKicker::paint(painter, kicker);
        if (kicker.working)
            WorkingDot::paint(painter, kicker.mark, kicker.color, WorkingDot::ring(seconds, still));
        break;
    }
    case Kind::Live: {
        const LiveSteps::Layout steps = LiveSteps::layout(m_face, m_theme, w, QPointF(0, LiveSteps::above));
        LiveSteps::paint(painter, steps, m_theme, m_accent);
        for (const StepLine::Layout& row : steps.rows)
            if (row.step.state == BuildStep::State::Running)
                StepIcon::paintSpinner(painter, row.icon, m_theme, seconds, still);
        const RunningFooter::Layout footer
            = RunningFooter::layout(m_face, m_theme, w, QPointF(0, steps.rect.bottom()));
        RunningFooter::paint(painter, footer, m_theme, m_accent);
        RunningFooter::paintClock(painter, footer, m_theme, QDateTime::currentDateTimeUtc());
        break;
    }
    case Kind::Waiting:
        if (m_question)
            WaitingForYou::paint(
                painter, WaitingForYou::layout(*m_question, m_theme, w, {}), m_theme, m_accent);
        break;
    }
}

void BuildFacePart::mouseMoveEvent(QMouseEvent* event)
{
    const QList<Chip> chips = chipsAt(width());
    int hovered = -1;
    for (int i = 0; i < chips.size(); ++i)
        if (chips.at(i).rect.contains(event->position()))
            hovered = i;
    if (hovered != m_hovered) {
        m_hovered = hovered;
        setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void BuildFacePart::leaveEvent(QEvent*)
{
    m_hovered = -1;
    unsetCursor();
}

void BuildFacePart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const Chip& chip : chipsAt(width()))
        if (chip.rect.contains(event->position())) {
            Q_EMIT action(chip.action);
            return;
        }
}

} // namespace qh
