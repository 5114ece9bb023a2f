/*
 * Renders soft shadows by painting a shape's silhouette into an 8-bit alpha image, blurring it
 * with three box passes, and tinting the result with a premultiplied colour. image looks results
 * up in a mutex-guarded cache shared by the whole process, keyed by the shape's hash, colour,
 * radius and scale, and makes and inserts them on a miss. paint takes its scale from the painter,
 * rounded up to quarter steps. It then lays the image either pixel-aligned or through the
 * painter's transform.
 */
#include "Design/Paint/SoftShadow.h"

#include <QCache>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// A kept image is found by the shape's hash, the colour as ARGB, the clamped radius and the scale;
// two paths with equal elements and fill rule share a key.
struct ShadowKey {
    size_t shape;
    QRgb color;
    qreal radius;
    qreal scale;
    bool operator==(const ShadowKey&) const = default;

    friend size_t qHash(const ShadowKey& key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.shape, key.color, key.radius, key.scale);
    }
};

size_t shapeHash(const QPainterPath& shape)
{
    // The fill rule plus one seeds the hash, then each element's type and coordinates are folded
    // in order, so equal outlines built anywhere hash alike.
    size_t hash = size_t(shape.fillRule()) + 1;
    for (int i = 0; i < shape.elementCount(); ++i) {
        QPainterPath::Element e = shape.elementAt(i);
        hash = qHashMulti(hash, int(e.type), e.x, e.y);
    }
    return hash;
}

// Kept images, by their size in bytes: about a hundred card-sized shadows at scale 2.
struct Kept {
    QMutex mutex;
    // Each entry costs its byte count, so QCache drops the least recently used images once the
    // total passes 128 MiB.
    QCache<ShadowKey, SoftShadow::Image> images { 128 * 1024 * 1024 };
};

Kept& kept()
{
    static Kept instance;
    return instance;
}

// Three box blurs in a row come within a few percent of a Gaussian. The box widths for
// a standard deviation, after W. Jarosz's "Fast image convolutions".
std::array<int, 3> boxesFor(qreal sigma)
{
    constexpr int n = 3;
    // Example: sigma 4 gives ideal √65 ≈ 8.06 and lower 7 (8 is even), upper 9; m = round((192 −
    // 147 − 84 − 9) / −32) = round(1.5) = 2, so widths 7, 7, 9.
    qreal ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    int upper = lower + 2;
    qreal m = std::round((12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4));
    std::array<int, 3> widths {};
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = i < m ? lower : upper;
    return widths;
}

// One running-sum box pass along lines of `count` values spaced `step` apart.
void boxLine(const uchar* in, uchar* out, int count, int step, int half)
{
    int width = 2 * half + 1;
    int sum = 0;
    // This primes the sum with the window of the output before index 0, counting only indices
    // inside the line; values past either end count as zero, so edges fall off toward
    // transparency.
    for (int i = -half - 1; i < half; ++i) {
        if (i >= 0 && i < count)
            sum += in[i * step];
    }
    for (int i = 0; i < count; ++i) {
        int enter = i + half;
        int leave = i - half - 1;
        if (enter < count)
            sum += in[enter * step];
        if (leave >= 0)
            sum -= in[leave * step];
        out[i * step] = uchar((sum + width / 2) / width);
    }
}

