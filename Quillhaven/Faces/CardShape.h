#pragma once

#include <QPainterPath>
#include <QRectF>

namespace qh {

// The outline of every card: a rectangle with rounded corners whose top-right corner may
// be cut off diagonally (the dog-ear). The radius is limited to half the smaller side and
// the cut to a third of the width; a fold of 0.5 or less leaves the corner round.
struct CardShape {
    double radius = 16;
    double fold = 0;

    QPainterPath path(const QRectF& rect) const;
};

// The triangle of paper folded over at the dog-ear, its right angle on the face rounded
// over 2 points. Empty for a fold of 0.5 or less; not limited by the width.
struct FoldFlap {
    double fold = 0;

    QPainterPath path(const QRectF& rect) const;
};

// The three corner brackets of a constraint card, legs of 9 points; none at the top right.
struct Brackets {
    static QPainterPath path(const QRectF& rect);
};

} // namespace qh
