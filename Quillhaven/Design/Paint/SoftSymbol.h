#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The two small symbols of the choice controls, drawn as strokes in the proportions of
// a bold glyph of a text size: the chevron that points down from a closed dropdown and
// the check mark of the chosen row.
class SoftSymbol {
public:
    enum Kind { ChevronDown, Checkmark };

    // The box the symbol takes at a text size in points.
    static QSizeF size(Kind kind, qreal pointSize);
    // Draws it centred in rect.
    static void paint(QPainter& painter, Kind kind, const QRectF& rect, qreal pointSize, const QColor& color);
};

} // namespace qh
