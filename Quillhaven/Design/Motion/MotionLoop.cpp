/*
 * Maps elapsed time onto a looping motion's fraction of its period.
 */
#include "Design/Motion/MotionLoop.h"

#include <algorithm>
#include <cmath>

namespace qh {

double MotionLoop::phase(double seconds, double period)
{
    return std::fmod(std::max(0.0, seconds), period) / period;
}

} // namespace qh
