/*
 * Paints one point as an arch filled at the left and the text wrapped to the right of it, indented
 * by the arch width plus the gap. Its height follows its width: layouts ask heightForWidth, which
 * wraps the text at that width through textRect, and paintEvent draws into the same rectangle.
 */
#include "BuildUI/BulletPoint.h"

#include "Design/Paint/ArchShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

BulletPoint::BulletPoint(const QString& text, const QFont& font, const QColor& textColor,
    const QColor& bulletColor, QSizeF bullet, qreal gap, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_textColor(textColor)
    , m_bulletColor(bulletColor)
    , m_bullet(bullet)
    , m_gap(gap)
{
    // Height-for-width lets layouts grow the point to fit its wrapped lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

QRectF BulletPoint::textRect(int width) const
{
    const qreal left = m_bullet.width() + m_gap;
    const QFontMetricsF metrics(m_font);
    // Wraps in a box tall enough never to clip and keeps only the measured height; the wrap width
    // is at least 1, so a widget narrower than the indent still measures.
    const QRectF bounds = metrics.boundingRect(
        QRectF(left, 0, std::max<qreal>(1, width - left), 100000), Qt::TextWordWrap | Qt::AlignLeft, m_text);
    return QRectF(left, 0, width - left, bounds.height());
}

int BulletPoint::heightForWidth(int width) const
{
    return int(std::ceil(textRect(width).height()));
}

QSize BulletPoint::sizeHint() const
{
    // A nominal 400-wide hint, with the height its text needs at that width.
    return { 400, heightForWidth(400) };
}

void BulletPoint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    // The arch sits on the first line, its middle a little above the middle of the
    // letters.
    const qreal middle = metrics.ascent() - metrics.xHeight() / 2 - 1;
    painter.fillPath(
        ArchShape::path(QRectF(0, middle - m_bullet.height() / 2, m_bullet.width(), m_bullet.height())),
        m_bulletColor);
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    painter.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft, m_text);
}

} // namespace qh
