#pragma once

#include "Design/DeckTheme.h"

#include <QMarginsF>
#include <QRectF>

class QPainter;

namespace qh {

// The card paper under the composer's editors and cards that are not yet cards (the
// composer, the key card, the draft and the starting-thought editor): the theme's card
// colour with its grain and outline, lifted by a soft shadow that grows with the
// elevation. A focused sheet draws its outline in ink.
struct CardSheet {
    DeckTheme theme;
    qreal elevation = 0.5;
    bool focused = false;

    void paint(QPainter& painter, const QRectF& rect) const;

    // Room the shadow reaches past the sheet.
    static QMarginsF shadowMargins();
};

} // namespace qh
