/*
 * Tests the command catalogue, the table behind the menu bar, card menu, strip and card face
 * commands, using ProjectSession objects built on a fake host and a manual clock. It checks which
 * commands are enabled for each deck, focus and selection state. It also checks each command's key
 * and titles in every place, and how titles follow a card's marks and build run. Running a command
 * is observed through the deck or through the host's recorded build, stop and build action lists.
 */
#include "Session/CommandCatalogue.h"
#include "app/Session/SessionStage.h"

#include "app/Session/SessionTestSupport.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::sessiontest;

namespace {

// The deck states the enabled-state table walks through; None means no session at all.
enum class Deck { None, Empty, RootOnly, Three };

// Empty is a project with no cards and RootOnly a single card. None and Three both fall through to
// a three-card deck, though the None case never builds a session.
Project deckFor(Deck deck)
{
    switch (deck) {
    case Deck::Empty:
        return Project::create(QUuid::createUuid(), QStringLiteral("New project"), test::testTime());
    case Deck::RootOnly:
        return settledDeck(QStringLiteral("Root only"), { "Root thought" });
    case Deck::None:
    case Deck::Three:
        break;
    }
    return settledDeck(QStringLiteral("Three"), { "Root thought", "First", "Second" });
}

} // namespace

// Which of the menu bar's commands each state of the deck allows.
TEST(CommandCatalogue, EnabledStatesFollowTheDeckFocusAndSelection)
{
    using C = CommandID;
    // One state: the deck, whether the first card by sorted id is focused, how many cards by
    // sorted id are selected, and the commands that must be enabled.
    struct Case {
        const char* name;
        Deck deck;
        bool focus;
        int selected;
        QList<C> enabled; // every other command is disabled
    };
    // Enabled on any deck with a root card, whatever the focus or selection.
    const QList<C> anyDeckWithRoot = { C::TidyUp, C::DealAnotherDirection, C::LandThis, C::LookForBridges };
    // Enabled only while a card is focused.
    const QList<C> onFocus = { C::Open, C::TurnOver, C::Keep, C::Reply, C::OwnDoor, C::DealDifferentDoors,
        C::Decision, C::GroundRule, C::SetAside, C::Branch, C::FrameBranch };
    // No deck and an empty deck enable nothing. A root-only deck adds Export and WriteNewCard but
    // not ReplayProject, and a focus adds onFocus. Two selected cards add Keep, Delete, Connect
    // and MakeSense; three lose Connect.
    const Case cases[] = {
        { "no deck", Deck::None, false, 0, {} },
        { "an empty deck shows the composer", Deck::Empty, false, 0, {} },
        { "only the root card", Deck::RootOnly, false, 0,
            anyDeckWithRoot + QList<C> { C::Export, C::WriteNewCard } },
        { "a card focused, nothing selected", Deck::Three, true, 0,
            anyDeckWithRoot + onFocus + QList<C> { C::Export, C::WriteNewCard, C::ReplayProject } },
        { "two selected, no focus", Deck::Three, false, 2,
            anyDeckWithRoot
                + QList<C> { C::Export, C::WriteNewCard, C::ReplayProject, C::Keep, C::Delete, C::Connect,
                    C::MakeSense } },
        { "three selected, no focus", Deck::Three, false, 3,
            anyDeckWithRoot
                + QList<C> { C::Export, C::WriteNewCard, C::ReplayProject, C::Keep, C::Delete,
                    C::MakeSense } },
    };
    // Checked in every state; none of the expected lists holds Undo or Redo, since no step has
    // been made.
    const QList<C> all = { C::Export, C::Delete, C::TidyUp, C::Open, C::TurnOver, C::Keep, C::Reply,
        C::OwnDoor, C::DealDifferentDoors, C::Decision, C::GroundRule, C::SetAside, C::Branch, C::FrameBranch,
        C::WriteNewCard, C::DealAnotherDirection, C::Connect, C::MakeSense, C::LandThis, C::LookForBridges,
        C::ReplayProject, C::Undo, C::Redo };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        ManualClock clock;
        std::unique_ptr<ProjectSession> session;
        // For None the session stays null and enabled is asked with a null pointer.
        if (c.deck != Deck::None) {
            session = std::make_unique<ProjectSession>(deckFor(c.deck), host, clock, &host);
            // Sorted keys give a stable order, so focus and selection pick the same cards on every
            // run.
            const QList<QUuid> ids = session->project().cards.sortedKeys();
            if (c.focus)
                SessionStage::view(*session).setFocusID(ids.front());
            // The first c.selected ids are selected; zero gives an empty set.
            SessionStage::view(*session).setSelection(QSet<QUuid>(ids.begin(), ids.begin() + c.selected));
        }
        for (C command : all) {
            SCOPED_TRACE(CommandCatalogue::of(command).name.toStdString());
            EXPECT_EQ(CommandCatalogue::enabled(command, session.get()), c.enabled.contains(command));
        }
    }
}

