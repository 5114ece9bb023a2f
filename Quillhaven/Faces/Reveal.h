#pragma once

namespace qh {

// Which parts of a face being dealt show yet. A hidden part keeps its place on the face,
// so revealing never changes a card's height.
struct Reveal {
    bool title = true;
    bool body = true;
    bool doors = true;

    static constexpr Reveal all() { return { true, true, true }; }
    static constexpr Reveal none() { return { false, false, false }; }

    bool operator==(const Reveal&) const = default;
};

} // namespace qh
