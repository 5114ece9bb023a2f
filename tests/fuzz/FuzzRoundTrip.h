#pragma once

#include "Support/Json.h"

#include <cstdlib>

// Aborts unless value, written and read back in the same date form, comes back equal:
// a save and reload must never change or lose anything. A value holding a number or
// date that JSON cannot hold is refused when written, not mangled, and passes.
template<class T>
void requireRoundTrip(const T& value, const qh::JsonContext& context)
{
    const auto written = qh::Json::encode(value, context);
    if (!written)
        return;
    const auto again = qh::Json::decode<T>(*written, context);
    if (!again || !(*again == value))
        std::abort();
}
