#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceText.h"
#include "Model/BuildStep.h"

#include <QRectF>

class QPainter;

namespace qh {

// One step row, 17 points high: the step's icon and its title on one line, cut at the
// tail; the title in the problem colour when the step failed.
class StepLine {
public:
    static constexpr qreal height = 17;

    struct Layout {
        BuildStep step;
        QRectF rect;
        QRectF icon;
        FaceText title;
        QPointF titleAt;
    };

    static Layout layout(const BuildStep& step, const DeckTheme& theme, qreal width, QPointF at);
    static void paint(QPainter& painter, const Layout& row, const DeckTheme& theme, const QColor& accent);
};

} // namespace qh
