#pragma once

#include "Support/EnumCodec.h"

namespace qh {

// What made a link between two cards.
enum class LinkKind {
    User, // the person connected two cards
    Bridge, // from each of two bridged cards to the bridge card
    Synthesis, // from each card a synthesis was made of to the synthesis card
};

inline constexpr std::pair<LinkKind, const char*> linkKindWords[] = {
    { LinkKind::User, "user" },
    { LinkKind::Bridge, "bridge" },
    { LinkKind::Synthesis, "synthesis" },
};

template<>
inline constexpr EnumCodec<LinkKind> enumCodec<LinkKind> { linkKindWords, LinkKind::User };

} // namespace qh
