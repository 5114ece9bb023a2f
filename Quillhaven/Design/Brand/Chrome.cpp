/*
 * Builds both chrome fonts from the brand text face at fixed sizes and weights, upright.
 */
#include "Design/Brand/Chrome.h"

#include "Design/Brand/Brand.h"

namespace qh::Chrome {

QFont label()
{
    return Brand::text(12.5, FontWeight::Semibold, false);
}

QFont small()
{
    return Brand::text(11.5, FontWeight::Medium, false);
}

} // namespace qh::Chrome
