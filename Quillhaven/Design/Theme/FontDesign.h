#pragma once

namespace qh {

// The designs of the system font: the plain sans face, a serif, a rounded face and a
// monospaced one. Which installed family draws each is the face catalog's choice.
enum class FontDesign {
    Default,
    Serif,
    Rounded,
    Monospaced,
};

} // namespace qh
