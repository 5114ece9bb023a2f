#pragma once

#include <QFont>

namespace qh {

// How the dock's tip capsule is laid out and lettered: handed to the tip view by its
// owner, as the theme is.
struct DockTipStyle {
    // Room between the capsule's edge and its line, and between the title and detail.
    qreal padX = 14;
    qreal padY = 9;
    qreal spacing = 8;
    QFont title;
    QFont detail;

    // The tip the dock shows.
    static DockTipStyle standard();
};

} // namespace qh