// Every command as the list holds it: its key, its titles in the menu bar, the card menu
// and the strip, and whether it may run on a three-card deck with the starting card
// focused and nothing selected.
TEST(CommandCatalogue, EachCommandsKeyTitlesAndStateOnASmallDeck)
{
    FakeHost host;
    ManualClock clock;
    // Three cards with the root focused and nothing selected. Commands that need a build run, a
    // selection or an undo step come out disabled.
    ProjectSession session(deckFor(Deck::Three), host, clock, &host);
    const QUuid root = session.project().root()->id;
    SessionStage::view(session).setFocusID(root);

    using C = CommandID;
    struct Row {
        C id;
        const char* key;
        const char* bar;
        const char* menu; // with a count of 2
        const char* strip;
        bool enabled;
    };
    // An empty string means the command has no text in that place.
    const Row rows[] = {
        { C::Open, "Return", "Open", "Open", "Open", true },
        { C::TurnOver, "", "Turn Over", "Turn Over", "", true },
        { C::ShowWhole, "E", "", "Show Whole Card", "Show all", true },
        { C::Keep, "K", "Keep in My Deck   K", "Keep in My Deck", "Keep", true },
        { C::Decision, "D", "Mark as Decision   D", "Mark as Decision", "Decided", true },
        { C::GroundRule, "G", "Make Ground Rule   G", "Make Ground Rule", "Ground rule", true },
        { C::SetAside, "S", "Set Aside   S", "Set Aside", "Set aside", true },
        { C::Branch, "C", "Collapse or Expand Branch   C", "Collapse Branch (2)", "Fold branch", true },
        { C::FrameBranch, "F", "Frame This Branch   F", "", "Frame this branch", true },
        { C::Notes, "N", "", "", "Notes", true },
        { C::Reply, "R", "Reply   R", "Reply…", "Reply", true },
        { C::OwnDoor, "+", "Add Your Own Door   +", "Add Your Own Door…", "Own door", true },
        { C::DealDifferentDoors, "", "Deal Different Doors", "Deal Different Doors", "", true },
        { C::ThinkHarder, "", "", "Think Harder: New Doors", "", true },
        { C::LookUp, "W", "", "Look It Up on the Web", "Look it up", true },
        { C::BuildThis, "B", "", "Build This", "Build this", true },
        { C::StopBuild, "", "", "Stop Build", "Stop", false },
        { C::OpenBuildResult, "", "", "Open Result", "Open result", false },
        { C::UndoBuild, "", "", "Undo Changes", "Undo changes", false },
        { C::RedoBuild, "", "", "Redo Changes", "Redo changes", false },
        { C::RetryBuild, "", "", "Try Again", "Try again", false },
        { C::ShowBuildFolder, "", "", "Show Folder in File Manager", "Show folder", false },
        { C::ToggleBuildPreview, "", "", "", "", false },
        { C::FixBuildChecks, "", "", "", "", false },
        { C::ShowBuildWaitingOn, "", "", "", "", false },
        { C::ShowBuildQuestion, "", "", "", "", false },
        { C::TryThreeWays, "", "", "Try Three Ways", "3 ways", true },
        { C::RunInOwnCopy, "", "", "Run in Its Own Copy", "Own copy", false },
        { C::KeepThisWay, "", "", "Keep This Way", "Keep this way", false },
        { C::CopyText, "", "", "Copy Text", "", true },
        { C::EditStartingThought, "", "", "Edit Starting Thought…", "", true },
        { C::Delete, "Backspace", "Delete Selected Cards", "Delete", "", false },
        { C::SelectAll, "Ctrl+A", "Select All Cards", "", "", true },
        { C::WriteNewCard, "Shift+N", "Write a New Card   Shift+N", "", "", true },
        { C::DealAnotherDirection, "", "Deal Another Direction", "Deal Another Direction", "", true },
        { C::Connect, "Ctrl+L", "Connect Selected Cards", "Connect These Two", "", false },
        { C::MakeSense, "Ctrl+Shift+M", "Make Sense of Selection", "Make Sense of These 2", "", false },
        { C::LandThis, "Ctrl+Shift+L", "Land This…", "", "", true },
        { C::LookForBridges, "", "Look for Bridges", "", "", true },
        { C::ReplayProject, "Ctrl+Shift+R", "Replay Project", "", "", true },
        { C::TidyUp, "Ctrl+Shift+T", "Tidy Up", "", "", true },
        { C::Export, "", "Export", "", "", true },
        { C::Undo, "Ctrl+Z", "Undo", "", "", false },
        { C::Redo, "Ctrl+Shift+Z", "Redo", "", "", false },
        // Without a build side no build card's action applies.
        { C::FixPage, "", "", "Fix the Page", "Fix the page", false },
        { C::ChooseDoor, "", "", "", "", true },
        { C::RemoveDoor, "", "", "", "", true },
        { C::BackToFork, "", "", "", "", true },
        { C::OwnDoorFromTable, "", "", "", "", true },
        { C::AddDoor, "", "", "", "", true },
        { C::CloseOwnDoor, "", "", "", "", true },
        { C::DealFromSource, "", "", "", "", true },
        { C::DealOpening, "", "", "", "", true },
        { C::ShowContextUsed, "", "", "Context Used…", "", true },
        { C::ReviewChangedContext, "", "", "Review Changed Context…", "", true },
        { C::ShowWaypoints, "", "", "Waypoints…", "", true },
        { C::AskAboutPage, "", "", "", "", false },
        { C::AnswerBuildQuestion, "", "", "", "", false },
    };
    // The table must list every command, so a command added without a row fails here.
    ASSERT_EQ(std::size(rows), size_t(commandCount)) << "every command has its row";
    ASSERT_EQ(CommandCatalogue::all().size(), commandCount);
    QSet<QString> names;
    for (const Row& row : rows) {
        const Command& command = CommandCatalogue::of(row.id);
        SCOPED_TRACE(command.name.toStdString());
        EXPECT_EQ(command.id, row.id);
        EXPECT_EQ(command.keyText(), QString::fromUtf8(row.key));
        EXPECT_EQ(command.barText(), QString::fromUtf8(row.bar));
        // The menu count of 2 is why Branch reads "Collapse Branch (2)" and MakeSense "Make Sense
        // of These 2".
        EXPECT_EQ(command.title(CommandPlace::Menu, false, false, 2), QString::fromUtf8(row.menu));
        EXPECT_EQ(command.title(CommandPlace::Strip), QString::fromUtf8(row.strip));
        EXPECT_EQ(CommandCatalogue::enabled(row.id, &session), row.enabled);
        // Names are collected to check that no two commands share one.
        names.insert(command.name);
    }
    EXPECT_EQ(names.size(), qsizetype(std::size(rows))) << "each menu bar action has a name of its own";
}

