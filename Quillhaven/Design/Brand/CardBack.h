#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <optional>

namespace qh {

// The face-down card shown where a card is on its way: the theme's paper with a fine
// cross-hatch, a double inner border and the logo in an oval medallion, with an optional
// label and note in small capsules. It fills whatever rectangle it is given.
//
// A waiting back breathes: its owner caches the painted back and draws the image at
// breathingOpacity() of the time since the back came on screen.
struct CardBack {
    DeckTheme theme;
    QString label; // the line under the medallion; empty shows none
    std::optional<QString> note; // the small note under the label; even an empty one shows its capsule

    // Paints the back and, beneath it, its shadow, which reaches past rect by
    // shadowMargins().
    void paint(QPainter& painter, const QRectF& rect) const;

    // What the back is announced as: "Dealing: " and the label, or "A card is on its way".
    QString accessibleName() const;

    static QMarginsF shadowMargins();

    // The opacity of a breathing back `seconds` after it came on screen: from 0.72 up to 1
    // and back every 2.2 s, easing in and out. Under Reduce Motion it stays at 0.72. A back
    // that is not breathing is drawn at 1.
    static double breathingOpacity(double seconds, bool reduceMotion);

    // The hatch's opacity of ink: stronger on dark paper.
    static double hatchOpacity(bool dark) { return dark ? 0.06 : 0.045; }
};

} // namespace qh
