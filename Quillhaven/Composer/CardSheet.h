#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/CardOrigin.h"

#include <QMarginsF>
#include <QRectF>

class QPainter;

namespace qh {

// The card paper under what is not yet a card on the table (the composer, the key card,
// the draft and the starting-thought editor): the paper of a blank card that never
// enters a deck, of the given origin, with its shadows, unfolded and unselected.
struct CardSheet {
    DeckTheme theme;
    CardOrigin origin = CardOrigin::Root;
    qreal elevation = 0.5;
    bool focused = false;

    void paint(QPainter& painter, const QRectF& rect) const;

    // Room the shadows reach past the sheet.
    static QMarginsF shadowMargins();
};

} // namespace qh
