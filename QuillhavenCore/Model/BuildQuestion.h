#pragma once

#include "Support/JsonCodec.h"

namespace qh {

// The question a run waits on while its agent waits for the person.
struct BuildQuestion {
    QString text;
    QList<QString> choices; // the answers offered, in order; may be empty

    bool operator==(const BuildQuestion&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("text", text);
        v("choices", choices);
    }
};

} // namespace qh
