#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// The small symbols of the build card's parts, named as the parts name them ("terminal",
// "pencil", "arrow.uturn.backward" …), drawn as strokes and fills centred in a square. A
// name without a drawing of its own is a small ring.
class BuildSymbol {
public:
    // The square a symbol takes at a text size.
    static qreal side(qreal pointSize) { return pointSize * 0.95; }
    static void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);
};

} // namespace qh
