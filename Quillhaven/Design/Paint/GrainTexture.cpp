#include "Design/Paint/GrainTexture.h"

#include <QBrush>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qh {

namespace {

QImage buildGrain()
{
    QImage image(GrainTexture::side, GrainTexture::side, QImage::Format_Grayscale8);
    // An MMIX linear congruential generator from a fixed seed; each pixel takes the next
    // state's upper bits and maps them onto 13 … 242 around the middle grey. The steps
    // of the mapping are kept one by one so the bytes come out exactly the same.
    std::uint64_t state = 0x9E3779B97F4A7C3FULL;
    for (int row = 0; row < GrainTexture::side; ++row) {
        uchar* line = image.scanLine(row);
        for (int column = 0; column < GrainTexture::side; ++column) {
            state = state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
            const auto v = double((state >> 33) % 2000);
            double x = v / 1000;
            x = x - 1;
            x = x + 1;
            x = x * 0.5;
            x = x - 0.5;
            x = x * 255;
            x = x * 0.9;
            x = x + 128;
            line[column] = uchar(std::clamp(x, 0.0, 255.0));
        }
    }
    return image;
}

// The tile as the raster engine composes it, converted once rather than per paint.
const QImage& composedGrain()
{
    static const QImage image = GrainTexture::image().convertToFormat(QImage::Format_RGB32);
    return image;
}

// The tile smoothly scaled to `side` pixels, made once for each side and shared by every
// thread: laid pixel for pixel, it spares the painter filtering the grain at every paint.
QImage grainOfSide(int side)
{
    static QMutex mutex;
    static QHash<int, QImage> tiles;
    QMutexLocker lock(&mutex);
    if (const auto found = tiles.constFind(side); found != tiles.constEnd())
        return *found;
    if (tiles.size() > 32)
        tiles.clear();
    const QImage tile = composedGrain().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    tiles.insert(side, tile);
    return tile;
}

// The grain brush for the painter: the tile at the painter's own scale when it only
// scales and moves, so the raster engine lays it untransformed; else the tile itself.
QBrush grainBrush(const QPainter& painter)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() != QTransform::TxScale || device.m11() <= 0
        || !qFuzzyCompare(device.m11(), device.m22()))
        return QBrush(composedGrain());
    const double scale = device.m11();
    QBrush brush(grainOfSide(std::max(1, int(std::lround(GrainTexture::side * scale)))));
    brush.setTransform(QTransform::fromScale(1 / scale, 1 / scale));
    return brush;
}

} // namespace

const QImage& GrainTexture::image()
{
    static const QImage grain = buildGrain();
    return grain;
}

namespace {

// Fills with the grain from `origin` at the opacity, screened on dark paper and
// multiplied on light; `fill` draws the area with the brush it is given.
template<class Fill>
void blend(QPainter& painter, QPointF origin, double opacity, bool dark, Fill fill)
{
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setCompositionMode(dark ? QPainter::CompositionMode_Screen : QPainter::CompositionMode_Multiply);
    painter.setBrushOrigin(origin);
    fill(grainBrush(painter));
    painter.restore();
}

} // namespace

void GrainTexture::overlay(QPainter& painter, const QRectF& rect, double opacity, bool dark)
{
    if (opacity <= 0 || rect.isEmpty())
        return;
    blend(
        painter, rect.topLeft(), opacity, dark, [&](const QBrush& grain) { painter.fillRect(rect, grain); });
}

void GrainTexture::overlay(QPainter& painter, const QPainterPath& shape, double opacity, bool dark)
{
    if (opacity <= 0 || shape.isEmpty())
        return;
    const QPointF origin = shape.boundingRect().center() - QPointF(side, side) / 2;
    blend(painter, origin, opacity, dark, [&](const QBrush& grain) { painter.fillPath(shape, grain); });
}

} // namespace qh
