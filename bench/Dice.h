#pragma once

#include <QtGlobal>

namespace qh::bench {

// A pseudo-random stream from a fixed seed, so every run builds the same decks.
struct Dice {
    quint32 seed;

    quint32 roll(quint32 sides)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % sides;
    }
};

} // namespace qh::bench
