/*
 * Builds the control dock's standard style: the readout and tools labels in semibold brand text,
 * with the divider left at its default.
 */
#include "Dock/ControlDockStyle.h"

#include "Design/Brand/Brand.h"

namespace qh {

ControlDockStyle ControlDockStyle::standard()
{
    ControlDockStyle style;
    style.readout = Brand::text(11.5, FontWeight::Semibold, false);
    style.tools = Brand::text(12, FontWeight::Semibold, false);
    return style;
}

} // namespace qh
