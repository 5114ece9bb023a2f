/*
 * Paints a foldable key panel and turns its header into a toggle button. The folded state is not
 * kept here: isMinimized reads it through the given function, a click writes the flipped value
 * through the other, and follow then refreshes the name, tooltip, size and picture. sizeHint and
 * paintLegend walk the same layout, so both must change together: padding, a header line, then one
 * row per caption with a symbol frame and its text. Painting goes through a cached picture that
 * setTheme and follow clear, and hitButton limits clicks to headerRect.
 */
#include "Chrome/CanvasLegend.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/SuitMark.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"
#include "Design/Paint/ToolSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

// Layout metrics shared by sizeHint, headerRect and paintLegend, so changing one moves both the
// measured size and the painted rows. legendPad is the margin on every side; legendSpacing is the
// gap under the header and between rows.
constexpr qreal legendPad = 12;
constexpr qreal legendSpacing = 9;
// Each row's symbol is centred in a frame of this size, and no row is shorter than this frame.
constexpr QSizeF legendSymbolFrame { 21, 17 };
constexpr qreal legendHeaderSymbol = 18;

QFont legendHeaderFont()
{
    return Brand::text(11.5, FontWeight::Semibold, false);
}

QFont legendCaptionFont()
{
    return Brand::text(10.5, FontWeight::Medium, false);
}

// Scales the colour's existing alpha instead of replacing it, so a half-transparent colour faded
// by 0.3 ends at 0.15.
QColor legendFaded(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

CanvasLegend::CanvasLegend(const DeckTheme& theme, std::function<bool()> minimized,
    std::function<void(bool)> setMinimized, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_minimized(std::move(minimized))
    , m_setMinimized(std::move(setMinimized))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // The flipped value goes out through the setter, and follow then re-reads it so the name,
    // tooltip, size and picture match the new state.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_setMinimized(!m_minimized());
        follow();
    });
    // Sets the first name, tooltip and size from the stored state.
    follow();
}

const QStringList& CanvasLegend::captions()
{
    // Built once on first use. paintSymbol picks a symbol by row index, so reordering these words
    // mismatches captions and symbols.
    static const QStringList words { QStringLiteral("Color = project branch"),
        QStringLiteral("Glow = focused card"), QStringLiteral("Faded = outside focus or search"),
        QStringLiteral("Copper = setting on"), QStringLiteral("Symbols show card types") };
    return words;
}

QList<QColor> CanvasLegend::capsuleColours(const DeckTheme& theme)
{
    return { theme.branch(0), theme.branch(1), theme.branch(2) };
}

QColor CanvasLegend::panelFill(const DeckTheme& theme)
{
    // The key is tinted like the table on dark surroundings and like the brand paper on light
    // ones.
    return theme.surroundIsDark() ? theme.canvas : Brand::paper;
}

void CanvasLegend::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    // The cached picture still holds the old colours; clearing it makes the next paint go through
    // paintLegend again.
    m_picture.clear();
    update();
}

void CanvasLegend::follow()
{
    const QString words
        = isMinimized() ? QStringLiteral("Expand canvas key") : QStringLiteral("Minimize canvas key");
    setAccessibleName(words);
    setToolTip(words);
    // updateGeometry tells any layout the hint changed, and adjustSize resizes the widget itself
    // to the new hint, which folds or unfolds the panel.
    updateGeometry();
    adjustSize();
    m_picture.clear();
    update();
}

QSize CanvasLegend::sizeHint() const
{
    // The header needs its text, a 12 gap and the 18 symbol across, and is as tall as the taller
    // of text and symbol. Each unfolded row adds the spacing plus the taller of caption and frame,
    // and widens the panel if frame, 9 gap and text need more room. With five captions the height
    // is header + 5 × (9 + row), then 2 × 12 of padding, rounded up.
    const QFontMetricsF header(legendHeaderFont());
    qreal width = header.horizontalAdvance(QStringLiteral("Canvas key")) + 12 + legendHeaderSymbol;
    qreal height = std::max(header.height(), legendHeaderSymbol);
    if (!isMinimized()) {
        const QFontMetricsF caption(legendCaptionFont());
        for (const QString& words : captions()) {
            width = std::max(width, legendSymbolFrame.width() + 9 + caption.horizontalAdvance(words));
            height += legendSpacing + std::max(caption.height(), legendSymbolFrame.height());
        }
    }
    return { int(std::ceil(width + 2 * legendPad)), int(std::ceil(height + 2 * legendPad)) };
}

QRectF CanvasLegend::headerRect() const
{
    const qreal h = std::max(QFontMetricsF(legendHeaderFont()).height(), legendHeaderSymbol);
    // The clickable strip spans the full width and reaches halfway into the gap under the header,
    // so a click between the header and the first row still toggles.
    return QRectF(0, 0, width(), legendPad + h + legendSpacing / 2);
}

bool CanvasLegend::hitButton(const QPoint& pos) const
{
    return headerRect().contains(pos);
}

void CanvasLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cache receives size, pixel ratio and paintLegend as the callback that draws the picture
    // when it has none.
    m_picture.draw(painter, size(), devicePixelRatioF(), [this](QPainter& p) { paintLegend(p); });
}

