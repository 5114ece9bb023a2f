#include "Landing/LandingDocument.h"

#include "Design/Theme/DeckTheme.h"
#include "Export/Exporter.h"
#include "Markdown/MarkdownLayout.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace qh::LandingDocument {

namespace {

// A page ends on a blank row of the document found in this lower part of the page, so
// no line of text is cut in two; a page without one (a tall table) is cut where it ends.
constexpr double breakSearchShare = 0.3;

bool rowIsBlank(const QImage& band, int y)
{
    const auto* row = reinterpret_cast<const QRgb*>(band.constScanLine(y));
    for (int x = 0; x < band.width(); ++x) {
        if (row[x] != 0xffffffff)
            return false;
    }
    return true;
}

// Where the page starting at `top` ends, in document points.
double pageBreak(const MarkdownLayout& layout, double top, double pageHeight, double total)
{
    const double end = top + pageHeight;
    if (end >= total)
        return total;
    // A coarse picture of the page is enough to see where the rows of text are.
    const int rows = int(std::ceil(pageHeight));
    QImage band(int(std::ceil(printWidth)), rows, QImage::Format_RGB32);
    band.fill(Qt::white);
    {
        QPainter painter(&band);
        layout.paint(painter, QPointF(printPadding, printPadding - top));
    }
    const int lowest = int(rows * (1 - breakSearchShare));
    for (int y = rows - 1; y >= lowest; --y) {
        if (rowIsBlank(band, y))
            return top + y + 1;
    }
    return end;
}

} // namespace

QString text(const Landing& landing)
{
    return QStringLiteral("# ") + landing.title + QStringLiteral("\n\n") + landing.markdown;
}

QString fileName(const Landing& landing)
{
    return Exporter::sanitized(landing.title) + QStringLiteral(".md");
}

void print(const Landing& landing, QPrinter& printer)
{
    const MarkdownLayout layout(
        MarkdownBlocks(text(landing)), DeckTheme::paperLight(), printBodySize, printWidth - 2 * printPadding);
    const double total = layout.height() + 2 * printPadding;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double scale = page.width() / printWidth;
    const double pageHeight = page.height() / scale;

    QPainter painter;
    if (!painter.begin(&printer))
        return;
    double top = 0;
    bool first = true;
    while (top < total) {
        if (!first)
            printer.newPage();
        first = false;
        const double bottom = pageBreak(layout, top, pageHeight, total);
        painter.save();
        painter.fillRect(QRectF(QPointF(0, 0), page.size()), Qt::white);
        painter.scale(scale, scale);
        // The page ends between lines, so the lines on it are drawn whole and no others.
        const QRectF shown(0, 0, printWidth, bottom - top);
        painter.setClipRect(shown);
        layout.paintLines(painter, QPointF(printPadding, printPadding - top), shown);
        painter.restore();
        // Guards against a page that could not move on.
        top = std::max(bottom, top + 1);
    }
    painter.end();
}

} // namespace qh::LandingDocument
