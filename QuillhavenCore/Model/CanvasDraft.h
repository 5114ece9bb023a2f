#pragma once

#include "Model/CardKind.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// A card as a coding agent drafts it in a tool call, before it becomes a deck card.
struct CanvasDraft {
    struct FollowUp {
        QString label; // the follow-up question
        std::optional<QString> op; // carried into the door's operation unchanged

        bool operator==(const FollowUp&) const = default;

        template<class V>
        void describe(V& v)
        {
            v("label", label);
            v("op", op);
        }
    };

    std::optional<CardKind> type; // read loosely, as stored card kinds are
    QString title;
    QString body;
    std::optional<QString> door; // the question that leads from the parent to this card
    std::optional<QList<FollowUp>> doors;
    std::optional<bool> ends; // this card ends its line of thought

    bool operator==(const CanvasDraft&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("type", type);
        v("title", title);
        v("body", body);
        v("door", door);
        v("doors", doors);
        v("ends", ends);
    }
};

} // namespace qh
