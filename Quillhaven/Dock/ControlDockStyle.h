#pragma once

#include "Design/Brand/Brand.h"

#include <QSize>

namespace qh {

// How the control dock under an open deck spaces its groups and letters its zoom
// readout: handed to it by its owner, as the theme is.
struct ControlDockStyle {
    // The room a divider takes between groups: 1 point of rule with 5 on each side.
    QSize divider { 11, 18 };
    QFont readout = Brand::text(11.5, FontWeight::Semibold, false);
    // The label of the thinking tools button.
    QFont tools = Brand::text(12, FontWeight::Semibold, false);
};

} // namespace qh
