#include "Chrome/NoticeView.h"

#include "Design/Brand.h"
#include "Design/Chrome.h"
#include "Design/SmoothRect.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

constexpr qreal noticePadX = 14;
constexpr qreal noticePadY = 9;
constexpr qreal noticeSpacing = 14;

QFont noticeActionFont()
{
    QFont font = Brand::text(12.5, FontWeight::Semibold, false);
    font.setUnderline(true);
    return font;
}

} // namespace

NoticeView::NoticeView(
    const Notice& notice, const DeckTheme& theme, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_notice(notice)
    , m_theme(theme)
    , m_dismiss(std::move(dismiss))
{
    setAccessibleName(notice.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont NoticeView::textFont()
{
    return Chrome::label();
}

void NoticeView::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QSizeF NoticeView::textSize() const
{
    const QFontMetricsF metrics(textFont());
    const QRectF box = metrics.boundingRect(QRectF(0, 0, maxTextWidth, 1e6), Qt::TextWordWrap, m_notice.text);
    return { std::ceil(box.width()), std::max(std::ceil(box.height()), metrics.height()) };
}

QRectF NoticeView::actionRect() const
{
    if (!hasAction())
        return {};
    const QFontMetricsF metrics(noticeActionFont());
    const qreal w = std::ceil(metrics.horizontalAdvance(*m_notice.actionTitle));
    return QRectF(width() - noticePadX - w, (height() - metrics.height()) / 2, w, metrics.height());
}

QSize NoticeView::sizeHint() const
{
    const QSizeF text = textSize();
    qreal w = text.width() + 2 * noticePadX;
    qreal h = text.height();
    if (hasAction()) {
        const QFontMetricsF metrics(noticeActionFont());
        w += noticeSpacing + std::ceil(metrics.horizontalAdvance(*m_notice.actionTitle));
        h = std::max(h, metrics.height());
    }
    return { int(std::ceil(w)), int(std::ceil(h + 2 * noticePadY)) };
}

void NoticeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SmoothRect::path(rect(), radius), m_theme.card);
    painter.setPen(QPen(m_theme.cardStroke, 0.8));
    painter.drawPath(SmoothRect::rimPath(rect(), radius, 0.8));
    const QSizeF text = textSize();
    painter.setFont(textFont());
    painter.setPen(m_theme.ink);
    painter.drawText(QRectF(noticePadX, (height() - text.height()) / 2, text.width() + 1, text.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_notice.text);
    if (hasAction()) {
        painter.setFont(noticeActionFont());
        painter.drawText(
            actionRect().adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, *m_notice.actionTitle);
    }
}

void NoticeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Copied first: dismissing may delete this view.
    const std::function<void()> dismiss = m_dismiss;
    const std::function<void()> action
        = hasAction() && actionRect().adjusted(-4, -4, 4, 4).contains(event->position()) ? m_notice.action
                                                                                         : nullptr;
    if (dismiss)
        dismiss();
    if (action)
        action();
}

} // namespace qh
