/*
 * Lays out and paints the product name as two translated runs in the tightened display face, the
 * second run in the accent colour. `sizeHint` and `paint` measure the joined text with the same
 * font, so the painted name fills exactly the hinted width.
 */
#include "Design/Brand/Wordmark.h"

#include "Design/Brand/Brand.h"

#include <QCoreApplication>
#include <QFontMetricsF>

namespace qh {

namespace {

QString firstRun()
{
    return QCoreApplication::translate("Wordmark", "Quill");
}

QString secondRun()
{
    return QCoreApplication::translate("Wordmark", "haven");
}

} // namespace

QFont Wordmark::font() const
{
    QFont result = Brand::display(size);
    // The negative absolute spacing is part of the font, so the metrics taken from it already
    // include the tighter setting.
    result.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    return result;
}

QSizeF Wordmark::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return { metrics.horizontalAdvance(firstRun() + secondRun()), metrics.height() };
}

void Wordmark::paint(QPainter& painter, const QRectF& rect) const
{
    const QFont face = font();
    const QFontMetricsF metrics(face);
    const QString first = firstRun();
    const QString second = secondRun();
    const double width = metrics.horizontalAdvance(first + second);
    const double x = rect.center().x() - width / 2;
    // The line box is centred vertically; adding the ascent to its top gives the baseline.
    const double baseline = rect.center().y() - metrics.height() / 2 + metrics.ascent();

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(face);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline), first);
    painter.setPen(accent);
    // The second run starts at the first run's advance, so the two read as one word.
    painter.drawText(QPointF(x + metrics.horizontalAdvance(first), baseline), second);
    painter.restore();
}

// Not translated, so the name announced stays the same in every language.
QString Wordmark::accessibleName()
{
    return QStringLiteral("Quillhaven");
}

} // namespace qh
