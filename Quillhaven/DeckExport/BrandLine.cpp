/*
 * Paints the brand line left to right (logo, wordmark, then text), each vertically centred on a
 * shared middle line, with `spacing` between items.
 */
#include "DeckExport/BrandLine.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/Wordmark.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace qh {

void BrandLine::paint(QPainter& painter) const
{
    const Wordmark word { wordColor, wordSize, Brand::copper };
    const QSizeF wordSizeHint = word.sizeHint();
    const QFontMetricsF metrics(font);
    const double textHeight = metrics.height();
    // The line is as tall as its tallest item, so the shorter ones sit centred within it.
    const double height = std::max({ logoSide, wordSizeHint.height(), textHeight });
    const double middle = margin + height / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    double x = margin;
    logo.paint(painter, QRectF(x, middle - logoSide / 2, logoSide, logoSide));
    x += logoSide + spacing;
    word.paint(painter, QRectF(QPointF(x, middle - wordSizeHint.height() / 2), wordSizeHint));
    x += wordSizeHint.width() + spacing;
    painter.setFont(font);
    painter.setPen(textColor);
    // drawText places the baseline, so adding the ascent to the text's top centres it on the
    // middle line.
    painter.drawText(QPointF(x, middle - textHeight / 2 + metrics.ascent()), text);
    painter.restore();
}

} // namespace qh
