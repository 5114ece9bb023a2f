#pragma once

#include "Canvas/EdgeData.h"
#include "Design/Theme/ConnectionStyle.h"

#include <QList>
#include <QPainterPath>

#include <optional>

class QPainter;

namespace qh {

// Draws connectors in the person's connection style: the path of each style (the
// pencil's seeded wobble, the thread's sag), widths, dash patterns, opacities, the start
// dot of tree edges, dimming and the draw-on of a new connector.
class ConnectorPainter {
public:
    // The path of one stroke pass in world points. The pencil's two passes differ in
    // their wobble; every other style ignores the pass.
    static QPainterPath path(const EdgeData& edge, ConnectionStyle style, int pass = 0);

    // The pencil polyline: 29 points along the curve, jittered by up to 1.3 points in
    // the middle and not at all at the ends.
    static QList<QPointF> pencilPoints(const EdgeData& edge, int pass);

    static double lineOpacity(ConnectionStyle style, EdgeData::Kind kind, bool dark);
    static double lineWidth(ConnectionStyle style, EdgeData::Kind kind);
    // Drawn and left-out lengths in points; empty for a solid line.
    static QList<double> dashPoints(EdgeData::Kind kind);
    // The same in pen widths, as QPen wants them.
    static QList<qreal> dashPattern(ConnectionStyle style, EdgeData::Kind kind);
    static bool hasStartDot(EdgeData::Kind kind);
    // How long a fresh connector takes to draw itself on, in seconds.
    static double drawOnSeconds(EdgeData::Kind kind);
    // The part of the line drawn `seconds` after a fresh connector first showed.
    static double drawOnProgress(EdgeData::Kind kind, double seconds);

    static constexpr double dimmedOpacity = 0.28;
    static constexpr double startDotSize = 4.5;

    // Paints the connector, `progress` of it drawn (0 to 1), with the painter in world
    // points. `dim` is how far it is pushed back (0 to 1) while its dimming fades;
    // without one it is pushed back wholly or not at all, as the edge says.
    static void paint(QPainter& painter, const EdgeData& edge, ConnectionStyle style, bool dark,
        double progress = 1, std::optional<double> dim = std::nullopt);
};

} // namespace qh
