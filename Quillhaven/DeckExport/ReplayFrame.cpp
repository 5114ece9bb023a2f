/*
 * Paints one replay frame straight from the project. It fills the frame with the canvas colour,
 * maps table points through the camera transform, draws the qualifying parent connectors, then
 * draws the shown and entering cards in sorted order. The brand line is drawn last, in frame
 * pixels. The static transforms are also used by FilmPainter, which builds the same picture from
 * cached layers.
 */
#include "DeckExport/ReplayFrame.h"

#include "Canvas/ConnectorPainter.h"
#include "DeckExport/BrandLine.h"
#include "DeckExport/DeckPainter.h"
#include "Design/Brand/Brand.h"

#include <QPainter>

#include <algorithm>

namespace qh {

double ReplayFrame::scaleFor(const QRectF& camera)
{
    // A camera with no positive size keeps a 1:1 scale instead of dividing by zero or by a
    // negative size.
    if (camera.width() <= 0 || camera.height() <= 0)
        return 1;
    // Example: a 3200 × 1000 camera gives min(0.5, 1, 1) = 0.5, while an 800 × 500 camera stays at
    // 1 instead of being enlarged.
    return std::min({ width / camera.width(), height / camera.height(), 1.0 });
}

QTransform ReplayFrame::transformFor(const QRectF& camera)
{
    const double s = scaleFor(camera);
    const QPointF centre = camera.center();
    // x′ = s·x + 800 − s·cx (and the same for y), so the camera's centre (cx, cy) lands on (800,
    // 500).
    return QTransform(s, 0, 0, s, width / 2.0 - s * centre.x(), height / 2.0 - s * centre.y());
}

QTransform ReplayFrame::entranceTransform(const QRectF& card, double progress)
{
    // At progress 0 the card is at 90 % size and 24 points lower; at progress 1 the transform is
    // the identity. The card is scaled about its centre by translating there first and back
    // afterwards.
    const double scale = 0.9 + 0.1 * progress;
    const QPointF centre = card.center();
    QTransform transform;
    transform.translate(centre.x(), centre.y() + (1 - progress) * rise);
    transform.scale(scale, scale);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

QList<EdgeData> ReplayFrame::edges() const
{
    // The entering card counts as visible here, so its connector is included from its first frame.
    const auto visible
        = [this](const QUuid& id) { return shown.contains(id) || (entering && *entering == id); };
    return DeckPainter::parentEdges(project, theme, visible);
}

void ReplayFrame::paint(QPainter& painter) const
{
    painter.save();
    // Clips to the 1600 × 1000 area so nothing is painted outside the frame on a larger device.
    painter.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
    painter.fillRect(QRectF(0, 0, width, height), theme.canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The camera transform is combined with any transform the caller has already set, not put in
    // its place.
    painter.setTransform(transformFor(camera), true);
    if (style != ConnectionStyle::None) {
        for (const EdgeData& edge : edges())
            ConnectorPainter::paint(painter, edge, style, theme.isDark);
    }
    // Cards later in sortedCards cover earlier ones; the entering card keeps its place in that
    // order and isn't lifted to the top.
    for (const Card& card : project.sortedCards()) {
        const bool isEntering = entering && *entering == card.id;
        if (!isEntering && !shown.contains(card.id))
            continue;
        if (!isEntering) {
            DeckPainter::paintCard(painter, card, theme);
            continue;
        }
        painter.save();
        painter.setTransform(entranceTransform(DeckPainter::frame(card, theme), progress), true);
        // The caller's opacity is multiplied, not replaced, and progress is clamped to 0..1 first.
        painter.setOpacity(painter.opacity() * std::clamp(progress, 0.0, 1.0));
        DeckPainter::paintCard(painter, card, theme);
        painter.restore();
    }
    painter.restore();
    paintBrandLine(painter, theme, project.name);
}

QImage ReplayFrame::render() const
{
    // RGB32 has no alpha channel; paint fills the whole frame with the canvas colour first.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

void ReplayFrame::paintBrandLine(QPainter& painter, const DeckTheme& theme, const QString& name)
{
    BrandLine line;
    line.logo = LogoMark { theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color, theme.ink,
        theme.card, Brand::copper, 1 };
    line.logoSide = 26;
    line.wordColor = theme.ink;
    line.wordSize = 20;
    line.text = QStringLiteral("\u00B7  ") + name;
    line.font = Brand::text(16, FontWeight::Medium, true);
    line.textColor = theme.muted;
    line.spacing = 10;
    line.margin = brandMargin;
    line.paint(painter);
}

} // namespace qh
