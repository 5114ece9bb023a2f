#include "Canvas/CellGrid.h"

#include <algorithm>
#include <cmath>

namespace qh {

CellGrid::CellGrid(double side)
    : m_side(side)
{
}

CellGrid::Span CellGrid::spanOf(const QRectF& rect) const
{
    Span span;
    const QRectF r = rect.normalized();
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right())
        || !std::isfinite(r.bottom())) {
        span.aside = true;
        return span;
    }
    const double left = std::floor(r.left() / m_side);
    const double top = std::floor(r.top() / m_side);
    const double right = std::floor(r.right() / m_side);
    const double bottom = std::floor(r.bottom() / m_side);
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

void CellGrid::place(int slot)
{
    const Span& span = m_items[size_t(slot)].span;
    if (span.aside) {
        m_aside.push_back(slot);
        return;
    }
    for (int y = span.top; y <= span.bottom; ++y)
        for (int x = span.left; x <= span.right; ++x)
            m_cells[cellKey(x, y)].push_back(slot);
}

void CellGrid::unplace(int slot)
{
    const Span& span = m_items[size_t(slot)].span;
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
    for (int y = span.top; y <= span.bottom; ++y)
        for (int x = span.left; x <= span.right; ++x) {
            const auto cell = m_cells.find(cellKey(x, y));
            if (cell == m_cells.end())
                continue;
            drop(cell.value());
            if (cell.value().empty())
                m_cells.erase(cell);
        }
}

void CellGrid::insert(const QUuid& id, const QRectF& rect)
{
    const Span span = spanOf(rect);
    const auto found = m_index.constFind(id);
    if (found != m_index.constEnd()) {
        Item& item = m_items[size_t(*found)];
        const Span& old = item.span;
        if (old.left == span.left && old.top == span.top && old.right == span.right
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
    m_items[size_t(slot)] = Item {};
    m_free.push_back(slot);
    m_index.erase(found);
}

void CellGrid::clear()
{
    m_index.clear();
    m_items.clear();
    m_free.clear();
    m_cells.clear();
    m_aside.clear();
    m_seen.clear();
}

QRectF CellGrid::rect(const QUuid& id) const
{
    const auto found = m_index.constFind(id);
    return found == m_index.constEnd() ? QRectF() : m_items[size_t(*found)].rect;
}

QList<QUuid> CellGrid::query(const QRectF& area) const
{
    QList<QUuid> result;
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
    const Span span = spanOf(area);
    if (span.aside) {
        // An area too large for the cells: every item is a candidate.
        for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it)
            take(it.value());
        return result;
    }
    for (int y = span.top; y <= span.bottom; ++y)
        for (int x = span.left; x <= span.right; ++x) {
            const auto cell = m_cells.constFind(cellKey(x, y));
            if (cell == m_cells.constEnd())
                continue;
            for (int slot : cell.value())
                take(slot);
        }
    return result;
}

} // namespace qh
