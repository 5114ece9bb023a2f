/*
 * Checks MenuRules::enabled against a table of deck states. Each case builds a ProjectSession from
 * the deck deckFor makes, or leaves the session empty, then sets focus and selection through
 * SessionStage's view. Every command in the full list is then compared with the case's enabled
 * list, so any command a case leaves out must come back disabled.
 */
#include "Shell/MenuCommand.h"
#include "app/Session/SessionStage.h"

#include "app/Session/SessionTestSupport.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::sessiontest;

namespace {

// None means no session at all; deckFor is never reached for it because the loop skips making a
// session.
enum class Deck { None, Empty, RootOnly, Three };

Project deckFor(Deck deck)
{
    switch (deck) {
    // Empty is a newly created project, not a settled deck like the other two.
    case Deck::Empty:
        return Project::create(QUuid::createUuid(), QStringLiteral("New project"), test::testTime());
    case Deck::RootOnly:
        return settledDeck(QStringLiteral("Root only"), { "Root thought" });
    case Deck::None:
    case Deck::Three:
        break;
    }
    // Three and, by fall-through, None share this deck: a root card and two more, which the cases
    // pick from after sorting their keys.
    return settledDeck(QStringLiteral("Three"), { "Root thought", "First", "Second" });
}

} // namespace

// Which commands each state of the deck allows.
TEST(MenuRulesTest, EnabledStatesFollowTheDeckFocusAndSelection)
{
    using C = MenuCommand;
    struct Case {
        const char* name;
        Deck deck;
        bool focus;
        // How many of the sorted card ids, counted from the front, go into the selection.
        int selected;
        QList<C> enabled; // every other command is disabled
    };
    // Enabled in every case that has a root card, whatever the focus or selection.
    const QList<C> anyDeckWithRoot = { C::TidyUp, C::DealAnotherDirection, C::LandThis, C::LookForBridges };
    // Commands that need a focused card; only the focused case lists them.
    const QList<C> onFocus = { C::Open, C::TurnOver, C::Keep, C::Reply, C::AddOwnDoor, C::DealDifferentDoors,
        C::MarkDecision, C::MakeGroundRule, C::SetAside, C::CollapseBranch, C::FrameBranch };
    const Case cases[] = {
        { "no deck", Deck::None, false, 0, {} },
        { "an empty deck shows the composer", Deck::Empty, false, 0, {} },
        { "only the root card", Deck::RootOnly, false, 0,
            anyDeckWithRoot + QList<C> { C::Export, C::WriteNewCard } },
        { "a card focused, nothing selected", Deck::Three, true, 0,
            anyDeckWithRoot + onFocus + QList<C> { C::Export, C::WriteNewCard, C::ReplayProject } },
        { "two selected, no focus", Deck::Three, false, 2,
            anyDeckWithRoot
                + QList<C> { C::Export, C::WriteNewCard, C::ReplayProject, C::Keep, C::DeleteSelectedCards,
                    C::ConnectSelected, C::MakeSense } },
        { "three selected, no focus", Deck::Three, false, 3,
            anyDeckWithRoot
                + QList<C> { C::Export, C::WriteNewCard, C::ReplayProject, C::Keep, C::DeleteSelectedCards,
                    C::MakeSense } },
    };
    // Every command the loop checks; a command missing from this list is never checked in any
    // case.
    const QList<C> all = { C::Export, C::DeleteSelectedCards, C::TidyUp, C::Open, C::TurnOver, C::Keep,
        C::Reply, C::AddOwnDoor, C::DealDifferentDoors, C::MarkDecision, C::MakeGroundRule, C::SetAside,
        C::CollapseBranch, C::FrameBranch, C::WriteNewCard, C::DealAnotherDirection, C::ConnectSelected,
        C::MakeSense, C::LandThis, C::LookForBridges, C::ReplayProject };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        ManualClock clock;
        std::unique_ptr<ProjectSession> session;
        if (c.deck != Deck::None) {
            session = std::make_unique<ProjectSession>(deckFor(c.deck), host, clock);
            // Sorted keys make focus and selection pick the same cards on every run; the front id
            // is the first in key order, not necessarily the root.
            const QList<QUuid> ids = session->project().cards.sortedKeys();
            if (c.focus)
                SessionStage::view(*session).setFocusID(ids.front());
            // Selection is set in every case, to an empty set when selected is 0; ids.begin() +
            // selected needs selected to be no more than the deck's three cards.
            SessionStage::view(*session).setSelection(QSet<QUuid>(ids.begin(), ids.begin() + c.selected));
        }
        for (C command : all) {
            SCOPED_TRACE(int(command));
            // For Deck::None session.get() is null, and the expected list is empty, so enabled
            // must disable every command without a session.
            EXPECT_EQ(MenuRules::enabled(command, session.get()), c.enabled.contains(command));
        }
    }
}
