#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"

#include <QColor>
#include <QPointF>

namespace qh::test {

// A table point of plain paper on a card: halfway down, in the margin left of its text.
inline QPointF paperProbe(const Card& card)
{
    const QRectF frame = card.frame();
    return { frame.left() + 10, frame.center().y() };
}

// How far a pixel lies from the table's colour toward the card's paper: 0 on the table,
// 1 on the paper's own colour. Paper is shaded and grained and close to the table's
// colour in light themes, so tests ask for a good part of the way.
inline double towardPaper(const QColor& seen, const Card& card, const DeckTheme& theme)
{
    const QColor paper = card.origin == CardOrigin::Root ? theme.rootStyle().card : theme.card;
    const QColor& table = theme.canvas;
    const double axis[3] = { double(paper.red() - table.red()), double(paper.green() - table.green()),
        double(paper.blue() - table.blue()) };
    const double offset[3] = { double(seen.red() - table.red()), double(seen.green() - table.green()),
        double(seen.blue() - table.blue()) };
    const double length = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    return length > 0 ? (axis[0] * offset[0] + axis[1] * offset[1] + axis[2] * offset[2]) / length : 0;
}

inline bool looksLikePaper(const QColor& seen, const Card& card, const DeckTheme& theme)
{
    return towardPaper(seen, card, theme) > 0.3;
}

} // namespace qh::test