void CanvasLegend::paintLegend(QPainter& painter) const
{
    const QRectF panel = rect();
    // Fill and one-pixel rim follow the same rounded outline with the class radius.
    painter.fillPath(SmoothRect::path(panel, radius), panelFill(m_theme));
    painter.setPen(QPen(m_theme.cardStroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(SmoothRect::rimPath(panel, radius, 1));

    const QFontMetricsF header(legendHeaderFont());
    const qreal headerHeight = std::max(header.height(), legendHeaderSymbol);
    const QRectF line(legendPad, legendPad, width() - 2 * legendPad, headerHeight);
    painter.setFont(legendHeaderFont());
    painter.setPen(m_theme.chromeInk);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Canvas key"));
    // The symbol square sits at the right end of the header line; when the text is taller than 18,
    // it is lowered by half the difference to stay centred.
    const QRectF symbol(line.right() - legendHeaderSymbol,
        line.top() + (headerHeight - legendHeaderSymbol) / 2, legendHeaderSymbol, legendHeaderSymbol);
    // A down chevron while folded, a minus while open.
    ToolSymbol::paint(painter, isMinimized() ? QStringLiteral("chevron.down") : QStringLiteral("minus"),
        symbol, 10, m_theme.chromeInk, 1.4);
    // Folded shows the header only, matching sizeHint, which then counts no rows.
    if (isMinimized())
        return;

    const QFontMetricsF caption(legendCaptionFont());
    const qreal rowHeight = std::max(caption.height(), legendSymbolFrame.height());
    qreal y = line.bottom() + legendSpacing;
    // The row index drives paintSymbol; y starts one spacing under the header and steps by row
    // height plus spacing, as sizeHint counts it.
    for (int row = 0; row < captions().size(); ++row) {
        // The frame is centred vertically within the row.
        const QRectF frame(legendPad, y + (rowHeight - legendSymbolFrame.height()) / 2,
            legendSymbolFrame.width(), legendSymbolFrame.height());
        paintSymbol(painter, row, frame);
        painter.setFont(legendCaptionFont());
        painter.setPen(m_theme.chromeMuted);
        // Caption text starts 9 after the frame, the same gap sizeHint adds.
        painter.drawText(QRectF(frame.right() + 9, y, width() - frame.right() - 9, rowHeight),
            Qt::AlignLeft | Qt::AlignVCenter, captions().at(row));
        y += rowHeight + legendSpacing;
    }
}

void CanvasLegend::paintSymbol(QPainter& painter, int row, const QRectF& frame) const
{
    const QPointF centre = frame.center();
    // save and restore wrap the switch because the cases set pens; the pen starts empty so the
    // fills carry no outline.
    painter.save();
    painter.setPen(Qt::NoPen);
    switch (row) {
    case 0: {
        const QList<QColor> colours = capsuleColours(m_theme);
        // Three capsules 5 wide with two gaps of 3 span 21, so the first starts 10.5 left of
        // centre and each next one starts 8 further on.
        qreal x = centre.x() - (3 * 5 + 2 * 3) / 2.0;
        for (const QColor& colour : colours) {
            painter.fillPath(SmoothRect::path(QRectF(x, centre.y() - 7, 5, 14), 2.5), colour);
            x += 5 + 3;
        }
        break;
    }
    case 1: {
        // A 16×13 card centred in the frame gets a soft glow at 70% of the first branch colour, or
        // of copper when the theme has no branches, since QList::value returns the fallback for a
        // missing index.
        const QRectF card(centre - QPointF(8, 6.5), QSizeF(16, 13));
        const QColor glow = m_theme.branches.value(0, Brand::copper);
        SoftShadow::paint(painter, SmoothRect::path(card, 3), legendFaded(glow, 0.7), 4);
        painter.fillPath(SmoothRect::path(card, 3), m_theme.card);
        painter.setPen(QPen(glow, 1));
        painter.drawPath(SmoothRect::rimPath(card, 3, 1));
        break;
    }
    case 2: {
        // Two 8×12 blocks, from 9.5 left of centre and 11 further right, lie symmetric about the
        // centre with a 3 gap; the right one is ink at 30%.
        const QRectF left(centre - QPointF(9.5, 6), QSizeF(8, 12));
        painter.fillPath(SmoothRect::path(left, 2), m_theme.chromeInk);
        painter.fillPath(SmoothRect::path(left.translated(11, 0), 2), legendFaded(m_theme.chromeInk, 0.3));
        break;
    }
    case 3: {
        // The 19×17 box fills the frame. The copper tint is stronger on dark themes (0.18 against
        // 0.13), with the lighter copper for the check mark on dark and the deeper one on light.
        const QRectF box(centre - QPointF(9.5, 8.5), QSizeF(19, 17));
        painter.fillPath(SmoothRect::path(box, 4), legendFaded(Brand::copper, m_theme.isDark ? 0.18 : 0.13));
        ToolSymbol::paint(painter, QStringLiteral("checkmark"), box, 8,
            m_theme.isDark ? Brand::copperHi : Brand::copperDeep, 1.6);
        break;
    }
    default: {
        // Every row past the fourth, here the fifth caption, shows two 9-square suit marks: one
        // from 10 to 1 left of centre, the other from 1 to 10 right of it.
        SuitMark idea { Suit::Idea, m_theme.chromeInk, 9 };
        SuitMark question { Suit::Question, m_theme.chromeInk, 9 };
        idea.paint(painter, QRectF(centre.x() - 10, centre.y() - 4.5, 9, 9));
        question.paint(painter, QRectF(centre.x() + 1, centre.y() - 4.5, 9, 9));
        break;
    }
    }
    painter.restore();
}

} // namespace qh
