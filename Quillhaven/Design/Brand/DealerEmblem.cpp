#include "Design/Brand/DealerEmblem.h"

#include "Design/Brand/EmblemShape.h"
#include "Design/Paint/MarkPath.h"

#include <QCache>
#include <QImage>
#include <QMutex>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

struct EmblemKey {
    QString key;
    QRgb color;
    qreal size;
    qreal scale;
    QPoint quarter; // where the square starts within its device pixel, in quarters
    bool operator==(const EmblemKey&) const = default;

    friend size_t qHash(const EmblemKey& key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.key, key.color, key.size, key.scale, key.quarter.x(), key.quarter.y());
    }
};

// Every emblem in two inks at a few sizes and scales, in each of sixteen places within a
// pixel, fits many times over.
struct Kept {
    QMutex mutex;
    QCache<EmblemKey, QImage> images { 4 * 1024 * 1024 };
};

Kept& kept()
{
    static Kept instance;
    return instance;
}

// Clear pixels around the square for the round caps and joins.
int marginFor(qreal size, qreal scale)
{
    return int(std::ceil(DealerEmblem::lineWidth(size) * scale)) + 1;
}

} // namespace

double DealerEmblem::lineWidth(double size)
{
    return std::max(0.085 * size, 1.1);
}

void DealerEmblem::paint(QPainter& painter, const QRectF& rect) const
{
    const QPainterPath path = EmblemShape { key }.path(MarkPath::centredSquare(rect, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, MarkPath::pen(color, lineWidth(size), Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void DealerEmblem::paintKept(QPainter& painter, const QRectF& rect) const
{
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale <= 0 || !painter.device()
        || painter.device()->devicePixelRatio() != 1) {
        paint(painter, rect);
        return;
    }
    const QPointF start = device.map(MarkPath::centredSquare(rect, size).topLeft());
    const QPoint quarters(int(std::round(start.x() * 4)), int(std::round(start.y() * 4)));
    const QPoint whole(int(std::floor(quarters.x() / 4.0)), int(std::floor(quarters.y() / 4.0)));
    const QPoint quarter = quarters - whole * 4;
    const EmblemKey key { this->key, color.rgba(), size, scale, quarter };
    const int margin = marginFor(size, scale);

    QImage image;
    Kept& cache = kept();
    {
        const QMutexLocker lock(&cache.mutex);
        if (const QImage* found = cache.images.object(key))
            image = *found;
    }
    if (image.isNull()) {
        const int side = int(std::ceil(size * scale)) + 2 * margin + 1;
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter into(&image);
            into.translate(margin + quarter.x() / 4.0, margin + quarter.y() / 4.0);
            into.scale(scale, scale);
            paint(into, QRectF(0, 0, size, size));
        }
        const QMutexLocker lock(&cache.mutex);
        cache.images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    }
    // Laid pixel for pixel in device space; what the painter adds after its own
    // transform (a widget's offset, say) stays.
    const QTransform after = painter.worldTransform().inverted() * device;
    painter.save();
    painter.setWorldTransform(after.inverted());
    painter.drawImage(QPointF(whole.x() - margin, whole.y() - margin), image);
    painter.restore();
}

} // namespace qh