void blur(QImage& alpha, qreal sigma)
{
    if (sigma <= 0)
        return;
    const int w = alpha.width();
    const int h = alpha.height();
    // Each box width blurs rows into scratch, then columns from scratch back into alpha, so alpha
    // holds the result after every pass.
    QImage scratch(w, h, QImage::Format_Alpha8);
    for (int width : boxesFor(sigma)) {
        int half = (width - 1) / 2;
        if (half <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(alpha.constScanLine(y), scratch.scanLine(y), w, 1, half);
        const qsizetype stride = scratch.bytesPerLine();
        for (int x = 0; x < w; ++x)
            boxLine(scratch.constBits() + x, alpha.bits() + x, h, int(stride), half);
    }
}

SoftShadow::Image make(const QPainterPath& shape, const QColor& color, qreal radius, qreal scale)
{
    // Sigma is half the radius in device pixels, and the margin of 3σ plus one leaves room for the
    // fall-off; radius 8 at scale 2 gives σ 8 and a margin of 25.
    const qreal sigma = radius / 2 * scale;
    const int margin = int(std::ceil(3 * sigma)) + 1;
    const QRectF bounds = shape.boundingRect();
    const QRect device = QRectF(bounds.topLeft() * scale, bounds.size() * scale).toAlignedRect();
    const QSize size = device.size() + QSize(2 * margin, 2 * margin);

    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(margin - device.left(), margin - device.top());
        painter.scale(scale, scale);
        painter.fillPath(shape, Qt::black);
    }
    blur(alpha, sigma);

    // Tint: premultiplied colour times the coverage.
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    const QRgb rgba = color.rgba();
    const int a = qAlpha(rgba), r = qRed(rgba), g = qGreen(rgba), b = qBlue(rgba);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* in = alpha.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Coverage folds the colour's alpha into the blurred value, and each channel is scaled
            // by it so the pixel stays premultiplied; value 128 with alpha 64 gives coverage 32.
            int coverage = in[x] * a / 255;
            out[x] = qRgba(r * coverage / 255, g * coverage / 255, b * coverage / 255, coverage);
        }
    }
    tinted.setDevicePixelRatio(scale);
    QPointF origin(qreal(device.left() - margin) / scale, qreal(device.top() - margin) / scale);
    return { tinted, origin };
}

// The scale the painter draws at, in steps of a quarter so that near scales share.
qreal scaleOf(const QPainter& painter)
{
    // The device ratio times the square root of the transform's determinant gives an area-average
    // scale; ratio 2 and world scale 1.1 give 2.2, rounded up to 2.25.
    qreal device = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QTransform t = painter.worldTransform();
    qreal transform = std::sqrt(std::abs(t.determinant()));
    qreal scale = std::clamp(device * (transform > 0 ? transform : 1.0), 0.25, 16.0);
    return std::ceil(scale * 4) / 4;
}

} // namespace

SoftShadow::Image SoftShadow::image(const QPainterPath& shape, const QColor& color, qreal radius, qreal scale)
{
    radius = std::max<qreal>(0, radius);
    scale = std::clamp<qreal>(scale, 0.25, 16.0);
    if (shape.isEmpty() || !color.isValid() || color.alpha() == 0)
        return {};
    ShadowKey key { shapeHash(shape), color.rgba(), radius, scale };
    Kept& cache = kept();
    {
        // The lock is released while the image is made so other threads can use the cache
        // meanwhile; two threads missing the same key may each make it, and the later insert
        // replaces the earlier.
        QMutexLocker lock(&cache.mutex);
        if (Image* found = cache.images.object(key))
            return *found;
    }
    Image made = make(shape, color, radius, scale);
    QMutexLocker lock(&cache.mutex);
    cache.images.insert(key, new Image(made), std::max<qsizetype>(1, made.image.sizeInBytes()));
    return made;
}

void SoftShadow::paint(
    QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset)
{
    Image shadow = image(shape, color, radius, scaleOf(painter));
    if (shadow.image.isNull())
        return;
    // A painter that only scales and moves by exactly the image's scale lays it pixel for
    // pixel from the nearest whole device pixel: the same pixels wherever the painting
    // began, and no filtering.
    const QTransform device = painter.deviceTransform();
    const qreal scale = shadow.image.devicePixelRatio();
    if (device.type() <= QTransform::TxScale && device.m11() == scale && device.m22() == scale
        && painter.device() && painter.device()->devicePixelRatio() == 1) {
        const QPointF at = device.map(shadow.origin + offset);
        const QRectF pixels(shadow.image.rect());
        // What the painter adds after its own transform (a widget's offset, say) stays.
        const QTransform after = painter.worldTransform().inverted() * device;
        painter.save();
        painter.setWorldTransform(after.inverted());
        // Adding 0.5 and flooring rounds the mapped corner to the nearest device pixel, and the
        // target is the image's own pixel size, so it is drawn unscaled.
        painter.drawImage(QRectF(QPointF(std::floor(at.x() + 0.5), std::floor(at.y() + 0.5)), pixels.size()),
            shadow.image, pixels);
        painter.restore();
        return;
    }
    painter.drawImage(shadow.origin + offset, shadow.image);
}

void SoftShadow::clearCache()
{
    Kept& cache = kept();
    QMutexLocker lock(&cache.mutex);
    cache.images.clear();
}

} // namespace qh
