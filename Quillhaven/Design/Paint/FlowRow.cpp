/*
 * A QLayout that flows its items into rows. The static `measure` and `arrange` walk the same
 * fitting rule, one returning the total size and the other each item's rectangle. The layout
 * overrides collect the size hints of visible items and pass them to these two helpers.
 * `setGeometry` then assigns the placed rectangles back to the visible items in order.
 */
#include "Design/Paint/FlowRow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qh {

FlowRow::FlowRow(qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    // Items start right at the layout's edges; only the spacing and the row gap separate them.
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow()
{
    // The layout owns its items and deletes each one as it takes them out.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QSizeF FlowRow::measure(const QList<QSizeF>& sizes, qreal spacing, std::optional<qreal> width)
{
    const qreal available = width.value_or(unspecifiedWidth);
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // x > 0 keeps the first item on every row from wrapping. With width 100, 40-wide items and
        // spacing 10, the second item fits at 50 (ending at 90), and the third starts a new row.
        if (x > 0 && x + size.width() > available) {
            y += rowHeight + rowGap;
            x = 0;
            rowHeight = 0;
        }
        // Spacing is added after every item, so it counts toward whether the next item fits.
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The width is the available width, not the widest row's.
    return { available, y + rowHeight };
}

QList<QRectF> FlowRow::arrange(const QList<QSizeF>& sizes, qreal spacing, const QRectF& bounds)
{
    QList<QRectF> placed;
    placed.reserve(sizes.size());
    qreal x = bounds.left();
    qreal y = bounds.top();
    qreal rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // Uses the same rule as measure, so heightForWidth agrees with the geometry actually
        // applied.
        if (x > bounds.left() && x + size.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + rowGap;
            rowHeight = 0;
        }
        placed.append(QRectF(QPointF(x, y), size));
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return placed;
}

qreal FlowRow::itemSpacing() const
{
    return m_spacing;
}

void FlowRow::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int FlowRow::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowRow::itemAt(int index) const
{
    // Out-of-range indices return null, which QLayout's iteration relies on to stop.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowRow::expandingDirections() const
{
    // No direction expands; the items keep their hinted sizes.
    return {};
}

bool FlowRow::hasHeightForWidth() const
{
    return true;
}

int FlowRow::heightForWidth(int width) const
{
    return int(std::ceil(measure(itemSizes(), m_spacing, qreal(width)).height()));
}

QSize FlowRow::sizeHint() const
{
    const QSizeF size = measure(itemSizes(), m_spacing, std::nullopt);
    // With no width given, the hint is the 500-wide layout.
    return { int(size.width()), int(std::ceil(size.height())) };
}

QSize FlowRow::minimumSize() const
{
    // As narrow as the widest item; the height follows the width given.
    QSize least;
    for (const QSizeF& size : itemSizes())
        least = least.expandedTo(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    return least;
}

void FlowRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QRectF> placed = arrange(itemSizes(), m_spacing, QRectF(rect));
    qsizetype next = 0;
    for (QLayoutItem* item : m_items) {
        // placed holds only the visible items, so next advances only on them; this filter must
        // match itemSizes.
        if (!item->isEmpty())
            item->setGeometry(placed[next++].toRect());
    }
}

QList<QSizeF> FlowRow::itemSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_items.size());
    // A hidden item takes no place and no gap.
    for (const QLayoutItem* item : m_items) {
        // Items that are empty (hidden) are left out of the sizes.
        if (!item->isEmpty())
            sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

} // namespace qh
