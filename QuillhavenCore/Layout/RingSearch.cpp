/*
 * Fills, on first use, the table of candidate offsets that RingSearch::find walks: ring by ring
 * outward, each ring's candidates evenly spaced on a circle of radius ringStep times the ring
 * number.
 */
#include "Layout/RingSearch.h"

#include <cmath>
#include <numbers>

namespace qh {

const RingSearch::Offsets& RingSearch::offsets()
{
    static const Offsets table = [] {
        Offsets t;
        int index = 0;
        for (int ring = 0; ring < maxRings; ++ring) {
            const int count = ring == 0 ? 1 : 8 * ring;
            const double radius = ringStep * ring;
            // index runs on across rings, so ring r starts at 1 + 4·r·(r − 1), in the same order
            // find reads. For example, ring 2 holds 16 candidates 80 points out.
            for (int k = 0; k < count; ++k, ++index) {
                const double angle = double(k) / count * 2 * std::numbers::pi;
                t.at[index] = QPointF(radius * std::cos(angle), radius * std::sin(angle));
            }
        }
        return t;
    }();
    return table;
}

} // namespace qh