// A title follows the card: its mark, a build card's own words, and the branch's size.
TEST(CommandCatalogue, TitlesFollowTheCardAndMarksAreChecked)
{
    // A plain deck and card copy, with no session, so the card can be changed freely.
    Project deck = deckFor(Deck::Three);
    Card card = test::cardTitled(deck, QStringLiteral("First"));
    const Command& keep = CommandCatalogue::of(CommandID::Keep);
    const Command& branch = CommandCatalogue::of(CommandID::Branch);
    const Command& door = CommandCatalogue::of(CommandID::OwnDoor);
    EXPECT_FALSE(keep.checked(card));
    card.kept = true;
    // The card is also folded, so Branch's title can be read on a folded card.
    card.collapsed = true;
    EXPECT_TRUE(keep.checked(card));
    // Once kept, the menu offers the reverse and the strip names the state.
    EXPECT_EQ(keep.title(CommandPlace::Menu, card), "Remove from My Deck");
    EXPECT_EQ(keep.title(CommandPlace::Strip, card), "Kept");
    EXPECT_EQ(keep.title(CommandPlace::OpenCard, card), "Keep") << "the open card's chip keeps its name";
    EXPECT_EQ(branch.title(CommandPlace::Menu, card, &deck), "Expand Branch");
    EXPECT_FALSE(branch.checked(card)) << "a folded branch is a state, not a mark";
    // The root has two cards below it in this deck, so its unfolded title counts 2.
    EXPECT_EQ(branch.title(CommandPlace::Menu, *deck.root(), &deck), "Collapse Branch (2)");
    // A build run changes the own-door titles.
    card.build = BuildRun {};
    EXPECT_EQ(door.title(CommandPlace::Menu, card), "Tell It What's Next…");
    EXPECT_EQ(door.title(CommandPlace::Strip, card), "Tell it what's next");
}

