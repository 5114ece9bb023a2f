#pragma once

#include "Support/EnumCodec.h"

namespace qh {

// What made a card.
enum class CardOrigin {
    Root, // the starting-thought card of a deck
    Ai, // dealt by a model
    User, // written by the person
    Bridge, // a bridge found between two branches
    Synthesis, // made from a selection the person chose to make sense of
    Source, // dealt from a source the person brought in
    Echo, // brought from a card of another project
    Build, // the card of a coding agent's build run
    Landing, // a card made for a landed document (older decks)
};

inline constexpr std::pair<CardOrigin, const char*> cardOriginWords[] = {
    { CardOrigin::Root, "root" },
    { CardOrigin::Ai, "ai" },
    { CardOrigin::User, "user" },
    { CardOrigin::Bridge, "bridge" },
    { CardOrigin::Synthesis, "synthesis" },
    { CardOrigin::Source, "source" },
    { CardOrigin::Echo, "echo" },
    { CardOrigin::Build, "build" },
    { CardOrigin::Landing, "landing" },
};

template<>
inline constexpr EnumCodec<CardOrigin> enumCodec<CardOrigin> { cardOriginWords, CardOrigin::Ai };

} // namespace qh
