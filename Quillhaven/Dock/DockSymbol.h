#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// The dock's symbols drawn as strokes, named as the controls name them ("minus",
// "doc.badge.plus"), in the proportions of a medium glyph of a text size.
namespace DockSymbol {

bool knows(const QString& name);
// Draws the symbol centred in rect at a text size in points.
void paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color);

} // namespace DockSymbol

} // namespace qh
