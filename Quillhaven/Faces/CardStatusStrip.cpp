/*
 * A fixed-height widget that shows a card's status strip and turns a left click on its Review area
 * into reviewRequested. setData stores the card. Each paint, hit test and tooltip lays the strip
 * out again from that data at the current width through FaceLayout::statusStrip, so what is drawn
 * and what is clickable agree. A click counts only when the left press and the release both land
 * on Review, and m_pressedReview carries the press over to the release.
 */
#include "Faces/CardStatusStrip.h"

#include "Faces/FacePainter.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace qh {

CardStatusStrip::CardStatusStrip(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    // Move events then arrive without a button held, so the cursor can change while hovering over
    // Review.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(stripHeight);
}

void CardStatusStrip::setData(const FaceData& data)
{
    // Unchanged data skips both the accessible-name update and the repaint.
    if (m_data == data)
        return;
    m_data = data;
    // One element for assistive technology: the spoken status stands for its parts.
    setAccessibleName(m_data.accessibilityStatus());
    update();
}

bool CardStatusStrip::isEmpty() const
{
    // A fixed width of 400 is used, so the answer does not depend on how wide the widget currently
    // is.
    return FaceLayout::statusStrip(m_data, 400, {}).isEmpty();
}

FaceLayout::Strip CardStatusStrip::strip() const
{
    return FaceLayout::statusStrip(m_data, width(), {});
}

QSize CardStatusStrip::sizeHint() const
{
    return { 200, stripHeight };
}

bool CardStatusStrip::overReview(QPointF point) const
{
    const FaceLayout::Strip laid = strip();
    return laid.review && laid.review->contains(point);
}

void CardStatusStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FacePainter::paintStrip(painter, strip(), m_theme);
}

bool CardStatusStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (overReview(help->pos())) {
            QToolTip::showText(help->globalPos(),
                QStringLiteral("This card used thinking that has changed. Review it before continuing."),
                this);
        } else {
            QToolTip::hideText();
            // Outside Review the tooltip is hidden and the event marked ignored, which lets Qt
            // offer it to a parent widget; returning true keeps QWidget's own tooltip handling
            // out.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void CardStatusStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (overReview(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CardStatusStrip::mousePressEvent(QMouseEvent* event)
{
    // A press on Review is swallowed rather than passed to the base class.
    m_pressedReview = event->button() == Qt::LeftButton && overReview(event->position());
    if (!m_pressedReview)
        QWidget::mousePressEvent(event);
}

void CardStatusStrip::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must also be over Review, so dragging off it before letting go cancels the
    // click.
    const bool clicked
        = m_pressedReview && event->button() == Qt::LeftButton && overReview(event->position());
    m_pressedReview = false;
    if (clicked)
        Q_EMIT reviewRequested();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace qh
