#pragma once

#include <QFont>
#include <QSize>

namespace qh {

// How the control dock spaces its groups and letters its zoom readout: handed to it by
// its owner, as the theme is.
struct ControlDockStyle {
    // The room a divider takes between groups: 1 point of rule with 5 on each side.
    QSize divider { 11, 18 };
    QFont readout;
    // The label of the thinking tools button.
    QFont tools;

    // The dock under an open deck.
    static ControlDockStyle standard();
};

} // namespace qh
