#pragma once

namespace qh {

// How much of a card the zoom allows: the full face, the compact face with its first
// sentence, or the compact face with the title alone.
enum class LOD {
    Full,
    Summary,
    Title,
};

} // namespace qh
