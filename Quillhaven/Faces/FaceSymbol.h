#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The few symbols the card controls show, drawn as small strokes sized like a glyph of
// a text size: chevrons, the plus, the up arrow, the turn-over arrow and the circled
// exclamation mark of the review warning.
class FaceSymbol {
public:
    enum Kind { ChevronUp, ChevronDown, Plus, ArrowUp, UturnRight, ExclamationCircle };

    // The square a symbol takes at a text size.
    static qreal side(qreal pointSize) { return pointSize * 0.9; }
    // Draws it centred in rect; `weight` scales the stroke (1 regular, 1.4 bold).
    static void paint(QPainter& painter, Kind kind, const QRectF& rect, qreal pointSize, const QColor& color,
        qreal weight = 1.2);
};

} // namespace qh
