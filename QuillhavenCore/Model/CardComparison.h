#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// Alternatives compared against the same criteria; the result is a card of its own.
struct CardComparison {
    QUuid id;
    QString title; // the title of the result card
    QList<QUuid> cardIDs; // the compared alternatives
    QList<QString> criteria;
    std::optional<QUuid> resultCardID;
    QDateTime createdAt;

    bool operator==(const CardComparison&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("title", title);
        v("cardIDs", cardIDs);
        v("criteria", criteria);
        v("resultCardID", resultCardID);
        v("createdAt", createdAt);
    }
};

} // namespace qh
