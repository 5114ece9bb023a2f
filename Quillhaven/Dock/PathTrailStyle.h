#pragma once

#include "Design/Brand/Brand.h"

#include <QSizeF>

namespace qh {

// How the trail of the focused card's path is laid out and lettered: handed to it by
// its owner, as the theme is.
struct PathTrailStyle {
    // Room around the trail's line and between its pieces.
    QSizeF pad { 12, 7 };
    qreal spacing = 7;
    // The width of the leading glyph, of the rule before "Back to fork" (1 point with 2 on
    // each side), and the rule's height.
    qreal glyph = 12;
    qreal rule = 5;
    qreal ruleHeight = 13;
    QFont crumb = Brand::text(11.5, FontWeight::Medium, false);
    QFont currentCrumb = Brand::text(11.5, FontWeight::Semibold, false);
    QFont menu = Brand::text(11, FontWeight::Semibold, false);
    QFont fork = Brand::text(11.5, FontWeight::Semibold, false);
};

} // namespace qh
