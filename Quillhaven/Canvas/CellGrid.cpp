/*
 * Keeps a spatial index of world rectangles by id, laid out in square cells on levels that grow
 * fourfold in width. insert() and remove() go through spanOf() to pick an item's level and cells,
 * then place() and unplace() add or drop its slot in those cells. query() collects candidates from
 * the aside list and from every level that holds items, and reports each matching id once. An id
 * maps to a slot in m_items; freed slots are reused, and m_seen keeps one mark per slot, so both
 * vectors grow together.
 */
#include "Canvas/CellGrid.h"

#include <algorithm>
#include <cmath>

namespace qh {

CellGrid::CellGrid(double side)
    : m_side(side)
{
}

namespace {

bool cellGridFinite(const QRectF& r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right())
        && std::isfinite(r.bottom());
}

} // namespace

CellGrid::Span CellGrid::areaSpan(const QRectF& area, int level) const
{
    Span span;
    span.level = level;
    const QRectF r = area.normalized();
    // A rectangle with an infinite or NaN edge cannot be mapped to cells, so it goes aside and
    // every query tests it.
    if (!cellGridFinite(r)) {
        span.aside = true;
        return span;
    }
    // The cell side of a level is m_side times 4^level: with the default 600, level 1 is 2400 and
    // level 2 is 9600.
    const double side = m_side * std::pow(4.0, level);
    const double left = std::floor(r.left() / side);
    const double top = std::floor(r.top() / side);
    const double right = std::floor(r.right() / side);
    const double bottom = std::floor(r.bottom() / side);
    // The cell count is computed in doubles so it cannot overflow, and the 1e9 bound keeps the
    // casts to int below in range.
    if ((right - left + 1) * (bottom - top + 1) > mostCells || std::abs(left) > 1e9 || std::abs(top) > 1e9
        || std::abs(right) > 1e9 || std::abs(bottom) > 1e9) {
        span.aside = true;
        return span;
    }
    span.left = int(left);
    span.top = int(top);
    span.right = int(right);
    span.bottom = int(bottom);
    return span;
}

CellGrid::Span CellGrid::spanOf(const QRectF& rect) const
{
    const QRectF r = rect.normalized();
    if (!cellGridFinite(r)) {
        Span span;
        span.aside = true;
        return span;
    }
    // Climbs to the first level whose side is at least the longer edge. For example, a 1000 × 200
    // rectangle passes 600 and stops at level 1 (2400), so it touches at most two cells on each
    // axis.
    const double size = std::max(r.width(), r.height());
    int level = 0;
    double side = m_side;
    while (size > side && level < levels - 1) {
        ++level;
        side *= 4;
    }
    // Even the top level, about 2.5e9 wide with the default side, is too narrow, so the item goes
    // aside.
    if (size > side) {
        Span span;
        span.aside = true;
        return span;
    }
    return areaSpan(r, level);
}

void CellGrid::place(int slot)
{
    const Span& span = m_items[size_t(slot)].span;
    if (span.aside) {
        m_aside.push_back(slot);
        return;
    }
    auto& cells = m_cells[size_t(span.level)];
    // The per-level count lets query() skip levels that hold no items.
    ++m_placed[size_t(span.level)];
    for (int y = span.top; y <= span.bottom; ++y)
        for (int x = span.left; x <= span.right; ++x)
            cells[cellKey(x, y)].push_back(slot);
}

void CellGrid::unplace(int slot)
{
    const Span& span = m_items[size_t(slot)].span;
    // Removes by swapping with the last entry, so the lists' order is not kept; query() makes no
    // promise of order.
    auto drop = [slot](std::vector<int>& list) {
        const auto it = std::find(list.begin(), list.end(), slot);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    };
    if (span.aside) {
        drop(m_aside);
        return;
    }
    auto& cells = m_cells[size_t(span.level)];
    --m_placed[size_t(span.level)];
    for (int y = span.top; y <= span.bottom; ++y)
        for (int x = span.left; x <= span.right; ++x) {
            const auto cell = cells.find(cellKey(x, y));
            if (cell == cells.end())
                continue;
            drop(cell.value());
            if (cell.value().empty())
                cells.erase(cell);
        }
}

