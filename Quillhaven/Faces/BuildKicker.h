#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Faces/FaceText.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The kicker line of a build card: a leading mark (the working dot while the run works,
// else the hammer) and the state, the way and the agent in capitals, coloured by state.
class BuildKicker {
public:
    struct Layout {
        QRectF rect;
        QRectF mark; // the hammer's 9 × 10 frame, or the working dot's 11 × 11
        bool working = false; // the working dot, painted over the card's still image
        FaceText text;
        QPointF textAt;
        QColor color;
    };

    // The sentence before upper-casing: "Building · Claude Code", "Verified · Codex · 45s" …
    static QString text(const BuildFace& build);
    static QColor color(const BuildFace& build, const DeckTheme& theme, const QColor& ink);
    static Layout layout(
        const BuildFace& build, const DeckTheme& theme, const QColor& ink, qreal width, QPointF at);
    static void paint(QPainter& painter, const Layout& kicker);
};

} // namespace qh
