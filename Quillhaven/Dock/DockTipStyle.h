#pragma once

#include "Design/Brand/Brand.h"

#include <QSizeF>

namespace qh {

// How the dock's tip capsule is laid out and lettered: handed to the tip view by its
// owner, as the theme is.
struct DockTipStyle {
    // Room between the capsule's edge and its line, and between the title and detail.
    QSizeF pad { 14, 9 };
    qreal spacing = 8;
    QFont title = Brand::text(12, FontWeight::Bold, false);
    QFont detail = Brand::text(11.5, FontWeight::Medium, false);
};

} // namespace qh
