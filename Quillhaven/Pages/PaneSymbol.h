#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// The symbols of the page preview pane and its bars, found by name ("scope",
// "clock.arrow.circlepath", "iphone" …) and drawn as strokes centred in a square; a name
// the pane doesn't draw itself is drawn as the table's controls or the build cards draw it.
class PaneSymbol {
public:
    // Draws the symbol centred in rect at a text size in points; `weight` scales the
    // stroke (1 regular, 1.4 semibold, 1.6 bold).
    static void paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
        const QColor& color, qreal weight = 1.4);
};

} // namespace qh
