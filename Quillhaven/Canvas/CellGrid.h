#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <vector>

namespace qh {

// A spatial index of world rectangles by id in square cells, so the table finds what
// meets the view without walking the deck. An item lies in every cell its rectangle
// touches; an item too large for that (or not finite) is kept aside and tested on every
// query. Replacing or removing an item touches only its own cells.
class CellGrid {
public:
    explicit CellGrid(double side = 600);

    // Adds the item, or moves it when the id is there already.
    void insert(const QUuid& id, const QRectF& rect);
    void remove(const QUuid& id);
    void clear();

    bool contains(const QUuid& id) const { return m_index.contains(id); }
    qsizetype size() const { return m_index.size(); }
    // The item's rectangle; a null rectangle for an id not there.
    QRectF rect(const QUuid& id) const;

    // The ids whose rectangles intersect the area (QRectF::intersects), each once, in no
    // particular order.
    QList<QUuid> query(const QRectF& area) const;

    // An item spanning more cells than this is kept aside.
    static constexpr int mostCells = 1024;

private:
    struct Span {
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

    Span spanOf(const QRectF& rect) const;
    static quint64 cellKey(int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); }
    void place(int slot);
    void unplace(int slot);

    double m_side;
    QHash<QUuid, int> m_index;
    std::vector<Item> m_items;
    std::vector<int> m_free;
    QHash<quint64, std::vector<int>> m_cells;
    std::vector<int> m_aside;
    // Marks of the last query, so an item met in several cells is reported once.
    mutable std::vector<quint32> m_seen;
    mutable quint32 m_round = 0;
};

} // namespace qh
