#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/CardChip.h"
#include "Faces/FaceText.h"
#include "Model/BuildQuestion.h"

#include <QRectF>

class QPainter;

namespace qh {

// The banner of a run that waits for the person: "WAITING FOR YOU", the question in up
// to two lines, and the prominent "Show" chip that leads to the question's card. The
// answer is given there, not here; its choices are not shown.
class WaitingForYou {
public:
    struct Layout {
        QRectF rect; // with the 10 points above the banner
        QRectF banner;
        QRectF icon;
        FaceText label;
        QPointF labelAt;
        FaceText question;
        QPointF questionAt;
        CardChip::Layout show;
    };

    static Layout layout(const BuildQuestion& question, const DeckTheme& theme, qreal width, QPointF at);
    static void paint(QPainter& painter, const Layout& banner, const DeckTheme& theme, const QColor& accent);
};

} // namespace qh
