#pragma once

#include "Session/HarnessPanel.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The thinking panel's symbols, drawn with strokes in one colour inside a square:
// one per page for its sidebar row, and the close cross.
class PanelSymbol {
public:
    enum class Kind {
        List, // context
        Flag, // waypoints
        Split, // compare
        Target, // goal
        Tray, // other decks
        Cycle, // review
        Close,
    };

    static Kind of(HarnessPanel panel);
    static void paint(QPainter& painter, Kind kind, const QRectF& rect, const QColor& color);
};

} // namespace qh
