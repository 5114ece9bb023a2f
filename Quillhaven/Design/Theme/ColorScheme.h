#pragma once

namespace qh {

// The light or dark look of a window and its popovers.
enum class ColorScheme {
    Light,
    Dark,
};

} // namespace qh
