#include "Design/Brand/CardBack.h"
#include "Design/Paint/SoftShadow.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// A pending slot's back, 300 × 236 points, painted into an image at scale 2 as a slot
// caches it; label and note as an opening deal shows them.
void paintBack(QImage& image)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qh::CardBack back { qh::DeckTheme::paperLight(), QStringLiteral("What would a skeptic ask first?"),
        QStringLiteral("dealt by the skeptic") };
    back.paint(painter, QRectF(20, 20, 300, 236));
}

QImage target()
{
    QImage image(680, 552, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

// The shadow's blur is kept between paints, as on the canvas.
void BM_CardBackAtScale2(benchmark::State& state)
{
    QImage image = target();
    paintBack(image);
    for (auto _ : state) {
        paintBack(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CardBackAtScale2)->Unit(benchmark::kMicrosecond);

// The first paint, blurring the shadow too.
void BM_CardBackAtScale2FirstPaint(benchmark::State& state)
{
    QImage image = target();
    for (auto _ : state) {
        qh::SoftShadow::clearCache();
        paintBack(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CardBackAtScale2FirstPaint)->Unit(benchmark::kMicrosecond);

} // namespace
