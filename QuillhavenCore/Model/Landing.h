#pragma once

#include "Model/ContextReceipt.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// A document landed from chosen cards. cardIDs may name cards that no longer exist.
struct Landing {
    QUuid id;
    QString title;
    QString kind; // the document kind word chosen when landing; free text
    QString markdown;
    QList<QUuid> cardIDs; // the cards it was made from, in the order given
    QDateTime createdAt;
    std::optional<ContextReceipt> contextReceipt;

    bool operator==(const Landing&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("title", title);
        v("kind", kind);
        v("markdown", markdown);
        v("cardIDs", cardIDs);
        v("createdAt", createdAt);
        v("contextReceipt", contextReceipt);
    }
};

} // namespace qh
