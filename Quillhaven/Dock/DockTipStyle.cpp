/*
 * Builds the tip's fonts: a 12-point bold title and an 11.5-point medium detail; pad and spacing
 * keep their defaults.
 */
#include "Dock/DockTipStyle.h"

#include "Design/Brand/Brand.h"

namespace qh {

DockTipStyle DockTipStyle::standard()
{
    DockTipStyle style;
    style.title = Brand::text(12, FontWeight::Bold, false);
    style.detail = Brand::text(11.5, FontWeight::Medium, false);
    return style;
}

} // namespace qh
