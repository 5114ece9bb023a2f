#include "Design/Brand/DealerEmblem.h"

#include "Design/Brand/EmblemShape.h"
#include "Design/Paint/MarkPath.h"

#include <algorithm>

namespace qh {

double DealerEmblem::lineWidth(double size)
{
    return std::max(0.085 * size, 1.1);
}

void DealerEmblem::paint(QPainter& painter, const QRectF& rect) const
{
    const QPainterPath path = EmblemShape { key }.path(MarkPath::centredSquare(rect, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, MarkPath::pen(color, lineWidth(size), Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

} // namespace qh
