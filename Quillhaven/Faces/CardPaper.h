#pragma once

#include "Design/Brand/Suit.h"
#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceData.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <algorithm>

class QPainter;

namespace qh {

// The sheet every drawn card lies on: the fill that tells the person's cards from dealt
// ones, a sheen, the grain, the branch crown or the starting card's copper glow, the
// folded stack under a collapsed card with its count, the outline, rings, suit badge,
// constraint brackets and the dog-eared corner. It only paints: behind the face, over
// it, and the shadows (which the canvas's image cache draws itself, so a cached card
// image holds no shadow).
struct CardPaper {
    struct Shadow {
        QColor color;
        double blur = 0;
        QPointF offset;
    };

    FaceData data;
    DeckTheme theme;
    double fold = 0; // the dog-ear's size; 0 for a round corner
    double elevation = 0; // how far the card is lifted; drives the shadows
    bool focused = false;
    bool selected = false;
    double markScale = 1; // the crown's and badge's scale
    bool hovering = false;
    // The marks over the face come from an image kept for their look, size and scale, laid
    // on the paper's whole device pixel as the paper is: for a painter that draws
    // thousands of like cards at rest (the picture, the film).
    bool keptMarks = false;

    double paperLift() const { return elevation + (hovering ? 0.45 : 0); }
    QColor branchColor() const;
    QColor strokeColor() const;
    double strokeWidth() const;
    QColor suitColor(Suit suit) const;
    // The face over the paper is drawn at this opacity (set-aside cards are faded).
    double faceOpacity() const { return data.setAside ? 0.55 : 1; }
    bool showsBadge() const;
    bool showsBrackets() const;
    // The badge's top-left corner in a frame.
    QPointF badgeAt(const QRectF& frame) const;

    // Contact, ambient and the focus glow, in that order; clear ones are left out.
    QList<Shadow> shadows() const;
    void paintShadows(QPainter& painter, const QRectF& frame) const;
    // The paper and the folded stack: everything beneath the face.
    void paintBehind(QPainter& painter, const QRectF& frame) const;
    // Where paintBehind covers whatever lay beneath whole, at full opacity: the frame but
    // for its corners' reach, as three rectangles that don't overlap, the middle rows as
    // wide as the frame and the rows above and below them. None where the paper lets
    // anything through.
    QList<QRectF> coversWhole(const QRectF& frame) const
    {
        return coversWhole(frame, theme, data.origin, fold);
    }
    static QList<QRectF> coversWhole(
        const QRectF& frame, const DeckTheme& theme, CardOrigin origin, double fold);
    // The count badge, outline, rings, marks and flap: everything over the face.
    void paintOver(QPainter& painter, const QRectF& frame) const;
    // The count badge's spoken label, with no singular form.
    static QString foldedLabel(int count) { return QStringLiteral("%1 cards folded").arg(count); }
    // How far the paper's drawing reaches past the frame on each side (stack and badge).
    static constexpr double reach = 20;

    // How far paintBehind and paintOver reach above the frame at `scale` device pixels a
    // point: only the outline and the dog-ear's shadow (the stack and the count lie below
    // and to the right), under a point, and their antialiasing and whole pixels.
    static double reachAbove(double scale) { return std::min(reach, 2 + 3 / scale); }
};

} // namespace qh
