#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Faces/FaceText.h"
#include "Faces/StepLine.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace qh {

// The live block of a queued or running build: the headline sentence and the run's last
// three working steps, in a block of fixed height so that steps coming and going never
// change the card's height.
class LiveSteps {
public:
    static constexpr qreal blockHeight = 104;
    static constexpr qreal above = 10;

    struct Layout {
        QRectF rect; // the block, without the space above it
        FaceText headline;
        QPointF headlineAt;
        QList<StepLine::Layout> rows;
    };

    static Layout layout(const BuildFace& build, const DeckTheme& theme, qreal width, QPointF at);
    static void paint(QPainter& painter, const Layout& block, const DeckTheme& theme, const QColor& accent);
};

} // namespace qh
