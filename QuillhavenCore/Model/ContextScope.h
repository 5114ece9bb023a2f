#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// Where a ground rule, confirmed decision or rejected direction applies.
struct ContextScope {
    enum class Kind {
        Deck, // the whole deck
        Path, // the route that passes through the owner card
        Run, // steps anchored on the owner build card
    };

    Kind kind = Kind::Deck;
    std::optional<QUuid> ownerID; // where the path begins, or the run's build card

    static ContextScope deck() { return { Kind::Deck, std::nullopt }; }
    static ContextScope path(const QUuid& owner) { return { Kind::Path, owner }; }
    static ContextScope run(const QUuid& owner) { return { Kind::Run, owner }; }
    static QList<Kind> allKinds() { return { Kind::Deck, Kind::Path, Kind::Run }; }

    // "This deck", "This path" or "This run", by kind alone.
    QString displayLabel() const;

    bool operator==(const ContextScope&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("kind", kind);
        v("ownerID", ownerID);
    }
};

inline constexpr std::pair<ContextScope::Kind, const char*> contextScopeKindWords[] = {
    { ContextScope::Kind::Deck, "deck" },
    { ContextScope::Kind::Path, "path" },
    { ContextScope::Kind::Run, "run" },
};

template<>
inline constexpr EnumCodec<ContextScope::Kind> enumCodec<ContextScope::Kind> { contextScopeKindWords };

} // namespace qh
