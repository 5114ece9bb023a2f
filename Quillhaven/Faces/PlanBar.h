#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/PlanItem.h"

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// How far the agent's own plan has got: one 3-point capsule per item for the first 14,
// sharing the width, full accent when done, faint accent when active, faint ink when
// pending. An empty plan keeps the row's height and shows nothing.
class PlanBar {
public:
    static constexpr qreal height = 3;
    static constexpr int shownItems = 14;

    enum class Fill { Done, Active, Pending };
    struct Layout {
        QRectF rect;
        QList<QRectF> segments;
        QList<Fill> fills;
        QString help; // "3 of 7 planned steps done"; empty for an empty plan
    };

    static Layout layout(const QList<PlanItem>& plan, qreal width, QPointF at);
    static void paint(QPainter& painter, const Layout& bar, const DeckTheme& theme, const QColor& accent);
};

} // namespace qh
