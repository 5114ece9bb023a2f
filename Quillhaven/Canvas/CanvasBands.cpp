/*
 * Turns a camera scale into the table's zoom band and level of detail, and grows the visible world
 * rectangle into a cull rectangle snapped to the grid of cells.
 */
#include "Canvas/CanvasBands.h"

#include <algorithm>
#include <cmath>

namespace qh::CanvasBands {

bool showsOverview(double scale)
{
    // Negating the comparison is what makes a scale that is not a number show the overview.
    return !(scale >= overviewBelow);
}

LOD detail(double scale)
{
    if (scale < summaryFrom)
        return LOD::Title;
    if (scale < fullFrom)
        return LOD::Summary;
    return LOD::Full;
}

QRectF cull(const QRectF& visible)
{
    // Example: visible (100,100) 1000×500 grows by 300 to (-200,-200)–(1400,900), which snaps out
    // to (-600,-600)–(1800,1200).
    const double grow = cullMargin * std::max(visible.width(), visible.height());
    const QRectF grown = visible.adjusted(-grow, -grow, grow, grow);
    const double left = std::floor(grown.left() / cellSide);
    const double top = std::floor(grown.top() / cellSide);
    const double right = std::ceil(grown.right() / cellSide);
    const double bottom = std::ceil(grown.bottom() / cellSide);
    return QRectF(left * cellSide, top * cellSide, (right - left) * cellSide, (bottom - top) * cellSide);
}

QRectF capped(QRectF frame, LOD detail)
{
    // At full detail the frame keeps its height.
    if (detail != LOD::Full)
        frame.setHeight(std::min(frame.height(), cappedHeight));
    return frame;
}

} // namespace qh::CanvasBands
