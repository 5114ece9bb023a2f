#include "BuildUI/BuildingPill.h"

#include "Build/BuildState.h"
#include "BuildUI/RunList.h"
#include "Controls/PaperPopover.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Faces/WorkingDot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qh {

BuildingPill::BuildingPill(
    const BuildState* builds, const DeckTheme& theme, RunTick& tick, RunRow::Actions actions, QWidget* parent)
    : QAbstractButton(parent)
    , m_style { theme, false }
    , m_tick(tick)
    , m_actions(std::move(actions))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &BuildingPill::toggle);
    setVisible(false);
    setBuilds(builds);
}

void BuildingPill::setBuilds(const BuildState* builds)
{
    if (m_builds)
        disconnect(m_builds, nullptr, this, nullptr);
    m_builds = builds;
    if (builds) {
        connect(builds, &BuildState::runsChanged, this, &BuildingPill::follow);
        connect(builds, &QObject::destroyed, this, [this] {
            m_builds = nullptr;
            follow();
        });
    }
    follow();
}

BuildingPill::~BuildingPill()
{
    delete m_popover.data();
}

QString BuildingPill::title(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("Building");
    return QStringLiteral("Building ") + QString::number(count);
}

RunList* BuildingPill::list() const
{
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
        setVisible(false);
        return;
    }
    const QString title = BuildingPill::title(count);
    if (title != m_title) {
        m_title = title;
        setAccessibleName(title);
        updateGeometry();
        update();
    }
    setVisible(true);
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
    column->setContentsMargins(popoverPadding, popoverPadding, popoverPadding, popoverPadding);
    column->setSpacing(0);
    const QPointer<PaperPopover> closing(popover);
    column->addWidget(new RunList(*m_builds, m_style.theme, m_tick, m_actions, [closing] {
        if (closing)
            closing->close();
    }));
    content->setFixedWidth(popoverWidth);
    popover->setContent(content);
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
    const QFontMetricsF metrics(Chrome::label());
    const qreal width = WorkingDot::size + gap + metrics.horizontalAdvance(m_title);
    const qreal height = std::max<qreal>(metrics.height(), WorkingDot::size);
    return { int(std::ceil(width + 2 * padX)), int(std::ceil(height + 2 * padY)) };
}

void BuildingPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_style.paint(painter, rect(), m_hover, isDown());
    const QRectF dot(padX, (height() - WorkingDot::size) / 2, WorkingDot::size, WorkingDot::size);
    // A still dot: a ring turning every frame would repaint the table under the chrome.
    WorkingDot::paint(painter, dot, Brand::copper, WorkingDot::ring(0, true));
    painter.setFont(Chrome::label());
    painter.setPen(m_style.theme.chromeInk);
    const qreal x = dot.right() + gap;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

void BuildingPill::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void BuildingPill::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

} // namespace qh
