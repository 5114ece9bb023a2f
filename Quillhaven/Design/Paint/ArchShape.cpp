/*
 * Builds the arch outline as one closed path.
 */
#include "Design/Paint/ArchShape.h"

#include "Design/Paint/MarkPath.h"

namespace qh {

QPainterPath ArchShape::path(const QRectF& rect)
{
    // The arc's centre sits r below the top, so the half circle meets the top edge at the middle
    // and the sides at its ends.
    const double r = rect.width() / 2;
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + r);
    MarkPath::arc(path, { rect.left() + r, rect.top() + r }, r, 180, 360);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

} // namespace qh
