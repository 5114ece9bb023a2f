#pragma once

#include "Support/EnumCodec.h"

#include <array>

namespace qh {

// What a card says. The words also arrive from model replies, so reading maps them
// loosely (see cardKindFromLoose) instead of falling back on a fixed case.
enum class CardKind {
    Idea, // an answer, suggestion or possibility; the kind to use when in doubt
    Question, // an open question worth answering
    Constraint, // a real limit
    Counterpoint, // an objection or caveat
    Realization, // a key insight
    Evidence, // a claim supported by supplied material
    Decision, // a choice the person has explicitly confirmed
};

inline constexpr std::pair<CardKind, const char*> cardKindWords[] = {
    { CardKind::Idea, "idea" },
    { CardKind::Question, "question" },
    { CardKind::Constraint, "constraint" },
    { CardKind::Counterpoint, "counterpoint" },
    { CardKind::Realization, "realization" },
    { CardKind::Evidence, "evidence" },
    { CardKind::Decision, "decision" },
};

inline constexpr std::array<CardKind, 7> allCardKinds
    = { CardKind::Idea, CardKind::Question, CardKind::Constraint, CardKind::Counterpoint,
          CardKind::Realization, CardKind::Evidence, CardKind::Decision };

QString cardKindWord(CardKind kind);

// The kind whose word is exactly the text (letter case counts), or nothing.
std::optional<CardKind> cardKindFromWord(QStringView word);

// Any text mapped onto a kind: lower-cased, trimmed of spaces and tabs (not of line
// breaks), then matched against the kinds' words and a few synonyms; anything else,
// the empty text included, is an idea.
CardKind cardKindFromLoose(QStringView text);

template<>
inline constexpr EnumCodec<CardKind> enumCodec<CardKind> { cardKindWords, cardKindFromLoose };

} // namespace qh