void CellGrid::insert(const QUuid& id, const QRectF& rect)
{
    const Span span = spanOf(rect);
    const auto found = m_index.constFind(id);
    if (found != m_index.constEnd()) {
        Item& item = m_items[size_t(*found)];
        const Span& old = item.span;
        // The same cells mean only the stored rectangle changes, and no list is touched.
        if (old.level == span.level && old.left == span.left && old.top == span.top && old.right == span.right
            && old.bottom == span.bottom && old.aside == span.aside) {
            item.rect = rect;
            return;
        }
        unplace(*found);
        item.rect = rect;
        item.span = span;
        place(*found);
        return;
    }
    int slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
        m_items[size_t(slot)] = Item { id, rect, span };
    } else {
        slot = int(m_items.size());
        m_items.push_back(Item { id, rect, span });
        // m_seen grows with m_items so every slot has a mark for query().
        m_seen.push_back(0);
    }
    m_index.insert(id, slot);
    place(slot);
}

void CellGrid::remove(const QUuid& id)
{
    const auto found = m_index.constFind(id);
    if (found == m_index.constEnd())
        return;
    const int slot = *found;
    unplace(slot);
    // The default Item has an empty span (right and bottom at -1) and a null id, so a stale slot
    // touches no cells until it is reused.
    m_items[size_t(slot)] = Item {};
    m_free.push_back(slot);
    m_index.erase(found);
}

void CellGrid::clear()
{
    m_index.clear();
    m_items.clear();
    m_free.clear();
    for (auto& cells : m_cells)
        cells.clear();
    m_placed.fill(0);
    m_aside.clear();
    m_seen.clear();
}

void CellGrid::reserve(qsizetype count)
{
    m_index.reserve(count);
    m_items.reserve(size_t(count));
    m_seen.reserve(size_t(count));
}

QRectF CellGrid::rect(const QUuid& id) const
{
    const auto found = m_index.constFind(id);
    return found == m_index.constEnd() ? QRectF() : m_items[size_t(*found)].rect;
}

QList<QUuid> CellGrid::query(const QRectF& area) const
{
    QList<QUuid> result;
    // When the round counter wraps to zero, every mark is cleared and counting starts again at 1,
    // so an old mark never matches the current round.
    if (++m_round == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_round = 1;
    }
    auto take = [&](int slot) {
        if (m_seen[size_t(slot)] == m_round)
            return;
        m_seen[size_t(slot)] = m_round;
        const Item& item = m_items[size_t(slot)];
        if (item.rect.intersects(area))
            result.append(item.id);
    };
    for (int slot : m_aside)
        take(slot);
    // All spans are computed before any cell is read, so one level that is too broad switches the
    // whole query to a full walk, and no cells have been visited by then.
    std::array<Span, levels> spans;
    for (int level = 0; level < levels; ++level) {
        if (m_placed[size_t(level)] == 0)
            continue;
        spans[size_t(level)] = areaSpan(area, level);
        if (spans[size_t(level)].aside) {
            // An area too large for the cells: every item is a candidate.
            for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it)
                take(it.value());
            return result;
        }
    }
    for (int level = 0; level < levels; ++level) {
        if (m_placed[size_t(level)] == 0)
            continue;
        const Span& span = spans[size_t(level)];
        const auto& cells = m_cells[size_t(level)];
        for (int y = span.top; y <= span.bottom; ++y)
            for (int x = span.left; x <= span.right; ++x) {
                const auto cell = cells.constFind(cellKey(x, y));
                if (cell == cells.constEnd())
                    continue;
                for (int slot : cell.value())
                    take(slot);
            }
    }
    return result;
}

} // namespace qh
