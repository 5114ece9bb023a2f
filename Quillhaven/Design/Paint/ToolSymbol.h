#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace qh {

// The symbols of the controls laid over the table (the top bar, its popovers, the dock and
// the legend, the settings window), drawn as strokes in the proportions of a glyph of a text size, like the
// card faces' symbols. Each is found by its name in one table, so a control names the symbol it shows
// ("magnifyingglass", "plus", "square.and.pencil" …) and a new control adds a row.
class ToolSymbol {
public:
    // Whether the table draws a symbol of that name.
    static bool has(const QString& name);
    // Every name the table draws, in table order.
    static QStringList names();
    // The square a symbol takes at a text size in points.
    static qreal side(qreal pointSize) { return pointSize * 1.05; }
    // Draws the named symbol centred in rect; `weight` scales the stroke (1 regular,
    // 1.25 medium, 1.4 semibold, 1.6 bold). An unknown name draws nothing and returns false.
    static bool paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
        const QColor& color, qreal weight = 1.0);
};

} // namespace qh
