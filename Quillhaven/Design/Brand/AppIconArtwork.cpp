/*
 * Paints the application icon in layers. metrics derives every size from the side of the centred
 * square. paint draws the shadowed gradient tile with its light rim, then the two cards inside the
 * inner square. icon rasterises that painting at seven sizes into one QIcon. The card shapes come
 * from LogoGeometry, with the icon's own back card and extra shading.
 */
#include "Design/Brand/AppIconArtwork.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/LogoGeometry.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QLinearGradient>
#include <QPixmap>

#include <algorithm>

namespace qh {

namespace {

// The two colours only the icon uses: the top of the tile and the doorway's glow.
constexpr QColor tileTop { 0x4A, 0x2E, 0x1A };
constexpr QColor doorGlow { 0xF0, 0xC0, 0x8C };

// A top-to-bottom gradient over the rectangle's height; its width plays no part.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void paintTile(QPainter& painter, const AppIconArtwork::Metrics& m)
{
    const QPainterPath tile = SmoothRect::path(m.tile, m.radius);
    // The shadow is painted first so the tile's fill covers its inner part.
    SoftShadow::paint(painter, tile, MarkPath::faded(Qt::black, 0.3), m.shadowBlur, m.shadowOffset);
    painter.fillPath(tile, vertical(m.tile, tileTop, Brand::night));
    // The rim is stroked with white that fades from 12 % to 2 % opacity down the tile.
    const QPainterPath rim = SmoothRect::rimPath(m.tile, m.radius, m.rim);
    QPen pen(
        QBrush(vertical(m.tile, MarkPath::faded(Qt::white, 0.12), MarkPath::faded(Qt::white, 0.02))), m.rim);
    painter.strokePath(rim, pen);
}

// The cards, richer than the logo's: solid papers with their own shadows, a warm
// glow around the doorway that stays on the card, and a copper door with knob and sill.
void paintCards(QPainter& painter, const QRectF& r)
{
    const double w = r.width();
    const auto at = [&](double a, double b) { return MarkPath::at(r, a, b); };
    const QPainterPath back = LogoGeometry::card(LogoGeometry::iconBackCard, r);
    const QPainterPath front = LogoGeometry::card(LogoGeometry::frontCard, r);
    const QPainterPath door = LogoGeometry::door(r);

    SoftShadow::paint(painter, back, MarkPath::faded(Qt::black, 0.4), 0.02 * w, QPointF(0, 0.012 * w));
    painter.fillPath(back, Brand::crema);

    SoftShadow::paint(painter, front, MarkPath::faded(Qt::black, 0.45), 0.03 * w, QPointF(0, 0.02 * w));
    QLinearGradient paper(at(0.3, 0.2), at(0.6, 0.85));
    paper.setColorAt(0, Brand::cream);
    paper.setColorAt(1, Brand::oat);
    painter.fillPath(front, paper);

    painter.save();
    // The glow is clipped to the front card so it stays on that paper and doesn't spill onto the
    // back card or the tile.
    painter.setClipPath(front, Qt::IntersectClip);
    SoftShadow::paint(painter, door, MarkPath::faded(doorGlow, 0.6), 0.035 * w);
    painter.restore();

    QLinearGradient copper(at(0.45, 0.35), at(0.45, 0.75));
    copper.setColorAt(0, Brand::copperHi);
    copper.setColorAt(1, Brand::copperDeep);
    // The copper is filled after the glow so the door sits on top of it.
    painter.fillPath(door, copper);
    painter.fillPath(LogoGeometry::knob(r), Brand::cream);
    painter.strokePath(
        LogoGeometry::sill(r), MarkPath::pen(MarkPath::faded(Brand::ink, 0.55), 0.012 * w, Qt::RoundCap));
}

} // namespace

AppIconArtwork::Metrics AppIconArtwork::metrics(const QRectF& rect)
{
    const QRectF square = MarkPath::centredSquare(rect);
    const double x = square.width();
    // With a 1024-point square, t = 1024 − 200 = 824. That gives radius ≈ 184.3, a cards square of
    // ≈ 708.6, rim 2.56, blur ≈ 12.3 and a shadow offset of ≈ 8.2. At 16 pixels the rim stays 1
    // because of the max.
    const double t = x - 2 * (100.0 / 1024.0) * x;
    return {
        square,
        MarkPath::centredSquare(square, t),
        0.2237 * t,
        std::max(x / 400, 1.0),
        0.012 * x,
        QPointF(0, 0.008 * x),
        MarkPath::centredSquare(square, 0.86 * t),
    };
}

void AppIconArtwork::paint(QPainter& painter, const QRectF& rect) const
{
    const Metrics m = metrics(rect);
    // An empty rectangle gives an empty square, so nothing is painted.
    if (m.square.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintTile(painter, m);
    paintCards(painter, m.cards);
    painter.restore();
}

QIcon AppIconArtwork::icon()
{
    QIcon result;
    for (const int side : { 16, 24, 32, 48, 64, 128, 256 }) {
        QPixmap pixmap(side, side);
        // Each pixmap starts transparent, so only the tile, its shadow and the cards cover it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        AppIconArtwork().paint(painter, QRectF(0, 0, side, side));
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace qh
