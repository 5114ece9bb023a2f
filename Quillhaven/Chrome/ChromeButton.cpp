/*
 * Lays out and paints a chrome button in one of two modes: a symbol, or a text followed by an
 * optional count and chevron. contentWidth measures those parts, sizeHint adds the padding around
 * them, and paintEvent draws the style's background and then the parts left to right at the same
 * gaps. When the button is narrower than its hint, only the text is squeezed. The setters store a
 * part and ask for new geometry, and all but setPadding also ask for a repaint.
 */
#include "Chrome/ChromeButton.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/ToolSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

// Gaps before the count and before the chevron; contentWidth and paintEvent both use them and must
// agree.
constexpr qreal chromeCountSpacing = 6;
constexpr qreal chromeChevronSpacing = 5;
constexpr QSizeF chromeChevronFrame { 7, 4 }; // the chevron turned to point down

} // namespace

// The style starts inactive with the given theme.
ChromeButton::ChromeButton(const DeckTheme& theme, QWidget* parent)
    : HoverButton(parent)
    , m_style { theme, false }
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

QFont ChromeButton::countFont()
{
    // This Qt has no switch for tabular figures; a count of a few digits barely moves.
    return Brand::text(11, FontWeight::Semibold, false);
}

void ChromeButton::setTheme(const DeckTheme& theme)
{
    m_style.theme = theme;
    update();
}

void ChromeButton::setActive(bool active)
{
    // An unchanged state returns early and causes no repaint.
    if (m_style.active == active)
        return;
    m_style.active = active;
    update();
}

void ChromeButton::setLabel(const QString& text, const QFont& font)
{
    m_text = text;
    m_font = font;
    setText(text);
    updateGeometry();
    update();
}

// A symbol replaces the text layout and zeroes the padding, so the frame alone sets the size.
// Padding set before this call is lost; setPadding afterwards adds it back.
void ChromeButton::setSymbol(const QString& name, qreal pointSize, QSizeF frame)
{
    m_symbol = name;
    m_symbolSize = pointSize;
    m_symbolFrame = frame;
    m_padX = 0;
    m_padY = 0;
    updateGeometry();
    update();
}

void ChromeButton::setCount(std::optional<int> count)
{
    // std::optional compares presence and value, so nothing to nothing or 3 to 3 returns early.
    if (m_count == count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

void ChromeButton::setChevron(bool shown)
{
    m_chevron = shown;
    updateGeometry();
    update();
}

void ChromeButton::setPadding(qreal horizontal, qreal vertical)
{
    m_padX = horizontal;
    m_padY = vertical;
    updateGeometry();
}

qreal ChromeButton::contentWidth() const
{
    // With a symbol, the frame width is the whole content; label, count and chevron are not
    // measured.
    if (!m_symbol.isEmpty())
        return m_symbolFrame.width();
    qreal width = QFontMetricsF(m_font).horizontalAdvance(m_text);
    if (m_count)
        width += chromeCountSpacing + QFontMetricsF(countFont()).horizontalAdvance(QString::number(*m_count));
    if (m_chevron)
        width += chromeChevronSpacing + chromeChevronFrame.width();
    return width;
}

QSize ChromeButton::sizeHint() const
{
    // A symbol button is as tall as its frame; a text button is as tall as its label font.
    const qreal height = m_symbol.isEmpty() ? QFontMetricsF(m_font).height() : m_symbolFrame.height();
    return { int(std::ceil(contentWidth() + 2 * m_padX)), int(std::ceil(height + 2 * m_padY)) };
}

void ChromeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    // The hover wash shows only while the button is enabled; the pressed tint follows isDown.
    m_style.paint(painter, whole, hovered() && isEnabled(), isDown());
    const DeckTheme& theme = m_style.theme;
    if (!m_symbol.isEmpty()) {
        // In symbol mode the symbol gets the whole rectangle and nothing else is drawn.
        ToolSymbol::paint(painter, m_symbol, whole, m_symbolSize, theme.chromeInk);
        return;
    }
    qreal x = m_padX;
    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    painter.setPen(theme.chromeInk);
    // A long name gives way first: the count and chevron keep their room.
    const qreal advance = metrics.horizontalAdvance(m_text);
    // contentWidth minus the text's advance is the room the count and chevron need. The text gets
    // what is left after padding and that room, clamped between 0 and its own width. At width 100,
    // padding 7, text 90 and a count "12" 14 wide, the text gets 100 − 14 − 20 = 66 and is elided
    // to fit.
    const qreal textWidth
        = std::max<qreal>(0, std::min(advance, width() - 2 * m_padX - (contentWidth() - advance)));
    painter.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(m_text, Qt::ElideRight, textWidth));
    x += textWidth;
    if (m_count) {
        x += chromeCountSpacing;
        const QFont font = countFont();
        painter.setFont(font);
        painter.setPen(theme.chromeMuted);
        const QString digits = QString::number(*m_count);
        // The digits' box is one pixel wider than their advance, while x moves on by the exact
        // advance.
        painter.drawText(QRectF(x, 0, QFontMetricsF(font).horizontalAdvance(digits) + 1, height()),
            Qt::AlignLeft | Qt::AlignVCenter, digits);
        x += QFontMetricsF(font).horizontalAdvance(digits);
    }
    if (m_chevron) {
        x += chromeChevronSpacing;
        // The 7×4 chevron box follows its gap and is centred vertically.
        const QRectF box(x, (height() - chromeChevronFrame.height()) / 2, chromeChevronFrame.width(),
            chromeChevronFrame.height());
        QPainterPath path;
        // Points given as fractions of the box: top-left, bottom-middle, top-right, making a V
        // that points down.
        MarkPath::polyline(path, box, { { 0, 0 }, { 0.5, 1 }, { 1, 0 } });
        painter.setPen(MarkPath::pen(theme.chromeMuted, 1.3, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

} // namespace qh
