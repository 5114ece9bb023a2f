#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <list>

class QPainter;

namespace qh {

// The painted cards of the table, kept as images so a frame draws each card with one
// copy. A card is painted at the device scale rounded to a step of √2 (its bucket);
// while the camera moves the nearest bucket at hand is drawn scaled, and once it
// settles the card is painted again at its own bucket. Images are dropped least
// recently used first beyond a budget (256 MB).
//
// Shadows are drawn as pre-blurred nine-patches, one per colour, blur, offset, corner
// radius and device scale, stretched to the card.
class CardImageCache {
public:
    static constexpr qint64 defaultBudget = qint64(256) * 1024 * 1024;

    explicit CardImageCache(qint64 budget = defaultBudget);

    // Makes the card's image for a bucket; it covers the target rectangle.
    using Render = std::function<QImage(int bucket)>;

    // The bucket of a scale, the smallest step of √2 at or above it, and its scale.
    static int bucketOf(double scale);
    static double bucketScale(int bucket);

    // Draws the card whose content is named by (id, key) into target (world points)
    // with the painter in world points at `scale` view points per world point (the
    // device pixel ratio belongs in the key). When `settled` is false and the exact
    // bucket is missing, a neighbour is drawn scaled instead if there is one; otherwise
    // the image is made now.
    void draw(QPainter& painter, const QUuid& id, quint64 key, const QRectF& target, double scale,
        bool settled, const Render& render);

    // Draws the card's image named by (id, key) if one is at hand at the bucket of
    // `scale` or a neighbour; makes none. Returns whether it drew.
    bool drawKept(QPainter& painter, const QUuid& id, quint64 key, const QRectF& target, double scale);

    // Whether the last draw() calls needed a repaint at the exact bucket that was put
    // off; the table then draws one more frame after the camera settles.
    bool hasStaleDraws() const { return m_stale; }
    void clearStale() { m_stale = false; }

    struct Shadow {
        QColor color;
        double blur = 0;
        QPointF offset;
        double radius = 0; // of the card's corners

        bool operator==(const Shadow&) const = default;
    };
    // Draws a card's shadow under rect (world points) from its nine-patch.
    void drawShadow(QPainter& painter, const QRectF& rect, const Shadow& shadow, double deviceScale);
    // Draws all of a card's shadows from one image per look and size in pixels. While
    // the camera moves (`settled` false) a large card without one draws them singly.
    void drawShadows(QPainter& painter, const QRectF& rect, const QList<Shadow>& shadows, double deviceScale,
        bool settled);

    qint64 bytes() const { return m_bytes; }
    qint64 budget() const { return m_budget; }
    qsizetype count() const { return m_images.size(); }
    void clear();

private:
    struct Key {
        QUuid id;
        quint64 content = 0;
        int bucket = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.id, key.content, key.bucket);
    }
    struct Entry {
        QImage image;
        std::list<Key>::iterator use;
    };

    const QImage* find(const Key& key);
    // The image at the bucket or the nearest of its neighbours at hand.
    const QImage* findNear(const QUuid& id, quint64 key, int bucket);
    // Draws the image unscaled when the painter's scale is the bucket's; false otherwise.
    static bool copyWhole(
        QPainter& painter, const QRectF& target, const QImage& image, double scale, int bucket, double dpr);
    // How far a scale may be from a bucket's and still count as it: a tenth of a pixel
    // across a card a thousand pixels wide.
    static constexpr double exactTolerance = 1e-4;
    const QImage& insert(const Key& key, QImage image);
    void trim();

    qint64 m_budget;
    qint64 m_bytes = 0;
    QHash<Key, Entry> m_images;
    std::list<Key> m_uses; // most recent first
    bool m_stale = false;

    struct Patch {
        Shadow shadow;
        int bucket = 0;
        QPixmap pixmap;
        QMarginsF margins; // of the pixmap beyond the card, in world points
        double inner = 0; // the side of the square of card the pixmap holds, in world points
    };
    Patch& patchFor(const Shadow& shadow, int bucket);
    QList<Patch> m_patches;

    // Below this width in pixels a card's shadow is its whole patch stretched.
    static constexpr double smallCard = 120;
    struct Stack {
        QPixmap pixmap;
        QPoint origin; // of the pixmap from the card's top-left pixel
    };
    QHash<size_t, Stack> m_stacks; // cards' shadows by look and size in pixels
    qint64 m_stackBytes = 0;
    static constexpr qint64 stackBudget = qint64(64) * 1024 * 1024;
};

} // namespace qh
