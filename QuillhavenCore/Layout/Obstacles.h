#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace qh {
struct Project;
}

namespace qh::CardLayout {

class DeckFrames;

// The occupied area of a deck at one moment: card frames and reserved rectangles in a
// grid of 360-point cells, so that each question visits only the obstacles near it.
// Built, asked and dropped within one placement. The deck's cards come from the grid the
// thread keeps for the deck (DeckFrames); what is added lies in a grid of its own.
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

    Obstacles();
    ~Obstacles();
    Obstacles(const Obstacles&);
    Obstacles& operator=(const Obstacles&);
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

    // The rectangles added (the reserved ones among them), not the deck's cards.
    const QList<Entry>& rects() const { return m_rects; }

    // The keys of the cells rect touches: the column in the upper 32 bits, the row in the
    // lower. Empty for a rectangle too large, too far out or not finite.
    static QList<qint64> cells(const QRectF& rect);

    // Calls f with the key of every cell rect touches, column by column; with none for a
    // rectangle too large, too far out or not finite. Every question and every entry goes
    // through here, so it walks the cells without building a list of them.
    template<class F>
    static void forEachCell(const QRectF& rect, const F& f)
    {
        const auto c0 = cellOf(rect.left());
        const auto c1 = cellOf(rect.right());
        const auto r0 = cellOf(rect.top());
        const auto r1 = cellOf(rect.bottom());
        if (!c0 || !c1 || !r0 || !r1 || *c1 - *c0 >= maxCellSpan || *r1 - *r0 >= maxCellSpan)
            return;
        for (qint64 column = *c0; column <= *c1; ++column)
            for (qint64 row = *r0; row <= *r1; ++row)
                f(cellKey(column, row));
    }

private:
    // The cell of a coordinate, rounded toward minus infinity; none when the coordinate is
    // not finite or its cell would not fit the 32 bits of a key half.
    static std::optional<qint64> cellOf(double v)
    {
        const double cell = std::floor(v / cellSize);
        if (!(cell >= std::numeric_limits<qint32>::min() && cell <= std::numeric_limits<qint32>::max()))
            return std::nullopt;
        return qint64(cell);
    }
    static qint64 cellKey(qint64 column, qint64 row)
    {
        return qint64((quint64(quint32(column)) << 32) | quint64(quint32(row)));
    }

    QList<int> near(const QRectF& rect) const;
    // The deck's cards in the cells rect touches, each once, the excluded ones left out.
    QList<Entry> deckCardsNear(const QRectF& rect) const;
    int countCrossed(const QRectF& from, const QRectF& to, std::optional<double> fromY,
        const QSet<QUuid>* ignoring, bool stopAtFirst) const;

    std::shared_ptr<const DeckFrames> m_deck; // none for a grid of added rectangles alone
    QSet<QUuid> m_excluding; // the deck's cards left out
    QList<Entry> m_rects;
    QHash<qint64, QList<int>> m_grid;
};

// Whether the segment from a to b meets r: an end inside r, or a strict crossing of one of
// its edges. A rectangle of negative width or height meets nothing.
bool segmentIntersects(QPointF a, QPointF b, const QRectF& r);

} // namespace qh::CardLayout
