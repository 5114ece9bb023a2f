/*
 * Implements the chip base: sizeHint and paintEvent lay out the glyph square, the label and the
 * chevron with the same arithmetic. Subclasses supply only label() and paintGlyph(), and call
 * refresh() whenever label() would read differently. refresh() updates the accessible name, the
 * size and the paint.
 */
#include "Composer/ComposerChip.h"

#include "Design/Brand/Chrome.h"
#include "Design/Paint/SoftSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

constexpr qreal chevronPoints = 8; // the chevron's text size: about 6 × 3.5

} // namespace

ComposerChip::ComposerChip(const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ComposerChip::sizeHint() const
{
    const QFontMetricsF metrics(Chrome::small());
    const QSizeF chevron = SoftSymbol::size(SoftSymbol::ChevronDown, chevronPoints);
    // An 11 glyph, a 6 gap, the text, another 6 gap and the chevron: text 40 wide with a 6 chevron
    // gives 69.
    const qreal width = glyphSide + spacing + metrics.horizontalAdvance(label()) + spacing + chevron.width();
    // The height is the taller of the line and the glyph square, rounded up.
    return { int(std::ceil(width)), int(std::ceil(std::max<qreal>(metrics.height(), glyphSide))) };
}

void ComposerChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    paintGlyph(painter, QRectF(0, middle - glyphSide / 2, glyphSide, glyphSide));
    const QFont font = Chrome::small();
    const QFontMetricsF metrics(font);
    const qreal textLeft = glyphSide + spacing;
    const qreal textWidth = metrics.horizontalAdvance(label());
    painter.setFont(font);
    painter.setPen(m_theme.muted);
    // The rect is 1 wider than the text's advance, and the chevron starts right after the advance,
    // not after that extra 1.
    painter.drawText(QRectF(textLeft, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label());
    const QSizeF chevron = SoftSymbol::size(SoftSymbol::ChevronDown, chevronPoints);
    SoftSymbol::paint(painter, SoftSymbol::ChevronDown,
        QRectF(QPointF(textLeft + textWidth + spacing, middle - chevron.height() / 2), chevron),
        chevronPoints, m_theme.muted);
}

void ComposerChip::refresh()
{
    setAccessibleName(label());
    updateGeometry();
    update();
}

void ComposerChip::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

} // namespace qh
