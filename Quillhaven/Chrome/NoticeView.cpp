/*
 * Lays out and paints a notice card: the wrapped text on the left, the optional action button on
 * the right, and a smooth rounded card with a thin rim in the theme's colours. The size hint comes
 * from the text measured against maxTextWidth, and resizeEvent lays the button over actionRect
 * grown by its slack. A left release inside the card calls the dismiss callback; the button's
 * click goes through act(), which disables the button, dismisses, then runs the notice's action.
 */
#include "Chrome/NoticeView.h"

#include "Chrome/NoticeActionButton.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/SmoothRect.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qh {

NoticeView::NoticeView(
    const Notice& notice, const DeckTheme& theme, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_notice(notice)
    , m_theme(theme)
    , m_dismiss(std::move(dismiss))
{
    setAccessibleName(notice.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Made only when the notice has both a title and an action; otherwise m_action stays null,
    // which setTheme, resizeEvent and retire all check.
    if (hasAction()) {
        m_action = new NoticeActionButton(*m_notice.actionTitle, m_theme, this);
        connect(m_action, &QAbstractButton::clicked, this, &NoticeView::act);
    }
}

QFont NoticeView::textFont()
{
    return Chrome::label();
}

void NoticeView::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    if (m_action)
        m_action->setTheme(theme);
    update();
}

QSizeF NoticeView::textSize() const
{
    const QFontMetricsF metrics(textFont());
    // The box is all but endless in height, so only maxTextWidth decides where lines break; the
    // height is never less than one line, even for empty text.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, maxTextWidth, 1e6), Qt::TextWordWrap, m_notice.text);
    return { std::ceil(box.width()), std::max(std::ceil(box.height()), metrics.height()) };
}

QRectF NoticeView::actionRect() const
{
    if (!hasAction())
        return {};
    const QFontMetricsF metrics(NoticeActionButton::actionFont());
    const qreal w = std::ceil(metrics.horizontalAdvance(*m_notice.actionTitle));
    const qreal h = std::ceil(metrics.height());
    // Flush right inside the side pad and centred top to bottom, rounded to a whole pixel so the
    // button lands on pixels.
    return QRectF(width() - m_style.pad.width() - w, std::round((height() - h) / 2), w, h);
}

QSize NoticeView::sizeHint() const
{
    const QSizeF text = textSize();
    // Example: text 200 wide with a title 40.2 wide gives 200 + 28 + 14 + 41 = 283; the height is
    // the taller of text and action plus 18.
    qreal w = text.width() + 2 * m_style.pad.width();
    qreal h = text.height();
    if (hasAction()) {
        const QFontMetricsF metrics(NoticeActionButton::actionFont());
        w += m_style.spacing + std::ceil(metrics.horizontalAdvance(*m_notice.actionTitle));
        h = std::max(h, metrics.height());
    }
    return { int(std::ceil(w)), int(std::ceil(h + 2 * m_style.pad.height())) };
}

void NoticeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fill and rim share the same radius; the rim path is built for the 0.8 pen so the stroke lies
    // inside the card.
    painter.fillPath(SmoothRect::path(rect(), radius), m_theme.card);
    painter.setPen(QPen(m_theme.cardStroke, 0.8));
    painter.drawPath(SmoothRect::rimPath(rect(), radius, 0.8));
    const QSizeF text = textSize();
    painter.setFont(textFont());
    painter.setPen(m_theme.ink);
    // Centred vertically, with one pixel of extra width so the measured lines wrap the same way
    // when drawn.
    painter.drawText(
        QRectF(m_style.pad.width(), (height() - text.height()) / 2, text.width() + 1, text.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_notice.text);
}

void NoticeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_action)
        m_action->setGeometry(actionRect().toAlignedRect().adjusted(-NoticeActionButton::slack,
            -NoticeActionButton::slack, NoticeActionButton::slack, NoticeActionButton::slack));
}

void NoticeView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release off the card, after a press that was dragged away, dismisses nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Copied first: dismissing may delete this view.
    const std::function<void()> dismiss = m_dismiss;
    if (dismiss)
        dismiss();
}

void NoticeView::retire()
{
    if (m_action)
        m_action->setEnabled(false);
}

void NoticeView::act()
{
    // A notice acts once: its button takes no second press while the bar leaves.
    retire();
    // Copied first: dismissing may delete this view and its button.
    const std::function<void()> dismiss = m_dismiss;
    const std::function<void()> action = m_notice.action;
    if (dismiss)
        dismiss();
    if (action)
        action();
}

} // namespace qh
