#pragma once

#include "Model/LinkKind.h"
#include "Support/JsonCodec.h"

namespace qh {

// A connection between two cards of a deck, apart from the tree that parentID draws.
struct Link {
    QUuid id;
    QUuid from;
    QUuid to;
    LinkKind kind = LinkKind::User;

    bool operator==(const Link&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("from", from);
        v("to", to);
        v("kind", kind);
    }
};

} // namespace qh
