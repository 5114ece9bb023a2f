/*
 * Draws and measures one wrapping dropdown row. One routine, layOutText, serves both measuring and
 * painting: with no painter it only returns the text's height, and with one it also draws. Because
 * of this, heightForWidth and paintEvent lay out the same lines at the same column width. The
 * column narrows by the check mark's room while the row is chosen, so choosing a row can change
 * its height.
 */
#include "Controls/SoftMenuRow.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftSymbol.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace qh {

namespace {

constexpr qreal titleSize = 13;
constexpr qreal noteSize = 11.5;
constexpr qreal checkSize = 10.5;
constexpr qreal lineGap = 2; // between the title and the note
// Besides the gaps, leastSpace keeps a few points of flexible room free at the right even when the
// row is not chosen.
constexpr qreal menuRowApart = 10; // between the column, the flexible space and the check mark
constexpr qreal leastSpace = 6;

QFont titleFont()
{
    return Brand::text(titleSize, FontWeight::Bold, false);
}

QFont noteFont()
{
    return Brand::text(noteSize, FontWeight::Medium, false);
}

// Lays out one text in lines of `width` from `top`, drawing it when a painter is given;
// returns the height taken.
qreal paragraph(const QString& text, const QFont& font, qreal width, qreal top, QPainter* painter)
{
    // Lines are placed from y 0 inside the layout; the whole block is then drawn shifted to the
    // left inset and to `top`.
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the column breaks mid-word instead of overflowing, so the height stays
    // true for any width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition({ 0, y });
        y += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, { qreal(SoftMenuRow::across), top });
    return y;
}

} // namespace

SoftMenuRow::SoftMenuRow(const QString& title, const std::optional<QString>& note, bool on,
    const DeckTheme& theme, QWidget* parent)
    : HoverButton(parent)
    , m_note(note)
    , m_on(on)
    , m_theme(theme)
{
    // The title lives in the button's own text(); layOutText reads it from there.
    setText(title);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With height-for-width on, layouts ask heightForWidth, so a long title or note gets as many
    // lines as it needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Clicking a row leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void SoftMenuRow::setOn(bool on)
{
    m_on = on;
    update();
}

void SoftMenuRow::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QColor SoftMenuRow::copper() const
{
    return m_theme.surroundIsDark() ? Brand::copperHi : Brand::copperDeep;
}

QColor SoftMenuRow::background() const
{
    return hovered() || m_on ? m_theme.hover : QColor(Qt::transparent);
}

qreal SoftMenuRow::columnWidth(int width) const
{
    // Example: at width 240 with the row not chosen, trailing is 10 + 6 = 16 and the column is 240
    // − 2·10 − 16 = 204. Choosing the row takes a further 10 plus the check mark's width. The
    // result never drops below 1.
    qreal trailing = menuRowApart + leastSpace;
    if (m_on)
        trailing += menuRowApart + SoftSymbol::size(SoftSymbol::Checkmark, checkSize).width();
    return std::max<qreal>(1, width - 2 * across - trailing);
}

qreal SoftMenuRow::layOutText(qreal width, QPainter* painter) const
{
    if (painter) {
        painter->setPen(m_on ? copper() : m_theme.ink);
        painter->setFont(titleFont());
    }
    // The title's first line starts at the top inset `down`; its colour and font are set on the
    // painter first.
    qreal height = paragraph(text(), titleFont(), width, down, painter);
    if (m_note) {
        if (painter)
            painter->setPen(m_theme.muted);
        // The note starts lineGap below the title's last line, and both the gap and the note's
        // lines are added to the height.
        height += lineGap + paragraph(*m_note, noteFont(), width, down + height + lineGap, painter);
    }
    return height;
}

int SoftMenuRow::heightForWidth(int width) const
{
    // The text's fractional height is rounded up before the insets are added. For example, 35.2
    // becomes 36, plus 16, for 52.
    return int(std::ceil(layOutText(columnWidth(width), nullptr))) + 2 * down;
}

QSize SoftMenuRow::sizeHint() const
{
    // A fixed preferred width of 240; the height is whatever the text needs at that width.
    const int width = 240;
    return { width, heightForWidth(width) };
}

QRectF SoftMenuRow::checkRect() const
{
    if (!m_on)
        return {};
    const QSizeF size = SoftSymbol::size(SoftSymbol::Checkmark, checkSize);
    // The check mark's right edge sits at the right inset, and its top is 2 points below the top
    // inset.
    return { width() - across - size.width(), down + 2.0, size.width(), size.height() };
}

void SoftMenuRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fully transparent wash skips the fill, so an idle row draws only its text.
    if (const QColor wash = background(); wash.alpha() > 0)
        painter.fillPath(SmoothRect::path(rect(), 8), wash);
    layOutText(columnWidth(width()), &painter);
    if (m_on)
        SoftSymbol::paint(painter, SoftSymbol::Checkmark, checkRect(), checkSize, copper());
}

} // namespace qh
