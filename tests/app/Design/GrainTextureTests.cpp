/*
 * Pins the grain texture: a single shared 160 × 160 8-bit grayscale image with fixed bytes, and
 * overlay, which tiles it and blends it onto a surface.
 */
#include "Design/Paint/GrainTexture.h"

#include <QCryptographicHash>

#include <algorithm>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Copies the raw buffer; it matches the pixels row by row only because bytesPerLine is exactly
// 160, asserted below.
QByteArray bytes(const QImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

TEST(GrainTexture, IsTheSameFixedNoiseEveryTime)
{
    const QImage& image = GrainTexture::image();
    EXPECT_EQ(&image, &GrainTexture::image());
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(image.size(), QSize(160, 160));
    ASSERT_EQ(image.bytesPerLine(), 160);

    const QByteArray grain = bytes(image);
    // 160 × 160 = 25600 one-byte pixels.
    ASSERT_EQ(grain.size(), 25600);
    EXPECT_EQ(
        grain.first(8), QByteArray("\x43\xa0\xb1\xd4\x23\x3b\x73\x2c", 8)); // 67 160 177 212 35 59 115 44
    EXPECT_EQ(
        grain.last(8), QByteArray("\xdc\xdd\xe5\x25\x7f\xa4\x42\x37", 8)); // 220 221 229 37 127 164 66 55
    // Bytes are compared as unsigned, since char may be signed and values above 127 would
    // otherwise sort low.
    const auto [low, high]
        = std::minmax_element(grain.begin(), grain.end(), [](char a, char b) { return uchar(a) < uchar(b); });
    EXPECT_GE(uchar(*low), 13);
    EXPECT_LE(uchar(*high), 242);
    EXPECT_EQ(QCryptographicHash::hash(grain, QCryptographicHash::Sha256).toHex(),
        "922100c59a7060d3a09a444d08e95f533dd2476e7ebf5fa5cc2319a045dd8889");
}

TEST(GrainTexture, OverlayTilesAtItsOwnSizeAndBlendsByDarkness)
{
    // Multiplied onto white the grain shows its own bytes; screened onto black as well.
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QImage surface(400, 40, QImage::Format_RGB32);
        surface.fill(dark ? Qt::black : Qt::white);
        {
            QPainter painter(&surface);
            GrainTexture::overlay(painter, QRectF(0, 0, 400, 40), 1, dark);
        }
        // 159 and 160 straddle the tile edge, and 321 maps back to x = 1.
        for (const int x : { 0, 37, 159, 160, 199, 321 }) {
            const int expected = GrainTexture::image().pixelColor(x % 160, 7).red();
            EXPECT_NEAR(surface.pixelColor(x, 7).red(), expected, 1) << x;
        }
    }
}

} // namespace
} // namespace qh
