#pragma once

#include "Support/JsonCodec.h"

namespace qh {

// One item of a coding agent's own to-do plan. Lists of items are shown by position.
struct PlanItem {
    QString text;
    bool done = false;
    bool active = false; // being worked on now

    bool operator==(const PlanItem&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("text", text);
        v("done", done);
        v("active", active);
    }
};

} // namespace qh
