/*
 * Draws small line symbols by name. Each known name maps to a path on a unit square, and paint
 * scales that path into a centred square and strokes it with round caps and joins. known gates
 * paint, so an unknown name draws nothing. The painter's state is saved and restored around the
 * stroke, so the caller's pen, brush and render hints are kept.
 */
#include "Settings/TabSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

const QStringList& symbolNames()
{
    // This is the list that known checks and paint relies on. It is built once, the first time it
    // is used.
    static const QStringList names { "key", "person.2", "lightbulb", "hammer", "paintpalette", "info.circle",
        "plus", "plus.square.on.square" };
    return names;
}

// Each symbol on a unit square, y down.
QPainterPath symbolPath(const QString& name)
{
    // paint sets no brush, so closed shapes and loose moveTo strokes alike are only outlined,
    // never filled.
    QPainterPath path;
    if (name == u"key") {
        path.addEllipse(QRectF(0.08, 0.3, 0.4, 0.4));
        path.moveTo(0.48, 0.5);
        path.lineTo(0.94, 0.5);
        path.moveTo(0.8, 0.5);
        path.lineTo(0.8, 0.68);
        path.moveTo(0.66, 0.5);
        path.lineTo(0.66, 0.64);
    } else if (name == u"person.2") {
        path.addEllipse(QRectF(0.12, 0.12, 0.3, 0.3));
        path.moveTo(0.02, 0.9);
        path.quadTo(0.27, 0.42, 0.52, 0.9);
        path.addEllipse(QRectF(0.56, 0.18, 0.26, 0.26));
        path.moveTo(0.6, 0.62);
        path.quadTo(0.86, 0.5, 0.98, 0.86);
    } else if (name == u"lightbulb") {
        path.moveTo(0.36, 0.72);
        path.cubicTo(0.1, 0.5, 0.2, 0.04, 0.5, 0.04);
        path.cubicTo(0.8, 0.04, 0.9, 0.5, 0.64, 0.72);
        path.closeSubpath();
        path.moveTo(0.38, 0.84);
        path.lineTo(0.62, 0.84);
        path.moveTo(0.42, 0.96);
        path.lineTo(0.58, 0.96);
    } else if (name == u"hammer") {
        path.moveTo(0.2, 0.12);
        path.lineTo(0.7, 0.12);
        path.lineTo(0.82, 0.26);
        path.lineTo(0.7, 0.36);
        path.lineTo(0.2, 0.36);
        path.closeSubpath();
        path.moveTo(0.45, 0.36);
        path.lineTo(0.45, 0.96);
    } else if (name == u"paintpalette") {
        path.moveTo(0.5, 0.06);
        path.cubicTo(0.1, 0.06, 0.02, 0.5, 0.16, 0.74);
        path.cubicTo(0.3, 0.96, 0.56, 0.7, 0.62, 0.86);
        path.cubicTo(0.72, 1.0, 0.98, 0.8, 0.96, 0.5);
        path.cubicTo(0.94, 0.22, 0.76, 0.06, 0.5, 0.06);
        path.addEllipse(QRectF(0.3, 0.24, 0.1, 0.1));
        path.addEllipse(QRectF(0.56, 0.2, 0.1, 0.1));
        path.addEllipse(QRectF(0.74, 0.42, 0.1, 0.1));
    } else if (name == u"info.circle") {
        path.addEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
        path.moveTo(0.5, 0.44);
        path.lineTo(0.5, 0.74);
        path.addEllipse(QRectF(0.47, 0.26, 0.06, 0.06));
    } else if (name == u"plus") {
        path.moveTo(0.5, 0.1);
        path.lineTo(0.5, 0.9);
        path.moveTo(0.1, 0.5);
        path.lineTo(0.9, 0.5);
    } else if (name == u"plus.square.on.square") {
        path.addRoundedRect(QRectF(0.3, 0.04, 0.66, 0.66), 0.12, 0.12);
        path.moveTo(0.16, 0.3);
        path.lineTo(0.04, 0.3);
        path.lineTo(0.04, 0.96);
        path.lineTo(0.7, 0.96);
        path.lineTo(0.7, 0.84);
        path.moveTo(0.63, 0.2);
        path.lineTo(0.63, 0.54);
        path.moveTo(0.46, 0.37);
        path.lineTo(0.8, 0.37);
    }
    return path;
}

} // namespace

bool TabSymbol::known(const QString& name)
{
    return symbolNames().contains(name);
}

void TabSymbol::paint(
    QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color)
{
    if (!known(name))
        return;
    // The side is the smallest of the rect's width, its height and 1.1 times the point size. For
    // example, a 16×16 rect at 13 points gives 14.3.
    const qreal side = std::min({ rect.width(), rect.height(), pointSize * 1.1 });
    const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QTransform place;
    place.translate(box.left(), box.top());
    // The translate comes first and the scale after it, so a unit point (x, y) lands at (left +
    // x·side, top + y·side). For example, (0.5, 0.5) lands at the box's centre.
    place.scale(side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The pen width grows with the point size but never drops below 1.2. At 13 points it is 1.43,
    // and at 8 points it is 1.2 rather than 0.88.
    QPen pen(color, std::max<qreal>(1.2, pointSize * 0.11));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // Mapping the path, instead of setting a transform on the painter, keeps the pen width in
    // device units so it is not scaled by the side.
    painter.drawPath(place.map(symbolPath(name)));
    painter.restore();
}

} // namespace qh
