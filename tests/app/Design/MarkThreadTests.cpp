/*
 * Checks that the marks paint the same off the main thread. paintMarks draws grain, a card back,
 * the logo, the app icon, the wordmark, every suit and one emblem into a fresh image. It runs once
 * on the test thread and once on each of four worker threads. Every worker's image must then equal
 * the first one exactly.
 */
#include "Design/Brand/AppIconArtwork.h"
#include "Design/Brand/CardBack.h"
#include "Design/Brand/DealerEmblem.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Brand/SuitMark.h"
#include "Design/Brand/Wordmark.h"
#include "Design/Paint/GrainTexture.h"

#include <QImage>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Everything a cached card image might hold, painted into an image of its own.
QImage paintMarks()
{
    QImage image(440, 300, QImage::Format_ARGB32_Premultiplied);
    // The 440×300 pixels are 220×150 points at ratio 2, the area the grain covers.
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter p(&image);
    const DeckTheme& theme = DeckTheme::paperLight();
    GrainTexture::overlay(p, QRectF(0, 0, 220, 150), 0.5, false);
    CardBack { theme, QStringLiteral("Label"), QStringLiteral("note") }.paint(p, QRectF(10, 10, 120, 100));
    LogoMark { LogoMark::Style::Color, theme.ink, theme.card, theme.ink, 1 }.paint(
        p, QRectF(140, 10, 30, 30));
    AppIconArtwork().paint(p, QRectF(180, 10, 32, 32));
    Wordmark { theme.ink, 14, theme.muted }.paint(p, QRectF(140, 50, 80, 20));
    for (int i = 0; i < Suit::count; ++i)
        SuitMark { Suit::Value(i), theme.ink, 10 }.paint(p, QRectF(10 + i * 13, 120, 10, 10));
    DealerEmblem { QStringLiteral("compass"), theme.ink, 12 }.paint(p, QRectF(10, 135, 12, 12));
    return image;
}

TEST(Marks, PaintTheSameOnAnyThread)
{
    const QImage onMain = paintMarks();
    std::vector<QImage> painted(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own vector element, through a reference. The vector is sized
    // before any thread starts and never resized, so those references stay valid until the joins.
    for (QImage& image : painted)
        threads.emplace_back([&image] { image = paintMarks(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const QImage& image : painted)
        EXPECT_TRUE(image == onMain);
}

} // namespace
} // namespace qh
