/*
 * Builds the standard fonts for the landing sheet and reader, leaves the spacings at their
 * defaults, and widens the kind letters by 1.8 points.
 */
#include "Landing/LandingStyle.h"

#include "Design/Brand/Brand.h"

namespace qh {

LandingStyle LandingStyle::standard()
{
    LandingStyle style;
    style.title = Brand::display(24);
    style.provenance = Brand::text(12, FontWeight::Medium, true);
    style.kind = Brand::text(10, FontWeight::Bold, false);
    style.kind.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    style.brand = Brand::text(10.5, FontWeight::Medium, true);
    return style;
}

} // namespace qh
