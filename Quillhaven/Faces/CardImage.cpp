/*
 * Keeps a card's settled look as an image. bucketFor rounds the drawn scale to a power of √2, and
 * keyOf gathers every input that alters the pixels. render paints the card into an image sized for
 * its frame plus the margin, at that bucket times the device pixel ratio, and desaturates it when
 * the card is dimmed. draw lays the image back in the card's points. Key equality and qHash let
 * the key index hashed containers.
 */
#include "Faces/CardImage.h"

#include "Design/Paint/PaintLayer.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardPaper.h"
#include "Faces/Desaturated.h"

#include <QHashFunctions>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace qh {

int CardImage::bucketFor(double scale)
{
    // The logarithm is undefined here, so such scales take the smallest bucket.
    if (scale <= 0)
        return -8;
    // The bucket is the log base √2, rounded up; the 1e-9 keeps exact powers in their own bucket.
    // Scale 2 gives 2; scale 1.5 gives 1.17, rounded to 2; scale 10 gives 6.64, rounded to 7 and
    // clamped to 6.
    const int bucket = int(std::ceil(std::log(scale) / std::log(std::numbers::sqrt2) - 1e-9));
    return std::clamp(bucket, -8, 6);
}

double CardImage::bucketScale(int bucket)
{
    // For example, bucket -2 gives 0.5 and bucket 6 gives 8.
    return std::pow(std::numbers::sqrt2, bucket);
}

double CardImage::margin()
{
    return CardPaper::reach;
}

CardImage::Key CardImage::keyOf(const CanvasCard& card, int bucket, double devicePixelRatio)
{
    const CanvasCard::Inputs& inputs = card.inputs();
    Key key;
    key.data = inputs.data;
    key.state = inputs.state;
    key.hovered = card.hovered();
    key.hovering = card.hovering();
    key.theme = inputs.theme.id;
    key.dark = inputs.theme.isDark;
    key.height = card.height();
    key.fieldHeight = card.layout().parts().trailing.fieldHeight;
    key.bucket = bucket;
    key.devicePixelRatio = devicePixelRatio;
    return key;
}

CardImage CardImage::render(const CanvasCard& card, int bucket, double devicePixelRatio)
{
    CardImage result;
    result.m_key = keyOf(card, bucket, devicePixelRatio);
    const double scale = bucketScale(bucket) * devicePixelRatio;
    // The area grows by the margin on every side so that the paper's marks past the frame fit.
    const QRectF area = card.frame().adjusted(-margin(), -margin(), margin(), margin());
    const QSize pixels(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)));
    QImage image = PaintLayer::makeSmooth(pixels, [&](QPainter& painter) {
        // Scaled first, so the margin's translation and the card's painting are both in points.
        painter.scale(scale, scale);
        painter.translate(margin(), margin());
        card.paintSettled(painter);
    });
    if (card.inputs().state.dimmed) {
        const FaceData& data = card.inputs().data;
        // Only for a dimmed card; the second argument is false for a build card showing its page
        // at full detail.
        const bool livePage = data.build && data.build->showsPage() && card.inputs().state.lod == LOD::Full;
        Desaturated { 0.94, !livePage }.apply(image);
    }
    // With the pixel ratio set to the full scale, the image draws at its size in points whatever
    // bucket it was made at.
    image.setDevicePixelRatio(scale);
    result.m_image = std::move(image);
    return result;
}

void CardImage::draw(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin sits one margin up and left, so the card's corner lands at the painter's origin;
    // smooth sampling covers the gap between the bucket's scale and the drawn one.
    painter.drawImage(origin(), m_image);
    painter.restore();
}

size_t qHash(const CardImage::Key& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.data, int(key.state.lod), key.state.focused, key.state.selected, key.hovering,
        int(key.hovered.kind), key.hovered.index, int(key.theme), key.dark, key.height, key.bucket,
        key.devicePixelRatio);
}

} // namespace qh
