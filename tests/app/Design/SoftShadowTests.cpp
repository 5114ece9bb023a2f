/*
 * Tests the soft shadow helper. SoftShadow::image fills a shape with a colour, blurs it and
 * returns the picture together with the origin where it sits in shape coordinates. The same call
 * repeated reuses the earlier blur, and SoftShadow::paint draws such a shadow under a painter's
 * own scale at an offset. shadowAlphaAt turns a shape-space point into the image's pixels so that
 * coverage can be read where the shape's geometry says it should be.
 */
#include "Design/Paint/SoftShadow.h"
#include "app/Design/PixelProbe.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace qh;

namespace {

QPainterPath square(QRectF rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

int shadowAlphaAt(const SoftShadow::Image& shadow, QPointF point)
{
    // The image starts at shadow.origin, which lies left of and above the shape (at most -15 for
    // radius 10), so the origin is subtracted first; test::alphaAt then applies the image's device
    // pixel ratio.
    return test::alphaAt(shadow.image, point - shadow.origin, shadow.image.devicePixelRatio());
}

} // namespace

TEST(SoftShadowTest, BlurIsAGaussianAroundTheEdge)
{
    // Radius 10 is a standard deviation of 5: half coverage on the edge, about 2 % at
    // two deviations out, full coverage well inside.
    SoftShadow::Image shadow = SoftShadow::image(square({ 0, 0, 60, 60 }), Qt::black, 10, 1);
    ASSERT_FALSE(shadow.image.isNull());
    // The image must reach at least three deviations (15) past the left edge, or the blur's tail
    // would be cut off.
    EXPECT_LE(shadow.origin.x(), -15);
    EXPECT_NEAR(shadowAlphaAt(shadow, { 30, 30 }), 255, 2);
    EXPECT_NEAR(shadowAlphaAt(shadow, { 0, 30 }), 128, 14);
    EXPECT_NEAR(shadowAlphaAt(shadow, { -10, 30 }), 6, 6);
    // At the origin itself, the image's first column, the coverage has fallen to nothing.
    EXPECT_EQ(shadowAlphaAt(shadow, { shadow.origin.x(), 30 }), 0);
    // Symmetric.
    EXPECT_NEAR(shadowAlphaAt(shadow, { 5, 30 }), shadowAlphaAt(shadow, { 54, 30 }), 3);
    EXPECT_NEAR(shadowAlphaAt(shadow, { 30, 5 }), shadowAlphaAt(shadow, { 30, 54 }), 3);
}

TEST(SoftShadowTest, ColourOpacityAndScaleCarryOver)
{
    QColor copper(0xB8, 0x73, 0x33, 128);
    SoftShadow::Image shadow = SoftShadow::image(square({ 0, 0, 40, 40 }), copper, 4, 2);
    EXPECT_EQ(shadow.image.devicePixelRatio(), 2);
    // The centre (20, 20) is moved into the image by subtracting the origin, then doubled because
    // the image was made at device pixel ratio 2.
    QRgb centre = shadow.image.pixel(int((20 - shadow.origin.x()) * 2), int((20 - shadow.origin.y()) * 2));
    EXPECT_NEAR(qAlpha(centre), 128, 1);
    // The pixel is premultiplied, so the channels are unpremultiplied before they are compared
    // with the copper's own values.
    QColor unpremultiplied = QColor::fromRgba(qUnpremultiply(centre));
    EXPECT_NEAR(unpremultiplied.red(), 0xB8, 3);
    EXPECT_NEAR(unpremultiplied.green(), 0x73, 3);
    EXPECT_NEAR(unpremultiplied.blue(), 0x33, 3);
}

TEST(SoftShadowTest, SameShadowIsBlurredOnce)
{
    // Emptying the cache first keeps the result independent of shadows that earlier tests left
    // behind.
    SoftShadow::clearCache();
    QPainterPath shape = square({ 0, 0, 300, 236 });
    SoftShadow::Image first = SoftShadow::image(shape, QColor(0, 0, 0, 60), 12, 2);
    SoftShadow::Image second = SoftShadow::image(shape, QColor(0, 0, 0, 60), 12, 2);
    // An equal cacheKey means both results share one QImage's data, so the second call was served
    // from the cache instead of blurring again.
    EXPECT_EQ(first.image.cacheKey(), second.image.cacheKey());
    SoftShadow::Image other = SoftShadow::image(shape, QColor(0, 0, 0, 60), 13, 2);
    EXPECT_NE(first.image.cacheKey(), other.image.cacheKey());
}

TEST(SoftShadowTest, PaintDrawsBeneathAtTheOffsetAndPainterScale)
{
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.scale(2, 2);
        SoftShadow::paint(painter, square({ 20, 20, 40, 40 }), Qt::black, 6, QPointF(0, 8));
    }
    // Below the shape the shadow shows; above it hardly.
    EXPECT_LT(qRed(canvas.pixel(80, 2 * 63)), 120);
    // The centre column is x = 40 points, 80 device pixels. Row 2*17 is 3 points above the shape's
    // top at 20, and the shadow moved down by 8 starts near 28 there. Row 2*63 is 3 points below
    // the bottom at 60, inside the shadow that now reaches 68.
    EXPECT_GT(qRed(canvas.pixel(80, 2 * 17)), 240);
    // Nothing is drawn for an empty shape or a clear colour.
    EXPECT_TRUE(SoftShadow::image(QPainterPath(), Qt::black, 4, 1).image.isNull());
    EXPECT_TRUE(SoftShadow::image(square({ 0, 0, 4, 4 }), Qt::transparent, 4, 1).image.isNull());
}
