#pragma once

#include "Canvas/EdgeData.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Project.h"

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

class QPainter;

namespace qh {

// A whole deck at one point per point of the table, for the picture: a flat table
// colour, the parent and link connectors beneath every card, the cards in ascending
// serial, and the brand line in the top-left corner. `bounds` is the region of the table
// that becomes the picture. It only paints, so it may paint on any thread.
struct ExportCanvas {
    static constexpr double margin = 80; // around the cards' union
    static constexpr double maxPixels = 9000; // on the picture's longer side
    static constexpr double brandMargin = 24;

    Project project;
    DeckTheme theme;
    ConnectionStyle style = ConnectionStyle::Ink;
    QRectF bounds;

    // The region of a deck's picture: its cards' union grown by the margin; none for a
    // deck without cards.
    static std::optional<QRectF> pictureBounds(const Project& project);
    // Pixels per point: 2, or less so that the longer side is at most 9000 pixels.
    static double pictureScale(const QRectF& bounds);
    // The picture's pixels for that region at that scale.
    static QSize pictureSize(const QRectF& bounds);

    // Parent connectors (in the card map's order), then user and bridge links in stored
    // order; a missing end or a synthesis link gives none.
    QList<EdgeData> edges() const;
    // Paints the picture at one unit per point, its top-left corner at the origin, on any
    // painter (its connectors stroked by the painter).
    void paint(QPainter& painter) const;
    // The picture at `scale` pixels per point, its connectors drawn by ConnectorRaster; a
    // null image when it can't be made.
    QImage render(double scale) const;
    // The cards in ascending serial and the brand line over what is painted, at one unit
    // per point.
    void paintCards(QPainter& painter) const;

    // The logo, the wordmark and "· name", `margin` from the top and left edges.
    static void paintBrandLine(QPainter& painter, const DeckTheme& theme, const QString& name);
};

} // namespace qh
