/*
 * Keeps a header button's symbol, lit state, theme and scale, and paints it. The setters that
 * compare skip equal values, every change repaints, and a scale change also resizes the button to
 * its new size hint.
 */
#include "Pages/PaneButton.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Pages/PaneSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

PaneButton::PaneButton(const QString& symbol, const QString& help, const DeckTheme& theme, QWidget* parent)
    : HoverButton(parent)
    , m_symbol(symbol)
    , m_theme(theme)
{
    // A click on the button never takes keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setHelp(help);
    resize(sizeHint());
}

void PaneButton::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void PaneButton::setHelp(const QString& help)
{
    setToolTip(help);
    // The accessible name mirrors the tooltip, which help() reads back.
    setAccessibleName(help);
}

void PaneButton::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void PaneButton::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

void PaneButton::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    resize(sizeHint());
    update();
}

QSize PaneButton::sizeHint() const
{
    // Sizes round up: at scale 1.25 the 18 by 16 button becomes 23 by 20.
    return QSize(int(std::ceil(width * m_scale)), int(std::ceil(height * m_scale)));
}

void PaneButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 4 * m_scale, 4 * m_scale);
    QColor fill = m_on ? Brand::copper : MarkPath::faded(m_theme.ink, hovered() ? 0.08 : 0);
    QColor glyph = m_on ? Brand::cream : MarkPath::faded(m_theme.ink, hovered() ? 0.9 : 0.5);
    // The rounded square is filled only when the chosen colour has some alpha.
    if (fill.alpha() > 0)
        painter.fillPath(shape, fill);
    PaneSymbol::paint(painter, m_symbol, box, 9 * m_scale, glyph, 1.6);
}

} // namespace qh
