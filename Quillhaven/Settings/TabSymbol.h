#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// The stroke symbols of the settings window, by their names ("key", "person.2",
// "lightbulb", "hammer", "paintpalette", "info.circle", "plus",
// "plus.square.on.square"), drawn in the proportions of a medium glyph of a text size.
// An unknown name draws nothing.
struct TabSymbol {
    static void paint(
        QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color);
    static bool known(const QString& name);
};

} // namespace qh
