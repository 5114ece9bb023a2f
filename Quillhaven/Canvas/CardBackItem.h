#pragma once

#include "Canvas/WorldItem.h"
#include "Design/Brand/CardBack.h"

#include <QImage>

namespace qh {

// A face-down card on the table: the placeholder of a card being dealt until the
// composer gives slots their own view, and the back standing in for a synthesis. It
// breathes while shown; the painted back is cached and drawn at the breathing opacity.
class CardBackItem final : public WorldItem {
public:
    CardBackItem(const QUuid& id, const QRectF& rect, QString label,
        std::optional<QString> note = std::nullopt, double opacity = 1);

    QUuid id() const override { return m_id; }
    QRectF worldRect() const override { return m_rect; }
    void paint(QPainter& painter, const Paint& paint) const override;
    bool isAnimating() const override { return true; }
    QString accessibleName() const override;
    void updateSlot(const PendingSlot& slot) override;

    void setRect(const QRectF& rect) { m_rect = rect; }

private:
    QUuid m_id;
    QRectF m_rect;
    QString m_label;
    std::optional<QString> m_note;
    double m_opacity;
    // The back painted for a size, theme and device scale.
    mutable QImage m_image;
    mutable DeckTheme m_imageTheme;
    mutable QRectF m_imageRect;
    mutable double m_imageScale = 0;
};

} // namespace qh
