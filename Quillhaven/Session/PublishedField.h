#pragma once

#include "Session/Motion.h"

#include <utility>

namespace qh {

// How every published field of the session is assigned: the value is stored, and the
// owner's listeners hear `signal` with the motion of the change only when it really
// changed; an equal value is stored silently.
template<class Owner, class T, class Signal>
void publishField(Owner& owner, T& field, T value, Signal signal, const Motion& motion)
{
    if (field == value) {
        field = std::move(value);
        return;
    }
    field = std::move(value);
    Q_EMIT(owner.*signal)(motion);
}

// The same for a field whose signal carries no motion.
template<class Owner, class T, class Signal>
void publishField(Owner& owner, T& field, T value, Signal signal)
{
    if (field == value) {
        field = std::move(value);
        return;
    }
    field = std::move(value);
    Q_EMIT(owner.*signal)();
}

} // namespace qh
