/*
 * Builds a deck's picture in two ways from the same data: paint strokes the connectors through
 * QPainter and ConnectorPainter, while render rasterizes them with ConnectorRaster straight into
 * an RGB32 image. Both then lay the cards and the brand line over the connectors with paintCards.
 * The static helpers fix the region (the cards' bounds grown by the margin), the scale and the
 * pixel size, and render and pictureSize round the two sides in the same way, so at pictureScale
 * they agree.
 */
#include "DeckExport/ExportCanvas.h"

#include "Canvas/ConnectorPainter.h"
#include "DeckExport/BrandLine.h"
#include "DeckExport/ConnectorRaster.h"
#include "DeckExport/DeckPainter.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qh {

std::optional<QRectF> ExportCanvas::pictureBounds(const Project& project)
{
    const std::optional<QRectF> cards = project.bounds();
    // A project without bounds has no cards to frame.
    if (!cards)
        return std::nullopt;
    const QRectF grown = cards->adjusted(-margin, -margin, margin, margin);
    // Growing by 80 on each side makes cards spanning 100 by 50 points into a 260 by 210 region; a
    // null or zero-width result still gives none.
    if (grown.isNull() || grown.width() <= 0)
        return std::nullopt;
    return grown;
}

double ExportCanvas::pictureScale(const QRectF& bounds)
{
    // Bounds of 6000 by 3000 give 9000 / 6000 = 1.5; bounds of 3000 by 1000 would give 3, held to
    // 2.
    return std::min(2.0, maxPixels / std::max(bounds.width(), bounds.height()));
}

QSize ExportCanvas::pictureSize(const QRectF& bounds)
{
    const double scale = pictureScale(bounds);
    // Each side is rounded on its own, by the formula render uses.
    return QSize(int(std::lround(bounds.width() * scale)), int(std::lround(bounds.height() * scale)));
}

QList<EdgeData> ExportCanvas::edges() const
{
    QList<EdgeData> result = DeckPainter::parentEdges(project, theme);
    for (const Link& link : project.links) {
        const Card* from = project.cards.find(link.from);
        const Card* to = project.cards.find(link.to);
        // A link whose end card is missing is skipped, not reported.
        if (!from || !to)
            continue;
        if (auto edge = DeckPainter::linkEdge(link, *from, *to, theme))
            result.append(*edge);
    }
    return result;
}

void ExportCanvas::paint(QPainter& painter) const
{
    painter.fillRect(QRectF(0, 0, bounds.width(), bounds.height()), theme.canvas);
    if (style != ConnectionStyle::None) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Connectors are in table points, so the translate by the region's top-left puts the
        // region's corner at the picture's origin.
        painter.translate(-bounds.left(), -bounds.top());
        for (const EdgeData& edge : edges())
            ConnectorPainter::paint(painter, edge, style, theme.isDark);
        painter.restore();
    }
    // Cards are painted after the connectors, so they lie over them.
    paintCards(painter);
}

void ExportCanvas::paintCards(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.left(), -bounds.top());
    for (const Card& card : project.sortedCards())
        DeckPainter::paintCard(painter, card, theme);
    painter.restore();
    // Drawn after the restore, so the region's translate doesn't apply and the line sits at the
    // picture's top-left corner.
    paintBrandLine(painter, theme, project.name);
}

QImage ExportCanvas::render(double scale) const
{
    const QSize pixels(int(std::lround(bounds.width() * scale)), int(std::lround(bounds.height() * scale)));
    // An empty size, or an image that can't be allocated, gives a null image.
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The fill drops the canvas colour's alpha, as the RGB32 image has none.
    image.fill(QColor(theme.canvas.rgb()));
    if (style != ConnectionStyle::None) {
        for (const EdgeData& edge : edges())
            ConnectorRaster(edge, style, theme.isDark, scale, bounds.topLeft()).paint(image);
    }
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintCards(painter);
    painter.end();
    return image;
}

void ExportCanvas::paintBrandLine(QPainter& painter, const DeckTheme& theme, const QString& name)
{
    BrandLine line;
    // On a dark theme both logo inks are the chrome ink; otherwise the second is the brand paper.
    line.logo = LogoMark { theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color, theme.chromeInk,
        theme.isDark ? theme.chromeInk : Brand::paper, Brand::copper, 1 };
    line.logoSide = 20;
    line.wordColor = theme.chromeMuted;
    line.wordSize = 13;
    // The name follows a middle dot and a space.
    line.text = QStringLiteral("\u00B7 ") + name;
    line.font = Chrome::small();
    line.textColor = theme.chromeMuted;
    line.spacing = 8;
    line.margin = brandMargin;
    line.paint(painter);
}

} // namespace qh
