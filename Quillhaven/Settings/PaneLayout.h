#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Design/Theme/FontWeight.h"

#include <QList>
#include <QMargins>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace qh {

class SoftText;

// The few shapes every settings pane is built from.
namespace PaneLayout {

// A widget laying out `pieces` side by side, centred on their height, `spacing` apart
// within `margins`; a null piece is a flexible space.
QWidget* line(const QList<QWidget*>& pieces, int spacing, QMargins margins = {});
// A column of `pieces`, leading-aligned, `spacing` apart, within `margins`.
QWidget* column(const QList<QWidget*>& pieces, int spacing, QMargins margins = {});
// A hairline in the theme's rule colour, `leading` points in from the leading edge.
QWidget* hairline(const DeckTheme& theme, int leading = 16);
// Brand text, wrapping.
SoftText* text(const QString& text, qreal size, FontWeight weight, const QColor& color, bool italic = false);

} // namespace PaneLayout
} // namespace qh
