#pragma once

#include <QFont>

namespace qh {

// How the trail of the focused card's path is laid out and lettered: handed to it by
// its owner, as the theme is.
struct PathTrailStyle {
    // Room around the trail's line and between its pieces.
    qreal padX = 12;
    qreal padY = 7;
    qreal spacing = 7;
    // The width of the leading glyph, of the rule before "Back to fork" (1 point with 2 on
    // each side), and the rule's height.
    qreal glyph = 12;
    qreal rule = 5;
    qreal ruleHeight = 13;
    QFont crumb;
    QFont currentCrumb;
    QFont menu;
    QFont fork;

    // The trail the dock shows.
    static PathTrailStyle standard();
};

} // namespace qh
