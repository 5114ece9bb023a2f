#pragma once

#include "Support/CancellationToken.h"

#include <chrono>
#include <functional>

namespace qh {

// Waits for a while, ending at once when the token is cancelled; true when the whole
// time passed. The dealer's wait after a rate limit and the offline provider's pacing take
// one, so tests can hand in a pause that only records what was asked.
using Pause = std::function<bool(std::chrono::nanoseconds, const CancellationToken&)>;

// The real pause: blocks the calling thread.
bool pauseFor(std::chrono::nanoseconds duration, const CancellationToken& token);

} // namespace qh
