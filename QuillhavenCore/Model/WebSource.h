#pragma once

#include "Support/JsonCodec.h"

namespace qh {

// One web citation on a card. Its identity in lists is its address, so two citations of
// one page share an id while still comparing unequal when anything else differs.
struct WebSource {
    QString url;
    QString title;
    QString domain;
    QString snippet;
    QString claim; // what the page is cited for

    const QString& id() const { return url; }

    bool operator==(const WebSource&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("url", url);
        v("title", title);
        v("domain", domain);
        v("snippet", snippet);
        v("claim", claim);
    }
};

} // namespace qh
