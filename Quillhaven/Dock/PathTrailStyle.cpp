#include "Dock/PathTrailStyle.h"

#include "Design/Brand/Brand.h"

namespace qh {

PathTrailStyle PathTrailStyle::standard()
{
    PathTrailStyle style;
    style.crumb = Brand::text(11.5, FontWeight::Medium, false);
    style.currentCrumb = Brand::text(11.5, FontWeight::Semibold, false);
    style.menu = Brand::text(11, FontWeight::Semibold, false);
    style.fork = Brand::text(11.5, FontWeight::Semibold, false);
    return style;
}

} // namespace qh
