#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <optional>

namespace qh {
struct Project;
}

namespace qh::CardLayout {

// The occupied area of a deck at one moment: card frames and reserved rectangles in a
// grid of 360-point cells, so that each question visits only the obstacles near it.
// Built, asked and dropped within one placement.
class Obstacles {
public:
    static constexpr double cellSize = 360;
    // A rectangle spanning more cells than this along an axis is left out of the grid.
    static constexpr int maxCellSpan = 400;

    struct Entry {
        std::optional<QUuid> id;
        QRectF rect;
        bool operator==(const Entry&) const = default;
    };

    Obstacles() = default;
    // Every card of the deck but the excluded ones (hidden, set-aside and root cards
    // included), then the reserved rectangles.
    Obstacles(const Project& project, const QList<QRectF>& reserved, const QSet<QUuid>& excluding);

    // A card's entry carries its id; a reserved rectangle's entry has none.
    void add(std::optional<QUuid> id, const QRectF& rect);

    // Whether rect, grown by clearance on every side, overlaps no obstacle.
    bool isFree(const QRectF& rect, double clearance) const;
    // The answer of Obstacles(project, reserved, excluding).isFree(rect, clearance) for a
    // single question: one pass over the cards instead of building the grid.
    static bool isFreeIn(const Project& project, const QList<QRectF>& reserved, const QRectF& rect,
        double clearance, const QSet<QUuid>& excluding = {});

    // How many obstacles the connector from `from` to `to` would cross, not counting
    // obstacles whose rectangle is `from` or `to` itself.
    int crossings(const QRectF& from, const QRectF& to) const;

    // Whether the connector from `from` to `to`, leaving `from` at fromY when it leaves a
    // left or right side, crosses no obstacle other than `from`, `to` and the cards in
    // ignoring.
    bool connectorClear(
        const QRectF& from, const QRectF& to, const QSet<QUuid>& ignoring, std::optional<double> fromY) const;

    const QList<Entry>& rects() const { return m_rects; }

    // The keys of the cells rect touches: the column in the upper 32 bits, the row in the
    // lower. Empty for a rectangle too large, too far out or not finite.
    static QList<qint64> cells(const QRectF& rect);

private:
    QList<int> near(const QRectF& rect) const;
    int countCrossed(const QRectF& from, const QRectF& to, std::optional<double> fromY,
        const QSet<QUuid>* ignoring, bool stopAtFirst) const;

    QList<Entry> m_rects;
    QHash<qint64, QList<int>> m_grid;
};

// Whether the segment from a to b meets r: an end inside r, or a strict crossing of one of
// its edges. A rectangle of negative width or height meets nothing.
bool segmentIntersects(QPointF a, QPointF b, const QRectF& r);

} // namespace qh::CardLayout
