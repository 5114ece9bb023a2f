#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <array>
#include <vector>

namespace qh {

// A spatial index of world rectangles by id in square cells, so the table finds what
// meets the view without walking the deck. The cells come in levels, each four times as
// wide as the one below; an item lies in the cells its rectangle touches on the finest
// level whose cells are at least as wide as it is, so it lies in four cells at most
// however long it is (a tree edge across the table costs what a card costs). An item
// too large for every level (or not finite) is kept aside and tested on every query.
// Replacing or removing an item touches only its own cells.
class CellGrid {
public:
    explicit CellGrid(double side = 600);

    // Adds the item, or moves it when the id is there already.
    void insert(const QUuid& id, const QRectF& rect);
    void remove(const QUuid& id);
    void clear();
    // Makes room for this many items, for a deck placed at once.
    void reserve(qsizetype count);

    bool contains(const QUuid& id) const { return m_index.contains(id); }
    qsizetype size() const { return m_index.size(); }
    // The item's rectangle; a null rectangle for an id not there.
    QRectF rect(const QUuid& id) const;

    // The ids whose rectangles intersect the area (QRectF::intersects), each once, in no
    // particular order.
    QList<QUuid> query(const QRectF& area) const;

    // An area spanning more cells than this on a level in use is answered by testing
    // every item.
    static constexpr int mostCells = 1024;
    static constexpr int levels = 12;

private:
    struct Span {
        int level = 0;
        int left = 0;
        int top = 0;
        int right = -1;
        int bottom = -1;
        bool aside = false;
    };
    struct Item {
        QUuid id;
        QRectF rect;
        Span span;
    };

    // The cells of an item: on the finest level wide enough for it.
    Span spanOf(const QRectF& rect) const;
    // The cells an area touches on one level; aside when it touches too many.
    Span areaSpan(const QRectF& area, int level) const;
    static quint64 cellKey(int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); }
    void place(int slot);
    void unplace(int slot);

    double m_side;
    QHash<QUuid, int> m_index;
    std::vector<Item> m_items;
    std::vector<int> m_free;
    std::array<QHash<quint64, std::vector<int>>, levels> m_cells;
    std::array<qsizetype, levels> m_placed {}; // items per level
    std::vector<int> m_aside;
    // Marks of the last query, so an item met in several cells is reported once.
    mutable std::vector<quint32> m_seen;
    mutable quint32 m_round = 0;
};

} // namespace qh
