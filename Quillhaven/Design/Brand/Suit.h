#pragma once

#include "Model/CardKind.h"
#include "Model/CardOrigin.h"

#include <QString>

namespace qh {

// The symbol class of a card: what it is at a glance, by its kind, where it came from or
// the stance the person took on it. The first seven follow the card kinds in order.
class Suit {
public:
    enum Value {
        Idea,
        Question,
        Constraint,
        Counterpoint,
        Realization,
        Evidence,
        Decision,
        Bridge,
        Mine,
        Synthesis,
        Rule,
        SetAside,
        Source,
        Echo,
        Build,
    };
    static constexpr int count = Build + 1;

    constexpr Suit(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // The suit of a card face: a ground rule, then a set-aside direction, then a decision
    // win over everything; then cards from the person, bridges, syntheses, sources, echoes
    // and builds take their origin's suit; root, dealt and landed cards take their kind's.
    static Suit of(CardKind kind, CardOrigin origin, bool decided, bool groundRule, bool setAside);

    // The name a mark is announced and explained by ("Idea", "Yours", "Ground rule" …).
    QString name() const;

private:
    Value m_value;
};

} // namespace qh
