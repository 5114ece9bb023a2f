#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// Material an agent attached to its run for the person to inspect. It never enters the
// verdict: only the acceptance checks do.
struct BuildEvidence {
    QUuid id;
    QString title;
    QString detail;
    std::optional<QString> location; // a path inside the folder, or an http(s) address
    QList<QString> criteria; // the criteria the agent says it bears on
    QDateTime createdAt;

    bool operator==(const BuildEvidence&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("title", title);
        v("detail", detail);
        v("location", location);
        v("criteria", criteria);
        v("createdAt", createdAt);
    }
};

} // namespace qh
