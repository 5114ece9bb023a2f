#pragma once

namespace qh {

// How card paper shows the card's branch colour; the card paper draws each mark.
enum class BranchEdge {
    Crown,
    Band,
    Hairline,
    Header,
    Rule,
};

} // namespace qh
