#include "Design/Paint/DoorGlyph.h"

#include "Design/Paint/ArchShape.h"
#include "Design/Paint/MarkPath.h"

namespace qh {

void DoorGlyph::paint(QPainter& painter, const QRectF& rect) const
{
    const QPainterPath arch = ArchShape::path(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(arch, MarkPath::pen(color, 1.3, Qt::FlatCap, Qt::RoundJoin));
    if (explored) {
        painter.fillPath(arch, color);
    } else if (open > 0) {
        // The leaf: the arch squeezed toward its trailing edge, to 62 % of its width when
        // fully open, tinted more the further it opens.
        QTransform squeeze;
        squeeze.translate(rect.right(), 0);
        squeeze.scale(1 - 0.38 * open, 1);
        squeeze.translate(-rect.right(), 0);
        painter.fillPath(squeeze.map(arch), MarkPath::faded(color, 0.22 * open));
    }
    painter.restore();
}

} // namespace qh
