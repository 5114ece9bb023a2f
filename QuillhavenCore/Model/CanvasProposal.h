#pragma once

#include "Model/CanvasDraft.h"
#include "Model/ContextReceipt.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// A batch of typed changes to the person's card table that a running agent asks for,
// stored on the review card until the person answers.
struct CanvasProposal {
    enum class Kind {
        Connect,
        Branch,
        Merge,
        Archive,
    };

    struct Change {
        Kind op = Kind::Connect;
        std::optional<QUuid> from;
        std::optional<QUuid> to;
        std::optional<QList<QUuid>> cards; // the sources of a merge; parsed changes always carry it
        std::optional<CanvasDraft> card; // the new card of a branch or merge
        std::optional<QString> door; // the question leading from the parent to the new card
        std::optional<QString> reason;

        bool operator==(const Change&) const = default;

        template<class V>
        void describe(V& v)
        {
            v("op", op);
            v("from", from);
            v("to", to);
            v("cards", cards);
            v("card", card);
            v("door", door);
            v("reason", reason);
        }
    };

    QUuid id;
    QString summary;
    QUuid runID; // the build card of the run that made the proposal
    QList<Change> changes;
    std::optional<ContextReceipt> receipt; // the context the proposal is reviewed against

    bool operator==(const CanvasProposal&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("summary", summary);
        v("runID", runID);
        v("changes", changes);
        v("receipt", receipt);
    }
};

inline constexpr std::pair<CanvasProposal::Kind, const char*> canvasProposalKindWords[] = {
    { CanvasProposal::Kind::Connect, "connect" },
    { CanvasProposal::Kind::Branch, "branch" },
    { CanvasProposal::Kind::Merge, "merge" },
    { CanvasProposal::Kind::Archive, "archive" },
};

template<>
inline constexpr EnumCodec<CanvasProposal::Kind> enumCodec<CanvasProposal::Kind> { canvasProposalKindWords };

} // namespace qh
