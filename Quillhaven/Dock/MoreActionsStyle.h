#pragma once

#include <QFont>
#include <QSizeF>

namespace qh {

// How the rows under the strip's More are laid out and lettered: handed to them by
// their owner, as the theme is.
struct MoreActionsStyle {
    // Room around the rows, between them, and inside each.
    qreal pad = 10;
    qreal rowSpacing = 2;
    QSizeF rowPad { 10, 6 };
    // The rule between the actions and the tips: 5 above, 1 of rule, 5 below.
    qreal separatorBlock = 11;
    QFont heading;
    QFont title;
    QFont key;

    // The rows the strip's More opens.
    static MoreActionsStyle standard();
};

} // namespace qh
