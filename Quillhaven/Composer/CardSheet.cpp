/*
 * Paints a sheet by building a throwaway Card with a fresh id, the sheet's origin and a fixed 300
 * × 220 size, then wrapping it in a CardPaper. The paper draws the shadows, then the paper behind,
 * then what lies over it, each layer covering the last.
 */
#include "Composer/CardSheet.h"

#include "Faces/CardPaper.h"
#include "Model/Card.h"

#include <QPainter>

namespace qh {

QMarginsF CardSheet::shadowMargins()
{
    // Left, top, right, bottom: the shadow reaches 28 below and 18 above.
    return { 22, 18, 22, 28 };
}

void CardSheet::paint(QPainter& painter, const QRectF& rect) const
{
    Card blank;
    blank.id = QUuid::createUuid();
    blank.origin = origin;
    blank.branch = -1;
    blank.width = 300;
    blank.height = 220;
    blank.createdAt = QDateTime::currentDateTime();
    const CardPaper paper { FaceData(blank), theme, 0, elevation, focused, false, 1, false };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paper.paintShadows(painter, rect);
    paper.paintBehind(painter, rect);
    paper.paintOver(painter, rect);
    painter.restore();
}

} // namespace qh
