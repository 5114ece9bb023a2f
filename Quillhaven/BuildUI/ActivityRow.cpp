#include "BuildUI/ActivityRow.h"

#include "BuildUI/DetailMotion.h"
#include "BuildUI/DetailText.h"
#include "Faces/StepIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

namespace {
constexpr qreal activityPadY = 4;
constexpr qreal activityPadX = 6;
constexpr qreal activityGap = 8;
constexpr qreal activityChevronRoom = 14;

QFont activityNoteFont()
{
    return DetailText::brand(11.5, FontWeight::Semibold);
}
} // namespace

ActivityRow::ActivityRow(Look look, const DeckTheme& theme, const QColor& accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
    , m_theme(theme)
    , m_accent(accent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_look.title);
    if (m_look.opens)
        setCursor(Qt::PointingHandCursor);
}

QRectF ActivityRow::titleRect(int width) const
{
    const qreal left = m_look.indent + activityPadX + StepIcon::size + activityGap;
    qreal right = width - activityPadX - (m_look.opens ? activityChevronRoom : 0);
    if (!m_look.note.isEmpty())
        right -= QFontMetricsF(activityNoteFont()).horizontalAdvance(m_look.note) + activityGap;
    const qreal room = std::max<qreal>(20, right - left);
    const QRectF bounds
        = QFontMetricsF(m_look.font)
              .boundingRect(QRectF(0, 0, room, 100000), Qt::TextWordWrap | Qt::AlignLeft, m_look.title);
    return QRectF(left, activityPadY, room, std::max(bounds.height(), QFontMetricsF(m_look.font).height()));
}

int ActivityRow::heightForWidth(int width) const
{
    return int(std::ceil(titleRect(width).height() + 2 * activityPadY));
}

void ActivityRow::showEvent(QShowEvent*)
{
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(this, m_look.icon.state == BuildStep::State::Running);
}

void ActivityRow::hideEvent(QHideEvent*)
{
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(this, false);
}

QSize ActivityRow::sizeHint() const
{
    return { 400, heightForWidth(std::max(width(), 400)) };
}

void ActivityRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF title = titleRect(width());
    const QFontMetricsF metrics(m_look.font);
    // The icon's middle 4 points above the first baseline.
    const qreal iconMiddle = title.top() + metrics.ascent() - 4;
    const QRectF icon(
        m_look.indent + activityPadX, iconMiddle - StepIcon::size / 2, StepIcon::size, StepIcon::size);
    StepIcon::paint(painter, icon, m_look.icon, m_theme, m_accent);
    if (m_look.icon.state == BuildStep::State::Running) {
        const DetailMotion* motion = DetailMotion::of(this);
        StepIcon::paintSpinner(
            painter, icon, m_theme, motion ? motion->seconds() : 0, !motion || motion->reduceMotion());
    }
    painter.setFont(m_look.font);
    painter.setPen(m_look.color);
    painter.drawText(title, Qt::TextWordWrap | Qt::AlignLeft, m_look.title);
    if (!m_look.note.isEmpty()) {
        painter.setFont(activityNoteFont());
        painter.setPen(m_theme.problem());
        painter.drawText(QPointF(title.right() + activityGap, title.top() + metrics.ascent()), m_look.note);
    }
    if (m_look.opens) {
        const QPointF c(width() - activityPadX - 5, iconMiddle);
        QPainterPath chevron;
        if (m_look.open) {
            chevron.moveTo(c + QPointF(-3.5, -1.75));
            chevron.lineTo(c + QPointF(0, 1.75));
            chevron.lineTo(c + QPointF(3.5, -1.75));
        } else {
            chevron.moveTo(c + QPointF(-1.75, -3.5));
            chevron.lineTo(c + QPointF(1.75, 0));
            chevron.lineTo(c + QPointF(-1.75, 3.5));
        }
        painter.setPen(
            QPen(DetailText::faded(m_theme.muted, 0.8), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chevron);
    }
}

} // namespace qh
