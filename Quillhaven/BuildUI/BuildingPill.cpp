/*
 * Keeps the chrome's build pill in step with a BuildState: each runsChanged, and the state's
 * destruction, runs follow, which counts the runs, retitles the pill and brings it in or sends it
 * out. Coming and going share one QVariantAnimation run forwards or backwards, and paintEvent
 * reads its value through presence to scale and fade the whole pill; hiding waits for the backward
 * run to finish. A separate timer repaints only the dot's area while the pill shows and motion is
 * allowed. A click builds a PaperPopover holding a RunList over the same builds; it deletes itself
 * on close, which later nulls m_popover.
 */
#include "BuildUI/BuildingPill.h"

#include "BuildSide/BuildState.h"
#include "BuildUI/RunList.h"
#include "Controls/PaperPopover.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Faces/WorkingDot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qh {

BuildingPill::BuildingPill(
    const BuildState* builds, const DeckTheme& theme, RunTick& tick, RunRow::Actions actions, QWidget* parent)
    : HoverButton(parent)
    , m_style { theme, false }
    , m_tick(tick)
    , m_actions(std::move(actions))
    , m_presence(new QVariantAnimation(this))
    , m_pulse(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A click opens the popover, or closes the one already open.
    connect(this, &QAbstractButton::clicked, this, &BuildingPill::toggle);
    m_presence->setDuration(transitionMs);
    m_presence->setEasingCurve(QEasingCurve::InOutQuad);
    m_presence->setStartValue(0.0);
    m_presence->setEndValue(1.0);
    connect(m_presence, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Only a finished backward run hides the pill; a finished forward run leaves it showing.
    connect(m_presence, &QAbstractAnimation::finished, this, [this] {
        if (!m_shown)
            setVisible(false);
    });
    // Only the dot repaints as it pulses, never the chrome around it.
    m_pulse->setInterval(pulseFrameMs);
    connect(m_pulse, &QTimer::timeout, this,
        [this] { update(dotRect().toAlignedRect().adjusted(-1, -1, 1, 1)); });
    // Starts hidden; setBuilds then runs follow, which brings the pill in at once if runs are
    // already live.
    setVisible(false);
    setBuilds(builds);
}

void BuildingPill::setBuilds(const BuildState* builds)
{
    // Drops every connection from the previous state to this pill, so a replaced state no longer
    // drives follow.
    if (m_builds)
        disconnect(m_builds, nullptr, this, nullptr);
    m_builds = builds;
    if (builds) {
        connect(builds, &BuildState::runsChanged, this, &BuildingPill::follow);
        // The pill forgets the dying state before following, so follow counts zero runs and the
        // pill goes.
        connect(builds, &QObject::destroyed, this, [this] {
            m_builds = nullptr;
            follow();
        });
    }
    follow();
}

BuildingPill::~BuildingPill()
{
    // The QPointer reads null once the popover is gone, and deleting null does nothing.
    delete m_popover.data();
}

QString BuildingPill::title(qsizetype count)
{
    // Example: 1 reads "Building" and 3 reads "Building 3"; follow never asks for 0.
    if (count == 1)
        return QStringLiteral("Building");
    return QStringLiteral("Building ") + QString::number(count);
}

RunList* BuildingPill::list() const
{
    // The list is found in the open popover's content rather than kept, so this is null whenever
    // no popover is open.
    return m_popover ? m_popover->content()->findChild<RunList*>() : nullptr;
}

void BuildingPill::setTheme(const DeckTheme& theme)
{
    m_style.theme = theme;
    if (m_popover) {
        m_popover->setTheme(theme);
        if (RunList* runs = list())
            runs->setTheme(theme);
    }
    update();
}

void BuildingPill::follow()
{
    const qsizetype count = m_builds ? m_builds->runs().size() : 0;
    if (count == 0) {
        // The last build ended: the pill goes, and its list with it.
        if (m_popover)
            m_popover->close();
        goOut();
        return;
    }
    const QString title = BuildingPill::title(count);
    // The name and size change only when the words change; updateGeometry lets the layout make
    // room for a wider title such as "Building 12".
    if (title != m_title) {
        m_title = title;
        setAccessibleName(title);
        updateGeometry();
        update();
    }
    comeIn();
}

void BuildingPill::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    // Rechecks the pulse at once, so turning Reduce Motion on stops the dot and repaints it still.
    pulse();
}

