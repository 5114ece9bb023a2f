#include "Canvas/CardImageCache.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace qh {

namespace {

const QUuid card = QUuid::fromString(QStringLiteral("{5b1e0c2a-0000-4000-8000-000000000001}"));
const QSizeF size(200, 100); // world points
const QRgb red = qRgb(200, 30, 30);
const QRgb blue = qRgb(30, 30, 200);
const QRgb white = qRgb(255, 255, 255);

// A card image covering the target at a bucket: red, its top-left pixel blue.
QImage made(int bucket)
{
    const double scale = CardImageCache::bucketScale(bucket);
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(red);
    image.setPixel(0, 0, blue);
    return image;
}

// Draws the card into a white picture through a painter scaled as the table's is.
QImage drawn(CardImageCache& cache, double scale, bool settled, QPointF at = QPointF(10, 10))
{
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    cache.draw(painter, card, 1, QRectF(at, size), scale, settled, made);
    return picture;
}

} // namespace

TEST(CardImageCacheTests, AnImageOfTheScaleDrawnIsCopiedPixelForPixel)
{
    CardImageCache cache;
    // Bucket -2 is 0.5 exactly; the card's corner falls on (5.5, 5) and snaps to (6, 5).
    const QImage picture = drawn(cache, 0.5, true, QPointF(11, 10));
    EXPECT_EQ(picture.pixel(6, 5), blue); // not blended with its neighbours
    EXPECT_EQ(picture.pixel(7, 5), red);
    EXPECT_EQ(picture.pixel(5, 5), white);
    EXPECT_EQ(picture.pixel(105, 54), red);
    EXPECT_EQ(picture.pixel(106, 55), white);
}

TEST(CardImageCacheTests, ANeighboursImageStandsInScaledWhileTheCameraMoves)
{
    CardImageCache cache;
    drawn(cache, 0.5, true);
    ASSERT_EQ(cache.count(), 1);
    // At 0.6 (bucket -1) while moving: the 0.5 image, stretched over the target.
    const QImage picture = drawn(cache, 0.6, false);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.hasStaleDraws());
    EXPECT_EQ(picture.pixel(120, 60), red); // beyond the 0.5 image's own 100 × 50
    EXPECT_EQ(picture.pixel(127, 67), white);
    // Settled, it is made at its own bucket.
    drawn(cache, 0.6, true);
    EXPECT_EQ(cache.count(), 2);
}

} // namespace qh
