#pragma once

#include "Faces/LOD.h"

#include <QRectF>

namespace qh {

// The zoom bands of the table and the rectangle of the world it lays out. Below 0.2 the
// overview map stands in for the cards; from there cards draw their title, from 0.4 a
// summary, from 0.7 the whole face.
namespace CanvasBands {

inline constexpr double overviewBelow = 0.2;
inline constexpr double summaryFrom = 0.4;
inline constexpr double fullFrom = 0.7;
// Below full detail a card is laid out, connected and hit at most this tall.
inline constexpr double cappedHeight = 320;
// The cull rectangle snaps outward to cells of this side, so small camera moves keep it.
inline constexpr double cellSide = 600;
// The part of the visible rectangle's longer side added around it before snapping.
inline constexpr double cullMargin = 0.3;

// True below 0.2, and for a scale that is not a number.
bool showsOverview(double scale);
// Full for a scale that is not a number.
LOD detail(double scale);
// The visible world rectangle grown by 0.3 of its longer side and snapped outward to
// the 600-point cells.
QRectF cull(const QRectF& visible);
// The rectangle with its height capped below full detail.
QRectF capped(QRectF frame, LOD detail);

} // namespace CanvasBands

} // namespace qh