// The menu bar's commands act on their aim: keeping on the selection, else on the focused
// card; building asks the application; a command the program runs is not run here.
TEST(CommandCatalogue, CommandsRunOnTheirAim)
{
    FakeHost host;
    ManualClock clock;
    ProjectSession session(deckFor(Deck::Three), host, clock, &host);
    const QUuid first = test::cardTitled(session.project(), QStringLiteral("First")).id;
    const QUuid second = test::cardTitled(session.project(), QStringLiteral("Second")).id;
    // Reads the kept flag from the session's live deck.
    const auto kept = [&](const QUuid& id) { return session.project().cards.find(id)->kept; };

    SessionStage::view(session).setFocusID(first);
    // With First focused and nothing selected, Keep acts on the focused card only; true means it
    // ran.
    EXPECT_TRUE(CommandCatalogue::runOnAim(CommandID::Keep, session));
    EXPECT_TRUE(kept(first));
    EXPECT_FALSE(kept(second));

    SessionStage::view(session).setSelection({ second });
    // A selection wins over the focus: Second is kept, and First keeps its earlier mark.
    EXPECT_TRUE(CommandCatalogue::runOnAim(CommandID::Keep, session));
    EXPECT_TRUE(kept(first)) << "the selection, not the focus";
    EXPECT_TRUE(kept(second));

    // BuildThis goes to the host, which records the card in built, and does not change the deck.
    EXPECT_TRUE(CommandCatalogue::run(CommandID::BuildThis, session, first));
    EXPECT_EQ(host.built, QList<QUuid> { first });
    // An empty card list still returns true but reaches no build.
    EXPECT_TRUE(CommandCatalogue::run(CommandID::BuildThis, session, QList<QUuid> {}));
    EXPECT_EQ(host.built.size(), 1) << "no card, no build";

    // Export is not run by the catalogue, so run returns false.
    EXPECT_FALSE(CommandCatalogue::run(CommandID::Export, session, QList<QUuid> {}));
}

