#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// A web result that a model names in a reply as material a card or text relies on.
struct SourceRef {
    QString url;
    QString title;
    std::optional<QString> claim;

    bool operator==(const SourceRef&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("url", url);
        v("title", title);
        v("claim", claim);
    }
};

} // namespace qh
