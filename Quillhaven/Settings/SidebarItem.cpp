/*
 * Paints one row of the settings sidebar: the tab's symbol, then its label, over a raised tile
 * when the row is on or a rounded hover wash when the pointer is over it. The width comes from
 * measuring the label in the same font it is painted in, so the bold selected label and the
 * semibold others each get room. setOn repaints only when the state actually changes.
 */
#include "Settings/SidebarItem.h"

#include "Controls/RaisedTile.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/ToolSymbol.h"
#include "Settings/SettingsTabText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace qh {

SidebarItem::SidebarItem(SettingsTab tab, bool on, const DeckTheme& theme, QWidget* parent)
    : HoverButton(parent)
    , m_tab(tab)
    , m_on(on)
    , m_theme(theme)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(SettingsTabText::label(tab));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // TabFocus lets the keyboard reach the row, but a click does not take focus.
    setFocusPolicy(Qt::TabFocus);
}

void SidebarItem::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

QFont SidebarItem::labelFont() const
{
    return Brand::text(13.5, m_on ? FontWeight::Bold : FontWeight::Semibold, false);
}

QSize SidebarItem::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Example: 10 + 18 + 10 + label advance + 10 gives 48 plus the advance. The height is 8 +
    // max(line height, 16) + 8, so it is never under 32.
    return QSize(int(std::ceil(padX + symbolWidth + apart
                     + metrics.horizontalAdvance(SettingsTabText::label(m_tab)) + padX)),
        int(std::ceil(padY + std::max<qreal>(metrics.height(), 16) + padY)));
}

void SidebarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_on) {
        // The tile is inset 1 on three sides and 2 at the bottom, leaving room for its raised
        // edge.
        RaisedTile(m_theme, 9).paint(painter, box.adjusted(1, 1, -1, -2));
    } else if (hovered()) {
        QPainterPath wash;
        wash.addRoundedRect(box, 9, 9);
        painter.fillPath(wash, m_theme.hover);
    }
    const QColor symbolColor
        = m_on ? (m_theme.isDark ? Brand::copperHi : Brand::copperDeep) : m_theme.chromeMuted;
    const QRectF symbol(padX, box.center().y() - 8, symbolWidth, 16);
    ToolSymbol::paint(painter, SettingsTabText::symbol(m_tab), symbol, 13, symbolColor, 1.25);
    QColor ink = m_on ? m_theme.ink : m_theme.chromeInk;
    if (!m_on)
        ink.setAlphaF(ink.alphaF() * 0.85);
    painter.setPen(ink);
    painter.setFont(labelFont());
    // The label starts after the padding, the symbol and the gap. Its rect runs past the right
    // edge, but the painter clips it to the widget.
    painter.drawText(QRectF(padX + symbolWidth + apart, box.top(), box.width(), box.height()),
        Qt::AlignVCenter | Qt::AlignLeft, SettingsTabText::label(m_tab));
}

} // namespace qh