// What a build card's places read from the list: each control's title on the card's face,
// and the commands that show another card, before which the open card closes.
TEST(CommandCatalogue, BuildCommandsCarryTheirFaceTitlesAndWhetherTheyLeaveTheOpenCard)
{
    using C = CommandID;
    // face is the face title in the normal state and faceOn the title with the flag set. leaves
    // says whether running the command closes the open card.
    struct Row {
        C id;
        const char* face;
        const char* faceOn;
        bool leaves;
    };
    // Only FixBuildChecks, ShowBuildWaitingOn and ShowBuildQuestion leave the open card.
    // RetryBuild and KeepThisWay alone read differently when the flag is on.
    const Row rows[] = {
        { C::StopBuild, "Stop", "Stop", false },
        { C::RetryBuild, "Try again", "Carry on", false },
        { C::UndoBuild, "Undo", "Undo", false },
        { C::RedoBuild, "Redo", "Redo", false },
        { C::OpenBuildResult, "Open", "Open", false },
        { C::ToggleBuildPreview, "Preview", "Preview", false },
        { C::ShowBuildFolder, "Folder", "Folder", false },
        { C::KeepThisWay, "Keep this one", "Use this path", false },
        { C::RunInOwnCopy, "Own copy", "Own copy", false },
        { C::FixBuildChecks, "Fix", "Fix", true },
        { C::ShowBuildWaitingOn, "Show it", "Show it", true },
        { C::ShowBuildQuestion, "Show", "Show", true },
        { C::Open, "", "", false },
    };
    for (const Row& row : rows) {
        const Command& command = CommandCatalogue::of(row.id);
        SCOPED_TRACE(command.name.toStdString());
        EXPECT_EQ(command.title(CommandPlace::Face), QString::fromUtf8(row.face));
        EXPECT_EQ(command.title(CommandPlace::Face, true), QString::fromUtf8(row.faceOn));
        EXPECT_EQ(command.leavesOpenCard, row.leaves);
    }
}

// What a field typed reaches the build side with the command; a stop goes to the one
// place that stops builds.
TEST(CommandCatalogue, BuildCommandsCarryTheirTextAndStopByOnePath)
{
    FakeHost host;
    ManualClock clock;
    ProjectSession session(deckFor(Deck::Three), host, clock, &host);
    const QUuid first = test::cardTitled(session.project(), QStringLiteral("First")).id;

    // CommandInput carries both the card and the typed text; the host records the text apart from
    // the action.
    EXPECT_TRUE(CommandCatalogue::run(
        CommandID::AnswerBuildQuestion, session, CommandInput { .cards = { first }, .text = "Blue" }));
    // The stop lands in the host's stopped list, so buildActions holds only the answer.
    EXPECT_TRUE(CommandCatalogue::run(CommandID::StopBuild, session, first));
    EXPECT_EQ(host.buildActions,
        (QList<std::pair<QUuid, BuildActionKind>> { { first, BuildActionKind::AnswerQuestion } }));
    EXPECT_EQ(host.buildActionTexts, QStringList { "Blue" });
    EXPECT_EQ(host.stopped, QList<QUuid> { first });
}

// Each row of a build card's actions reaches the build side as its own action, never
// another's and never none.
TEST(CommandCatalogue, EveryBuildActionRowActsAsItself)
{
    FakeHost host;
    ManualClock clock;
    ProjectSession session(deckFor(Deck::Three), host, clock, &host);
    const QUuid first = test::cardTitled(session.project(), QStringLiteral("First")).id;
    using K = BuildActionKind;
    // Each command paired with the build action kind the host must receive for it.
    const QList<std::pair<CommandID, K>> rows = { { CommandID::OpenBuildResult, K::OpenResult },
        { CommandID::UndoBuild, K::Undo }, { CommandID::RedoBuild, K::Redo },
        { CommandID::RetryBuild, K::Retry }, { CommandID::ShowBuildFolder, K::ShowFolder },
        { CommandID::ToggleBuildPreview, K::TogglePreview }, { CommandID::FixBuildChecks, K::FixChecks },
        { CommandID::ShowBuildWaitingOn, K::ShowWaitingOn },
        { CommandID::ShowBuildQuestion, K::ShowQuestion }, { CommandID::FixPage, K::FixPage },
        { CommandID::AskAboutPage, K::AskAboutPage }, { CommandID::AnswerBuildQuestion, K::AnswerQuestion } };
    for (const auto& [command, kind] : rows) {
        SCOPED_TRACE(CommandCatalogue::of(command).name.toStdString());
        // Cleared each pass so exactly one action per command is checked.
        host.buildActions.clear();
        EXPECT_TRUE(CommandCatalogue::run(command, session, first));
        // Exactly one action, for First, of this command's own kind.
        EXPECT_EQ(host.buildActions, (QList<std::pair<QUuid, K>> { { first, kind } }));
    }
}
