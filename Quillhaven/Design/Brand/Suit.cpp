/*
 * Picks the symbol class a card face shows from its kind, origin and three stance flags, and gives
 * each class its translated display name. `of` checks the flags first, then the origin, and falls
 * back to the kind only for origins that carry no suit of their own. `name` maps each value to a
 * string in the "Suit" translation context.
 */
#include "Design/Brand/Suit.h"

#include <QCoreApplication>

namespace qh {

Suit Suit::of(CardKind kind, CardOrigin origin, bool decided, bool groundRule, bool setAside)
{
    // The checks run in order of precedence, so a decided ground rule is a Rule and never a
    // Decision, and a set-aside decision is SetAside.
    if (groundRule)
        return Rule;
    if (setAside)
        return SetAside;
    if (decided)
        return Decision;
    // The origin outranks the kind: a Question card made by the person comes back as Mine, not
    // Question.
    switch (origin) {
    case CardOrigin::User:
        return Mine;
    case CardOrigin::Bridge:
        return Bridge;
    case CardOrigin::Synthesis:
        return Synthesis;
    case CardOrigin::Source:
        return Source;
    case CardOrigin::Echo:
        return Echo;
    case CardOrigin::Build:
        return Build;
    // These three origins have no suit of their own, so control falls through to the kind switch.
    case CardOrigin::Root:
    case CardOrigin::Ai:
    case CardOrigin::Landing:
        break;
    }
    switch (kind) {
    case CardKind::Idea:
        return Idea;
    case CardKind::Question:
        return Question;
    case CardKind::Constraint:
        return Constraint;
    case CardKind::Counterpoint:
        return Counterpoint;
    case CardKind::Realization:
        return Realization;
    case CardKind::Evidence:
        return Evidence;
    case CardKind::Decision:
        return Decision;
    }
    // Reached only for a kind value outside the listed enumerators.
    return Idea;
}

QString Suit::name() const
{
    switch (m_value) {
    case Idea:
        return QCoreApplication::translate("Suit", "Idea");
    case Question:
        return QCoreApplication::translate("Suit", "Question");
    case Constraint:
        return QCoreApplication::translate("Suit", "Constraint");
    case Counterpoint:
        return QCoreApplication::translate("Suit", "Counterpoint");
    case Realization:
        return QCoreApplication::translate("Suit", "Realization");
    case Evidence:
        return QCoreApplication::translate("Suit", "Evidence");
    case Decision:
        return QCoreApplication::translate("Suit", "Decision");
    case Bridge:
        return QCoreApplication::translate("Suit", "Bridge");
    case Mine:
        // Mine is shown to the person as "Yours".
        return QCoreApplication::translate("Suit", "Yours");
    case Synthesis:
        return QCoreApplication::translate("Suit", "Synthesis");
    case Rule:
        return QCoreApplication::translate("Suit", "Ground rule");
    case SetAside:
        return QCoreApplication::translate("Suit", "Set aside");
    case Source:
        return QCoreApplication::translate("Suit", "Source");
    case Echo:
        return QCoreApplication::translate("Suit", "Echo");
    case Build:
        return QCoreApplication::translate("Suit", "Build");
    }
    // Reached only for a value outside the enum; the name is then empty.
    return {};
}

} // namespace qh
