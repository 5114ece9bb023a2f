/*
 * Paints one activity row and sizes it by its wrapped title. `titleRect` works out the title's box
 * from the indent, padding, icon width, gap, chevron room and note width. Both `heightForWidth`
 * and `paintEvent` use it, so the measured height matches what is drawn. Showing and hiding the
 * row tell the `DetailMotion` found for it whether the row is moving, and painting reads that
 * motion's clock for a running step's spinner.
 */
#include "BuildUI/ActivityRow.h"

#include "BuildUI/DetailMotion.h"
#include "BuildUI/DetailText.h"
#include "Faces/StepIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

ActivityRow::ActivityRow(Look look, const DeckTheme& theme, const QColor& accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
    , m_theme(theme)
    , m_accent(accent)
{
    // Height depends on width because the title wraps; the layout needs this flag to ask
    // `heightForWidth`.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_look.title);
    // Only rows that open get the pointing cursor.
    if (m_look.opens)
        setCursor(Qt::PointingHandCursor);
}

QRectF ActivityRow::titleRect(int width) const
{
    // The title starts after the indent, the left pad, the icon and one gap; with indent 0, pad 6
    // and gap 8 that is 14 plus `StepIcon::size`.
    const qreal left = m_look.indent + m_style.pad.width() + StepIcon::size + m_style.gap;
    qreal right = width - m_style.pad.width() - (m_look.opens ? m_style.chevronRoom : 0);
    if (!m_look.note.isEmpty())
        right -= QFontMetricsF(m_style.note).horizontalAdvance(m_look.note) + m_style.gap;
    // Room is kept at 20 or more so a very narrow row still lays its title out.
    const qreal room = std::max<qreal>(20, right - left);
    const QRectF bounds
        = QFontMetricsF(m_look.font)
              .boundingRect(QRectF(0, 0, room, 100000), Qt::TextWordWrap | Qt::AlignLeft, m_look.title);
    // The box is at least one line tall even for an empty title.
    return QRectF(
        left, m_style.pad.height(), room, std::max(bounds.height(), QFontMetricsF(m_look.font).height()));
}

int ActivityRow::heightForWidth(int width) const
{
    // A one-line title 16 high with a vertical pad of 4 gives a row 24 high.
    return int(std::ceil(titleRect(width).height() + 2 * m_style.pad.height()));
}

void ActivityRow::showEvent(QShowEvent*)
{
    // The motion may be absent; when present, only a running step registers as moving.
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(this, m_look.icon.state == BuildStep::State::Running);
}

void ActivityRow::hideEvent(QHideEvent*)
{
    // A hidden row stops asking for ticks, whatever its state.
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(this, false);
}

QSize ActivityRow::sizeHint() const
{
    // Before layout the width may be small or zero, so height is measured at 400 or more.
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
        m_look.indent + m_style.pad.width(), iconMiddle - StepIcon::size / 2, StepIcon::size, StepIcon::size);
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
        painter.setFont(m_style.note);
        painter.setPen(m_theme.problem());
        // The note sits on the title's first baseline, just past the title box that `titleRect`
        // already narrowed for it.
        painter.drawText(QPointF(title.right() + m_style.gap, title.top() + metrics.ascent()), m_look.note);
    }
    if (m_look.opens) {
        // The chevron's centre is 5 points in from the right padding, level with the icon.
        const QPointF c(width() - m_style.pad.width() - 5, iconMiddle);
        QPainterPath chevron;
        // Open rows draw a chevron pointing down; closed rows draw one pointing right.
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
