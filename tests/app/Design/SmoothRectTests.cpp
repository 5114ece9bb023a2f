/*
 * Tests SmoothRect's rounded rectangle: radius clamping, the pill a full radius gives, corners
 * that keep curving past where a circular corner would meet the edge, bounds that match the
 * rectangle at any radius, and the rim path's inset. render fills a path in black on a transparent
 * image at a device scale, so alphaAt can read coverage in points.
 */
#include "Design/Paint/SmoothRect.h"
#include "app/Design/PixelProbe.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace qh;

namespace {

QImage render(const QPainterPath& path, QSize size, int scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(path, Qt::black);
    return image;
}

using test::alphaAt;

} // namespace

TEST(SmoothRectTest, RadiusIsClampedToHalfTheShortSideGivingAPill)
{
    const QRectF rect(0, 0, 40, 20);
    // A 40×20 rect allows a radius of at most 10, half its height. Negative and NaN radii come out
    // as 0.
    EXPECT_EQ(SmoothRect::clampedRadius(rect, 100), 10);
    EXPECT_EQ(SmoothRect::clampedRadius(rect, -3), 0);
    EXPECT_EQ(SmoothRect::clampedRadius(rect, qQNaN()), 0);

    const int scale = 4;
    QImage pill = render(SmoothRect::path(rect, 100), QSize(40, 20), scale);
    // At scale 4, a point half a point in from the left end at mid-height is fully covered. The
    // point (1, 1) lies outside the end's half circle.
    EXPECT_EQ(alphaAt(pill, { 0.5, 10 }, scale), 255) << "the ends are half circles reaching the edge";
    EXPECT_EQ(alphaAt(pill, { 20, 0.2 }, scale), 255);
    EXPECT_EQ(alphaAt(pill, { 1, 1 }, scale), 0) << "corners are cut";
    EXPECT_EQ(alphaAt(pill, { 39, 19 }, scale), 0);
    EXPECT_EQ(SmoothRect::path(rect, 100).boundingRect(), rect);
}

TEST(SmoothRectTest, CornersEaseInBeyondTheCircularArcAndStayInside)
{
    const QRectF rect(10, 10, 200, 120);
    QPainterPath smooth = SmoothRect::path(rect, 20);
    QPainterPath circular;
    circular.addRoundedRect(rect, 20, 20);
    // Where a circular corner meets the edge, the continuous one is still curving away.
    const QPointF nearTangent(rect.left() + 20, rect.top() + 0.1);
    EXPECT_TRUE(circular.contains(nearTangent));
    EXPECT_FALSE(smooth.contains(nearTangent));
    // It reaches the straight edge by 1.6 radii.
    EXPECT_TRUE(smooth.contains(QPointF(rect.left() + 33, rect.top() + 0.05)));
    EXPECT_TRUE(smooth.contains(rect.center()));
    // The radii cover zero, values near and at half the short side (60), and far beyond it. Every
    // one gives bounds equal to the rectangle within rounding.
    for (qreal radius : { 0.0, 4.0, 16.0, 40.0, 59.0, 60.0, 500.0 }) {
        SCOPED_TRACE(radius);
        QRectF bounds = SmoothRect::path(rect, radius).boundingRect();
        EXPECT_GE(bounds.left(), rect.left() - 1e-9);
        EXPECT_LE(bounds.right(), rect.right() + 1e-9);
        EXPECT_NEAR(bounds.width(), rect.width(), 1e-6);
        EXPECT_NEAR(bounds.height(), rect.height(), 1e-6);
    }
    // With radius 0 the corner itself is filled. A zero-width rectangle gives an empty path.
    EXPECT_TRUE(SmoothRect::path(rect, 0).contains(QPointF(10.01, 10.01)));
    EXPECT_TRUE(SmoothRect::path(QRectF(0, 0, 0, 10), 4).isEmpty());
}

TEST(SmoothRectTest, RimPathLiesInsideTheShape)
{
    const QRectF rect(0, 0, 100, 60);
    // A rim of width 2 comes in by half that width, 1, on every side.
    QPainterPath rim = SmoothRect::rimPath(rect, 16, 2);
    EXPECT_EQ(rim.boundingRect(), rect.adjusted(1, 1, -1, -1));
}
