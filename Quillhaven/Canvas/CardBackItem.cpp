/*
 * Draws a pending slot's card back: the back is rendered once into an offscreen image and reused
 * until the theme, the slot's size or the power-of-two scale changes. Each paint then draws that
 * image with the item's opacity and the back's breathing opacity.
 */
#include "Canvas/CardBackItem.h"

#include "Session/PendingSlot.h"

#include <QPainter>

#include <cmath>

namespace qh {

CardBackItem::CardBackItem(
    const QUuid& id, const QRectF& rect, QString label, std::optional<QString> note, double opacity)
    : m_id(id)
    , m_rect(rect)
    , m_label(std::move(label))
    , m_note(std::move(note))
    , m_opacity(opacity)
{
}

void CardBackItem::updateSlot(const PendingSlot& slot)
{
    // Only the rectangle follows the slot; a new size rebuilds the cached image at the next paint.
    m_rect = slot.rect;
}

QString CardBackItem::accessibleName() const
{
    return CardBack { DeckTheme(), m_label, m_note }.accessibleName();
}

void CardBackItem::paint(QPainter& painter, const Paint& paint) const
{
    // Cached at the nearest power of two of the device scale, so zooming does not
    // repaint the back at every step.
    const double device = paint.scale * painter.device()->devicePixelRatioF();
    // For example, device 1.5 gives log2 0.58, ceiling 1, scale 2; below 1/16 the scale stays
    // 1/16.
    const double scale = std::exp2(std::ceil(std::log2(std::max(device, 1.0 / 16))));
    const QMarginsF margins = CardBack::shadowMargins();
    const QRectF area = QRectF(QPointF(0, 0), m_rect.size()).marginsAdded(margins);
    if (m_image.isNull() || m_imageTheme != paint.theme || m_imageRect.size() != m_rect.size()
        || m_imageScale != scale) {
        // expandedTo keeps the image at least one pixel when a tiny area rounds to zero.
        m_image = QImage(
            (area.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter back(&m_image);
        back.setRenderHint(QPainter::Antialiasing);
        back.scale(scale, scale);
        // Shifts the shadow margin's negative corner onto the image's origin.
        back.translate(-area.topLeft());
        CardBack { paint.theme, m_label, m_note }.paint(back, QRectF(QPointF(0, 0), m_rect.size()));
        m_imageTheme = paint.theme;
        m_imageRect = m_rect;
        m_imageScale = scale;
    }
    painter.save();
    painter.setOpacity(
        painter.opacity() * m_opacity * CardBack::breathingOpacity(paint.seconds, paint.reduceMotion));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image drawn at its own scale is fitted back into the world area.
    painter.drawImage(area.translated(m_rect.topLeft()), m_image);
    painter.restore();
}

} // namespace qh