void BuildingPill::comeIn()
{
    if (m_shown)
        return;
    m_shown = true;
    m_presence->stop();
    // Under Reduce Motion the animation is parked at its end instead of run, so the pill appears
    // at full size at once.
    if (m_reduceMotion) {
        m_presence->setCurrentTime(transitionMs);
    } else {
        m_presence->setDirection(QAbstractAnimation::Forward);
        m_presence->start();
    }
    setVisible(true);
    pulse();
}

void BuildingPill::goOut()
{
    if (!m_shown)
        return;
    m_shown = false;
    pulse();
    // A pill that may not move, or is already hidden, just hides with no backward run.
    if (m_reduceMotion || !isVisible()) {
        m_presence->stop();
        setVisible(false);
        return;
    }
    // From where it stands: a pill still coming in turns back.
    const int at
        = m_presence->state() == QAbstractAnimation::Running ? m_presence->currentTime() : transitionMs;
    m_presence->stop();
    m_presence->setDirection(QAbstractAnimation::Backward);
    m_presence->start();
    m_presence->setCurrentTime(at);
}

void BuildingPill::pulse()
{
    // The pulse runs exactly while the pill is shown and motion is allowed; stopping it repaints
    // so the dot settles into its still ring.
    const bool on = m_shown && !m_reduceMotion;
    if (on == m_pulse->isActive())
        return;
    if (on) {
        // Restarting the age makes the ring's pulse begin from zero seconds each time.
        m_pulseAge.start();
        m_pulse->start();
    } else {
        m_pulse->stop();
        update();
    }
}

double BuildingPill::presence() const
{
    // At rest it reads m_shown rather than the animation's value.
    if (m_presence->state() == QAbstractAnimation::Running)
        return m_presence->currentValue().toDouble();
    return m_shown ? 1 : 0;
}

bool BuildingPill::moving() const
{
    return m_presence->state() == QAbstractAnimation::Running;
}

bool BuildingPill::pulsing() const
{
    return m_pulse->isActive();
}

QRectF BuildingPill::dotRect() const
{
    // The dot sits after the left padding, centred vertically.
    return QRectF(m_look.pad.width(), (height() - WorkingDot::size) / 2, WorkingDot::size, WorkingDot::size);
}

void BuildingPill::toggle()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    if (!m_builds)
        return;
    auto* popover = new PaperPopover(m_style.theme, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(
        m_look.popoverPadding, m_look.popoverPadding, m_look.popoverPadding, m_look.popoverPadding);
    column->setSpacing(0);
    // The RunList closes the popover through a guarded pointer, so a call after the popover is
    // gone does nothing.
    const QPointer<PaperPopover> closing(popover);
    column->addWidget(new RunList(*m_builds, m_style.theme, m_tick, m_actions, [closing] {
        if (closing)
            closing->close();
    }));
    content->setFixedWidth(m_look.popoverWidth);
    popover->setContent(content);
    // However the popover closes, the pill drops its pressed look.
    connect(popover, &PaperPopover::closed, this, [this] {
        m_style.active = false;
        update();
    });
    m_popover = popover;
    m_style.active = true;
    update();
    popover->popup(this, Qt::BottomEdge);
}

QSize BuildingPill::sizeHint() const
{
    // Width is dot, gap and title, height the taller of text line and dot; with pad 9×5 the hint
    // is 18 wider and 10 taller than that.
    const QFontMetricsF metrics(Chrome::label());
    const qreal width = WorkingDot::size + m_look.gap + metrics.horizontalAdvance(m_title);
    const qreal height = std::max<qreal>(metrics.height(), WorkingDot::size);
    return { int(std::ceil(width + 2 * m_look.pad.width())),
        int(std::ceil(height + 2 * m_look.pad.height())) };
}

void BuildingPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double shown = presence();
    // Below full presence the pill is scaled about its centre and faded: presence 0.5 draws at
    // scale 0.95 and opacity 0.5.
    if (shown < 1) {
        const QPointF centre = QRectF(rect()).center();
        const double scale = scaleAt(shown);
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.setOpacity(shown);
    }
    m_style.paint(painter, rect(), hovered(), isDown());
    const QRectF dot = dotRect();
    // Seconds since the pulse started drive the ring; a still dot gets 0.
    const double seconds = m_pulse->isActive() ? double(m_pulseAge.elapsed()) / 1000 : 0;
    WorkingDot::paint(painter, dot, Brand::copper, WorkingDot::ring(seconds, !m_pulse->isActive()));
    painter.setFont(Chrome::label());
    painter.setPen(m_style.theme.chromeInk);
    // The title starts after the dot plus the gap and fills the rest of the width.
    const qreal x = dot.right() + m_look.gap;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

} // namespace qh
