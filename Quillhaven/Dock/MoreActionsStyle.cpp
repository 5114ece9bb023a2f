#include "Dock/MoreActionsStyle.h"

#include "Design/Brand/Brand.h"

namespace qh {

MoreActionsStyle MoreActionsStyle::standard()
{
    MoreActionsStyle style;
    style.heading = Brand::text(10.5, FontWeight::Bold, false);
    style.heading.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    style.title = Brand::text(12.5, FontWeight::Semibold, false);
    style.key = Brand::text(11, FontWeight::Bold, false);
    return style;
}

} // namespace qh
