#include "Canvas/CardImageCache.h"

#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QPainter>

#include <cmath>
#include <numbers>
#include <type_traits>

namespace qh {

namespace {

// Copies an image or pixmap at a point of the view, unscaled. Without the smoothing hints
// the raster engine copies rows straight; with them it runs every copy through its
// general span path, several threads at a time.
template<typename Picture>
void copyAt(QPainter& painter, QPointF at, const Picture& picture)
{
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if constexpr (std::is_same_v<Picture, QPixmap>)
        painter.drawPixmap(at, picture);
    else
        painter.drawImage(at, picture);
    painter.restore();
}

} // namespace

CardImageCache::CardImageCache(qint64 budget)
    : m_budget(budget)
{
}

int CardImageCache::bucketOf(double scale)
{
    return int(std::ceil(2 * std::log2(std::max(scale, 1e-3)) - 1e-9));
}

double CardImageCache::bucketScale(int bucket)
{
    return std::pow(std::numbers::sqrt2, bucket);
}

const QImage* CardImageCache::find(const Key& key)
{
    const auto found = m_images.find(key);
    if (found == m_images.end())
        return nullptr;
    m_uses.splice(m_uses.begin(), m_uses, found->use);
    return &found->image;
}

const QImage& CardImageCache::insert(const Key& key, QImage image)
{
    const auto old = m_images.find(key);
    if (old != m_images.end()) {
        m_bytes -= old->image.sizeInBytes();
        m_uses.erase(old->use);
        m_images.erase(old);
    }
    m_bytes += image.sizeInBytes();
    m_uses.push_front(key);
    const auto placed = m_images.insert(key, Entry { std::move(image), m_uses.begin() });
    trim();
    return placed->image;
}

void CardImageCache::trim()
{
    // The entry just used stays, even alone beyond the budget.
    while (m_bytes > m_budget && m_uses.size() > 1) {
        const Key last = m_uses.back();
        m_uses.pop_back();
        const auto found = m_images.find(last);
        m_bytes -= found->image.sizeInBytes();
        m_images.erase(found);
    }
}

void CardImageCache::clear()
{
    m_images.clear();
    m_uses.clear();
    m_bytes = 0;
    m_patches.clear();
    m_stacks.clear();
    m_stackBytes = 0;
}

void CardImageCache::draw(QPainter& painter, const QUuid& id, quint64 key, const QRectF& target, double scale,
    bool settled, const Render& render)
{
    const int bucket = bucketOf(scale);
    const QImage* image = find(Key { id, key, bucket });
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (!image && !settled) {
        // A neighbour's image stands in, scaled, until the camera settles.
        if (const QImage* near = findNear(id, key, bucket)) {
            m_stale = true;
            painter.drawImage(target, *near);
            return;
        }
    }
    if (!image) {
        QImage made = render(bucket);
        // Pixels of the device, so an image of the exact bucket copies one to one.
        made.setDevicePixelRatio(dpr);
        image = &insert(Key { id, key, bucket }, std::move(made));
    }
    if (!copyWhole(painter, target, *image, scale, bucket, dpr))
        painter.drawImage(target, *image);
}

const QImage* CardImageCache::findNear(const QUuid& id, quint64 key, int bucket)
{
    const QImage* image = find(Key { id, key, bucket });
    for (int step = 1; step <= 6 && !image; ++step) {
        image = find(Key { id, key, bucket + step });
        if (!image)
            image = find(Key { id, key, bucket - step });
    }
    return image;
}

bool CardImageCache::drawKept(
    QPainter& painter, const QUuid& id, quint64 key, const QRectF& target, double scale)
{
    const int bucket = bucketOf(scale);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (const QImage* exact = find(Key { id, key, bucket })) {
        if (!copyWhole(painter, target, *exact, scale, bucket, dpr))
            painter.drawImage(target, *exact);
        return true;
    }
    const QImage* near = findNear(id, key, bucket);
    if (near)
        painter.drawImage(target, *near);
    return near != nullptr;
}

bool CardImageCache::copyWhole(
    QPainter& painter, const QRectF& target, const QImage& image, double scale, int bucket, double dpr)
{
    // An image made at the very scale drawn is copied pixel for pixel onto whole device
    // pixels: scaling it through the painter's transform filters every pixel (and hands
    // the work to other threads) to land at most half a pixel from here.
    const QTransform& transform = painter.transform();
    const double exact = bucketScale(bucket);
    if (transform.type() > QTransform::TxScale || std::abs(scale / exact - 1) > exactTolerance
        || std::abs(transform.m11() / exact - 1) > exactTolerance
        || std::abs(transform.m22() / exact - 1) > exactTolerance)
        return false;
    const QPointF corner = transform.map(target.topLeft()) * dpr;
    copyAt(painter, QPointF(std::round(corner.x()), std::round(corner.y())) / dpr, image);
    return true;
}

CardImageCache::Patch& CardImageCache::patchFor(const Shadow& shadow, int bucket)
{
    for (Patch& each : m_patches)
        if (each.shadow == shadow && each.bucket == bucket)
            return each;
    // A card just big enough for its corners and the blur: the nine-patch's middle
    // row and column are plain and stretch.
    const double inner = 2 * shadow.radius + 2 * shadow.blur + 4;
    const QRectF card(0, 0, inner, inner);
    const double scale = bucketScale(bucket);
    const SoftShadow::Image blurred
        = SoftShadow::image(SmoothRect::path(card, shadow.radius), shadow.color, shadow.blur, scale);
    Patch made;
    made.shadow = shadow;
    made.bucket = bucket;
    made.pixmap = QPixmap::fromImage(blurred.image);
    made.pixmap.setDevicePixelRatio(1);
    const QPointF origin = blurred.origin + shadow.offset;
    const QSizeF size = QSizeF(blurred.image.size()) / scale;
    made.margins = QMarginsF(
        -origin.x(), -origin.y(), origin.x() + size.width() - inner, origin.y() + size.height() - inner);
    made.inner = inner;
    m_patches.append(made);
    return m_patches.last();
}

void CardImageCache::drawShadows(
    QPainter& painter, const QRectF& rect, const QList<Shadow>& shadows, double deviceScale, bool settled)
{
    const QTransform& transform = painter.transform();
    if (shadows.isEmpty() || transform.type() > QTransform::TxScale || rect.isEmpty()) {
        for (const Shadow& shadow : shadows)
            drawShadow(painter, rect, shadow, deviceScale);
        return;
    }
    // A card's shadows, stacked once per look and size in pixels and copied onto
    // whole pixels: blending each of them, piece by piece and scaled, for every card
    // costs most of a frame. A large card that is not stacked yet while the camera
    // moves draws its shadows as they are, so a zoom does not stack every size it
    // passes.
    const int bucket = bucketOf(deviceScale);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF view = transform.mapRect(rect);
    const QPoint corner(int(std::lround(view.left() * dpr)), int(std::lround(view.top() * dpr)));
    const QSize size(std::max(1, int(std::lround(view.width() * dpr))),
        std::max(1, int(std::lround(view.height() * dpr))));
    size_t key = qHashMulti(0, bucket, size.width(), size.height(), dpr);
    for (const Shadow& shadow : shadows)
        key = qHashMulti(
            key, shadow.color.rgba(), shadow.blur, shadow.offset.x(), shadow.offset.y(), shadow.radius);
    auto found = m_stacks.constFind(key);
    if (found == m_stacks.constEnd() && !settled && rect.width() * deviceScale >= smallCard) {
        for (const Shadow& shadow : shadows)
            drawShadow(painter, rect, shadow, deviceScale);
        return;
    }
    if (found == m_stacks.constEnd()) {
        if (m_stackBytes > stackBudget) {
            m_stacks.clear();
            m_stackBytes = 0;
        }
        // World points to pixels of this card.
        const double kx = size.width() / rect.width();
        const double ky = size.height() / rect.height();
        QRectF reach;
        for (const Shadow& shadow : shadows) {
            const QMarginsF& m = patchFor(shadow, bucket).margins;
            reach = reach.united(
                QRectF(QPointF(0, 0), QSizeF(size))
                    .marginsAdded(QMarginsF(m.left() * kx, m.top() * ky, m.right() * kx, m.bottom() * ky)));
        }
        const QRect pixels = reach.toAlignedRect();
        QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter stack(&image);
        stack.setRenderHint(QPainter::SmoothPixmapTransform);
        stack.translate(-pixels.topLeft());
        stack.scale(kx, ky);
        for (const Shadow& shadow : shadows)
            drawShadow(stack, QRectF(QPointF(0, 0), rect.size()), shadow, deviceScale);
        stack.end();
        QPixmap made = QPixmap::fromImage(std::move(image));
        made.setDevicePixelRatio(dpr);
        m_stackBytes += qint64(pixels.width()) * pixels.height() * 4;
        found = m_stacks.insert(key, Stack { made, pixels.topLeft() });
    }
    copyAt(painter, QPointF(corner + found->origin) / dpr, found->pixmap);
}

void CardImageCache::drawShadow(
    QPainter& painter, const QRectF& rect, const Shadow& shadow, double deviceScale)
{
    if (shadow.color.alpha() == 0)
        return;
    const int bucket = bucketOf(deviceScale);
    Patch* patch = &patchFor(shadow, bucket);
    const QMarginsF& m = patch->margins;
    const QRectF target = rect.marginsAdded(m);
    const QPixmap& pixmap = patch->pixmap;
    const double scale = bucketScale(bucket);
    // The corners reach past the margin by the corner radius and the blur; the rest of
    // the inner square is plain and stretches.
    const double half = std::min(shadow.radius + shadow.blur, patch->inner / 2);
    const double left = (m.left() + half) * scale;
    const double top = (m.top() + half) * scale;
    const double right = (m.right() + half) * scale;
    const double bottom = (m.bottom() + half) * scale;
    const double w = pixmap.width();
    const double h = pixmap.height();
    const double tl = m.left() + half, tt = m.top() + half, tr = m.right() + half, tb = m.bottom() + half;
    const double xs[4] = { target.left(), target.left() + tl, target.right() - tr, target.right() };
    const double ys[4] = { target.top(), target.top() + tt, target.bottom() - tb, target.bottom() };
    const double sx[4] = { 0, left, w - right, w };
    const double sy[4] = { 0, top, h - bottom, h };
    if (xs[1] > xs[2] || ys[1] > ys[2] || rect.width() * deviceScale < smallCard) {
        // A card smaller than the patch's corners, or a few dozen pixels wide, where a
        // stretched blur looks the same: the whole patch in one piece.
        painter.drawPixmap(target, pixmap, QRectF(0, 0, w, h));
        return;
    }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRectF to(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF from(QPointF(sx[column], sy[row]), QPointF(sx[column + 1], sy[row + 1]));
            if (to.isEmpty() || from.isEmpty())
                continue;
            painter.drawPixmap(to, pixmap, from);
        }
}

} // namespace qh
