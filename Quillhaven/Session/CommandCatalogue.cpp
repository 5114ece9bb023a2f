/*
 * Builds the program's single table of commands, one for each CommandID, and answers questions
 * about it. makeCommands joins the groups in CommandID order. all() builds the list once and
 * asserts that every command sits at its id's index, so of() can look a command up by index. Each
 * command carries function pointers: enabled reads the session's deck, focus and selection, aim
 * picks the cards the menu bar acts on, and run carries the command out from a CommandInput. Most
 * runs call into the session's parts (edits, overlays, navigator, landings) or into a build side,
 * which a place can hand in with the input.
 */
#include "Session/CommandCatalogue.h"

#include "Session/BuildAction.h"
#include "Session/BuildCommands.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionLandings.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionReplay.h"
#include "Session/SessionThinking.h"
#include "Session/SessionWays.h"

namespace qh {

namespace {

// ---- When a command may run

bool hasFocus(const ProjectSession& s)
{
    return s.view().focusID().has_value();
}

bool hasRoot(const ProjectSession& s)
{
    // The deck has a starting card; table-wide commands need one.
    return s.project().root().has_value();
}

bool focusOrSelection(const ProjectSession& s)
{
    // True when either is present, because Keep acts on the selection and falls back to the focus.
    return hasFocus(s) || !s.view().selection().isEmpty();
}

// The focused card, when there is one in the deck.
const Card* focusedCard(const ProjectSession& s)
{
    const auto focus = s.view().focusID();
    // Null both when nothing is focused and when the focus id names no card in the deck.
    return focus ? s.project().cards.find(*focus) : nullptr;
}

// ---- What the menu bar acts on

QList<QUuid> theSelection(const ProjectSession& s)
{
    // The list follows the QSet's iteration order, which is not the cards' serial order; Connect
    // takes the two cards in this order.
    return s.view().selection().values();
}

QList<QUuid> selectionElseFocus(const ProjectSession& s)
{
    // A non-empty selection wins over the focus.
    if (!s.view().selection().isEmpty())
        return theSelection(s);
    if (const auto focus = s.view().focusID())
        return { *focus };
    return {};
}

// Given as the aim of table-wide commands, so runOnAim passes no cards instead of falling back to
// the focus.
QList<QUuid> nothing(const ProjectSession&)
{
    return {};
}

// ---- Operations on one card: the first of those given, none when none is

template<auto act>
void onCard(ProjectSession& s, const CommandInput& input)
{
    // With no cards given nothing runs, so every onCard command silently does nothing on an empty
    // input.
    if (!input.cards.isEmpty())
        act(s, input.card());
}

QSet<QUuid> setOf(const QList<QUuid>& cards)
{
    // Duplicate ids in the list collapse into one entry.
    return QSet<QUuid>(cards.begin(), cards.end());
}

// ---- A build card's actions: the build side the place was handed, else the session's,
// carries each out (the session's says when each applies); without one none runs

template<BuildActionKind kind>
bool buildCanRun(const ProjectSession& s)
{
    // Asks only the session's build side, never one a place hands in; with no session build side,
    // or no focus, the command is disabled.
    const auto focus = s.view().focusID();
    return focus && s.builds() && s.builds()->canPerform(s, BuildAction { kind }, *focus);
}

// The build side the place was handed, else the session's.
BuildCommands* buildsFor(const ProjectSession& s, const CommandInput& input)
{
    // A build side handed in with the input takes precedence over the session's own.
    return input.builds ? input.builds : s.builds();
}

// The build side carries the action out on the card, with the text given with it.
template<BuildActionKind kind>
void runBuild(ProjectSession& s, const CommandInput& input)
{
    // Runs without asking canPerform again; the enabled check and the run are separate steps.
    if (BuildCommands* builds = buildsFor(s, input); builds && !input.cards.isEmpty())
        builds->perform(s, BuildAction { kind, input.text }, input.card());
}

SessionWays* waysOf(const ProjectSession& s)
{
    // The ways of the session's own build side, which the enabled checks use; the overload below
    // follows the input's build side for runs.
    return s.builds() ? s.builds()->ways() : nullptr;
}

SessionWays* waysOf(const ProjectSession& s, const CommandInput& input)
{
    BuildCommands* builds = buildsFor(s, input);
    return builds ? builds->ways() : nullptr;
}

// A command on one card that reaches the build side given with it.
template<auto act>
void onBuildCard(ProjectSession& s, const CommandInput& input)
{
    // The whole input is passed on, so the act can reach a build side handed in with it rather
    // than only the session's.
    if (!input.cards.isEmpty())
        act(s, input);
}

template<CommandID id, BuildActionKind kind>
Command buildCommand(const char* name, const char* menu, const char* strip)
{
    // The strip wording serves the open card as well; there is no bar wording, so the menu bar's
    // title at this place is empty.
    return Command { .id = id,
        .name = QString::fromLatin1(name),
        .menu = { QString::fromUtf8(menu) },
        .strip = { QString::fromUtf8(strip) },
        .openCard = { QString::fromUtf8(strip) },
        .enabled = buildCanRun<kind>,
        .run = runBuild<kind> };
}

QList<Command> buildCommands()
{
    // Appended after the table commands in makeCommands, so FixPage's id must follow Redo's in
    // CommandID.
    return {
        buildCommand<CommandID::FixPage, BuildActionKind::FixPage>("fixPage", "Fix the Page", "Fix the page"),
    };
}

// The commands that show one card: open, turn over, show whole.
QList<Command> cardCommands()
{
    using P = ProjectSession;
    // Open is reached by Return; Turn Over has no key and opens the card's back with false, where
    // Notes passes true.
    return {
        Command { .id = CommandID::Open,
            .name = QStringLiteral("open"),
            .key = QStringLiteral("Return"),
            .bar = { QStringLiteral("Open") },
            .menu = { QStringLiteral("Open") },
            .strip = { QStringLiteral("Open") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.overlays().openCard(id); }> },
        Command { .id = CommandID::TurnOver,
            .name = QStringLiteral("turnOver"),
            .bar = { QStringLiteral("Turn Over") },
            .menu = { QStringLiteral("Turn Over") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.edits().openBack(id, false); }> },
        Command { .id = CommandID::ShowWhole,
            .name = QStringLiteral("showWhole"),
            .key = QStringLiteral("E"),
            .menu = { QStringLiteral("Show Whole Card"), QStringLiteral("Show Less") },
            .strip = { QStringLiteral("Show all"), QStringLiteral("Show less") },
            .mark = true,
            .on = [](const Card& card) { return card.expanded.value_or(false); },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.toggleExpanded(id); }> },
    };
}

// The marks a card takes: kept, a decision, a ground rule, set aside.
QList<Command> markCommands()
{
    using P = ProjectSession;
    // Keep is the only mark that acts on a set: its aim is the selection else the focus, and the
    // whole set goes to toggleKeep in one call. The other marks act on the first card given. Each
    // mark has keyInBar, so its menu bar text ends with its key.
    return {
        Command { .id = CommandID::Keep,
            .name = QStringLiteral("keep"),
            .key = QStringLiteral("K"),
            .keyInBar = true,
            .bar = { QStringLiteral("Keep in My Deck") },
            .menu = { QStringLiteral("Keep in My Deck"), QStringLiteral("Remove from My Deck") },
            .strip = { QStringLiteral("Keep"), QStringLiteral("Kept") },
            .selection = { QStringLiteral("Keep all") },
            .openCard = { QStringLiteral("Keep") },
            .hint = QStringLiteral("This matters"),
            .mark = true,
            .on = [](const Card& card) { return card.kept; },
            .enabled = focusOrSelection,
            .aim = selectionElseFocus,
            .run = [](P& s, const CommandInput& input) { s.edits().toggleKeep(setOf(input.cards)); } },
        Command { .id = CommandID::Decision,
            .name = QStringLiteral("markDecision"),
            .key = QStringLiteral("D"),
            .keyInBar = true,
            .bar = { QStringLiteral("Mark as Decision") },
            .menu = { QStringLiteral("Mark as Decision"), QStringLiteral("Unmark Decision") },
            .strip = { QStringLiteral("Decided") },
            .openCard = { QStringLiteral("Decision") },
            .hint = QStringLiteral("We're doing this"),
            .mark = true,
            .on = [](const Card& card) { return card.decided; },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.toggleDecision(id); }> },
        Command { .id = CommandID::GroundRule,
            .name = QStringLiteral("makeGroundRule"),
            .key = QStringLiteral("G"),
            .keyInBar = true,
            .bar = { QStringLiteral("Make Ground Rule") },
            .menu = { QStringLiteral("Make Ground Rule"), QStringLiteral("Remove Ground Rule") },
            .strip = { QStringLiteral("Ground rule") },
            .openCard = { QStringLiteral("Ground rule") },
            .hint = QStringLiteral("Never violate this"),
            .mark = true,
            .on = [](const Card& card) { return card.isGroundRule(); },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.edits().toggleGroundRule(id); }> },
        Command { .id = CommandID::SetAside,
            .name = QStringLiteral("setAside"),
            .key = QStringLiteral("S"),
            .keyInBar = true,
            .bar = { QStringLiteral("Set Aside") },
            .menu = { QStringLiteral("Set Aside"), QStringLiteral("Bring Back") },
            .strip = { QStringLiteral("Set aside") },
            .openCard = { QStringLiteral("Set aside") },
            .hint = QStringLiteral("Stop steering me here"),
            .mark = true,
            .on = [](const Card& card) { return card.isSetAside(); },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.edits().toggleSetAside(id); }> },
    };
}

// The commands that work from one card: fold or frame its branch, its notes, a reply.
QList<Command> branchCommands()
{
    using P = ProjectSession;
    // Branch is not a mark, so it is never drawn checked even while collapsed. Its count is the
    // card's descendants: a card with 4 below it shows "Collapse Branch (4)" in its menu, and once
    // collapsed it shows "Expand Branch".
    return {
        Command { .id = CommandID::Branch,
            .name = QStringLiteral("collapseBranch"),
            .key = QStringLiteral("C"),
            .keyInBar = true,
            .bar = { QStringLiteral("Collapse or Expand Branch") },
            .menu = { QStringLiteral("Collapse Branch (%1)"), QStringLiteral("Expand Branch") },
            .strip = { QStringLiteral("Fold branch"), QStringLiteral("Expand") },
            .openCard = { QStringLiteral("Collapse branch"), QStringLiteral("Expand branch") },
            .on = [](const Card& card) { return card.collapsed.value_or(false); },
            .count = [](const Card& card, const Project& deck) { return deck.descendants(card.id).size(); },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.edits().toggleCollapse(id); }> },
        Command { .id = CommandID::FrameBranch,
            .name = QStringLiteral("frameBranch"),
            .key = QStringLiteral("F"),
            .keyInBar = true,
            .bar = { QStringLiteral("Frame This Branch") },
            .strip = { QStringLiteral("Frame this branch") },
            .enabled = hasFocus,
            // Frames the focused card's branch.
            .run = onCard<[](P& s, const QUuid&) { s.navigator().focusBranch(); }> },
        Command { .id = CommandID::Notes,
            .name = QStringLiteral("notes"),
            .key = QStringLiteral("N"),
            .strip = { QStringLiteral("Notes") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.edits().openBack(id, true); }> },
        Command { .id = CommandID::Reply,
            .name = QStringLiteral("reply"),
            .key = QStringLiteral("R"),
            .keyInBar = true,
            .bar = { QStringLiteral("Reply") },
            .menu = { QStringLiteral("Reply…") },
            .strip = { QStringLiteral("Reply") },
            .openCard = { QStringLiteral("Reply") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.edits().beginReply(id); }> },
    };
}

// The commands that deal more from a card: its own door, other doors, thinking harder, a look-up.
QList<Command> doorCommands()
{
    using P = ProjectSession;
    // The on wordings are left empty, so a build card's menu and strip read "Tell It What's Next…"
    // and "Tell it what's next" while other cards read the plain wording.
    return {
        Command { .id = CommandID::OwnDoor,
            .name = QStringLiteral("addOwnDoor"),
            .key = QStringLiteral("+"),
            .keyInBar = true,
            .bar = { QStringLiteral("Add Your Own Door") },
            .menu = { QStringLiteral("Add Your Own Door…"), {}, QStringLiteral("Tell It What's Next…") },
            .strip = { QStringLiteral("Own door"), {}, QStringLiteral("Tell it what's next") },
            .openCard = { QStringLiteral("Add a door") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.overlays().openOwnDoorField(id); }> },
        Command { .id = CommandID::DealDifferentDoors,
            .name = QStringLiteral("dealDifferentDoors"),
            .bar = { QStringLiteral("Deal Different Doors") },
            .menu = { QStringLiteral("Deal Different Doors") },
            .openCard = { QStringLiteral("New doors") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.requestDoors(id, true, false); }> },
        Command { .id = CommandID::ThinkHarder,
            .name = QStringLiteral("thinkHarder"),
            .menu = { QStringLiteral("Think Harder: New Doors") },
            .openCard = { QStringLiteral("Think harder: new doors") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.requestDoors(id, true, true); }> },
        Command { .id = CommandID::LookUp,
            .name = QStringLiteral("lookUp"),
            .key = QStringLiteral("W"),
            .menu = { QStringLiteral("Look It Up on the Web") },
            .strip = { QStringLiteral("Look it up") },
            .openCard = { QStringLiteral("Look it up") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.lookUp(id); }> },
    };
}

// The commands on a build card's run and its ways.
QList<Command> buildRunCommands()
{
    using P = ProjectSession;
    // Build This is asked of the session directly; the commands after Stop Build go through a
    // build side, either the one handed in or the session's.
    return {
        Command { .id = CommandID::BuildThis,
            .name = QStringLiteral("buildThis"),
            .key = QStringLiteral("B"),
            .menu = { QStringLiteral("Build This") },
            .strip = { QStringLiteral("Build this") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.buildThis(id); }> },
        Command { .id = CommandID::StopBuild,
            .name = QStringLiteral("stopBuild"),
            .menu = { QStringLiteral("Stop Build") },
            .strip = { QStringLiteral("Stop") },
            .face = { QStringLiteral("Stop") },
            .enabled =
                [](const P& s) {
                    // Enabled from the focused card's own run state; the build side is not asked.
                    const auto focus = s.view().focusID();
                    const Card* card = focus ? s.project().cards.find(*focus) : nullptr;
                    return card && card->build && card->build->isActive();
                },
            .run = onBuildCard<[](P& s, const CommandInput& input) {
                // Without a build side, from the input or the session, the stop does nothing.
                if (BuildCommands* builds = buildsFor(s, input))
                    builds->stopBuild(input.card());
            }> },
        Command { .id = CommandID::OpenBuildResult,
            .name = QStringLiteral("openBuildResult"),
            .menu = { QStringLiteral("Open Result") },
            .strip = { QStringLiteral("Open result") },
            .face = { QStringLiteral("Open") },
            .enabled = buildCanRun<BuildActionKind::OpenResult>,
            .run = runBuild<BuildActionKind::OpenResult> },
        Command { .id = CommandID::UndoBuild,
            .name = QStringLiteral("undoBuild"),
            .menu = { QStringLiteral("Undo Changes") },
            .strip = { QStringLiteral("Undo changes") },
            .face = { QStringLiteral("Undo") },
            .enabled = buildCanRun<BuildActionKind::Undo>,
            .run = runBuild<BuildActionKind::Undo> },
        Command { .id = CommandID::RedoBuild,
            .name = QStringLiteral("redoBuild"),
            .menu = { QStringLiteral("Redo Changes") },
            .strip = { QStringLiteral("Redo changes") },
            .face = { QStringLiteral("Redo") },
            .enabled = buildCanRun<BuildActionKind::Redo>,
            .run = runBuild<BuildActionKind::Redo> },
        Command { .id = CommandID::RetryBuild,
            .name = QStringLiteral("retryBuild"),
            .menu = { QStringLiteral("Try Again"), QStringLiteral("Carry On") },
            .strip = { QStringLiteral("Try again"), QStringLiteral("Carry on") },
            .face = { QStringLiteral("Try again"), QStringLiteral("Carry on") },
            .on
            = [](const Card& card) { return card.build && card.build->status == BuildRun::Status::Stopped; },
            .enabled = buildCanRun<BuildActionKind::Retry>,
            .run = runBuild<BuildActionKind::Retry> },
        Command { .id = CommandID::ShowBuildFolder,
            .name = QStringLiteral("showBuildFolder"),
            .menu = { QStringLiteral("Show Folder in File Manager") },
            .strip = { QStringLiteral("Show folder") },
            .face = { QStringLiteral("Folder") },
            .enabled = buildCanRun<BuildActionKind::ShowFolder>,
            // The run's folder, or the changed file the text names.
            .run = runBuild<BuildActionKind::ShowFolder> },
        // The rest are the build card's own controls.
        Command { .id = CommandID::ToggleBuildPreview,
            .name = QStringLiteral("toggleBuildPreview"),
            .face = { QStringLiteral("Preview") },
            .enabled = buildCanRun<BuildActionKind::TogglePreview>,
            .run = runBuild<BuildActionKind::TogglePreview> },
        Command { .id = CommandID::FixBuildChecks,
            .name = QStringLiteral("fixBuildChecks"),
            .face = { QStringLiteral("Fix") },
            .leavesOpenCard = true,
            .enabled = buildCanRun<BuildActionKind::FixChecks>,
            .run = runBuild<BuildActionKind::FixChecks> },
        Command { .id = CommandID::ShowBuildWaitingOn,
            .name = QStringLiteral("showBuildWaitingOn"),
            .face = { QStringLiteral("Show it") },
            .leavesOpenCard = true,
            .enabled = buildCanRun<BuildActionKind::ShowWaitingOn>,
            .run = runBuild<BuildActionKind::ShowWaitingOn> },
        Command { .id = CommandID::ShowBuildQuestion,
            .name = QStringLiteral("showBuildQuestion"),
            .face = { QStringLiteral("Show") },
            .leavesOpenCard = true,
            .enabled = buildCanRun<BuildActionKind::ShowQuestion>,
            .run = runBuild<BuildActionKind::ShowQuestion> },
        Command { .id = CommandID::TryThreeWays,
            .name = QStringLiteral("tryThreeWays"),
            .menu = { QStringLiteral("Try Three Ways") },
            .strip = { QStringLiteral("3 ways") },
            .enabled =
                [](const P& s) {
                    // Enabled from the focused card alone; when no ways are reachable, the run
                    // finds none and does nothing.
                    const Card* card = focusedCard(s);
                    return card && !card->asks;
                },
            .run = onBuildCard<[](P& s, const CommandInput& input) {
                if (SessionWays* ways = waysOf(s, input))
                    ways->tryThreeWays(s, input.card());
            }> },
        Command { .id = CommandID::RunInOwnCopy,
            .name = QStringLiteral("runInOwnCopy"),
            .menu = { QStringLiteral("Run in Its Own Copy") },
            .strip = { QStringLiteral("Own copy") },
            .face = { QStringLiteral("Own copy") },
            .enabled =
                [](const P& s) {
                    const Card* card = focusedCard(s);
                    const SessionWays* ways = waysOf(s);
                    // Enabled from the session's ways, while the run uses the ways of the build
                    // side handed in, if one was.
                    return card && ways && ways->couldRunInOwnCopy(s, card->id);
                },
            .run = onBuildCard<[](P& s, const CommandInput& input) {
                if (SessionWays* ways = waysOf(s, input))
                    ways->runInOwnCopy(s, input.card());
            }> },
        Command { .id = CommandID::KeepThisWay,
            .name = QStringLiteral("keepThisWay"),
            .menu = { QStringLiteral("Keep This Way") },
            .strip = { QStringLiteral("Keep this way") },
            // On a way's face; "on": the way is a path of its own.
            .face = { QStringLiteral("Keep this one"), QStringLiteral("Use this path") },
            .enabled =
                [](const P& s) {
                    // A finished way, or own copy, that nothing was kept of yet.
                    const Card* card = focusedCard(s);
                    // The way must be finished and not yet kept; a card without a build run or
                    // without a variant is never enabled.
                    return card && card->build && card->build->variant && !card->build->variant->kept
                        && card->build->status == BuildRun::Status::Done;
                },
            .run = onBuildCard<[](P& s, const CommandInput& input) {
                if (SessionWays* ways = waysOf(s, input))
                    ways->keepWay(s, input.card());
            }> },
    };
}

// Copying, editing, deleting and selecting.
QList<Command> editCommands()
{
    using P = ProjectSession;
    // Copy Text goes through the session's edits with the first card given.
    return {
        Command { .id = CommandID::CopyText,
            .name = QStringLiteral("copyText"),
            .menu = { QStringLiteral("Copy Text") },
            .openCard = { QStringLiteral("Copy text") },
            .enabled = hasFocus,
            .run = onCard<[](P& s, const QUuid& id) { s.edits().copyText(id); }> },
        Command { .id = CommandID::EditStartingThought,
            .name = QStringLiteral("editStartingThought"),
            .menu = { QStringLiteral("Edit Starting Thought…") },
            .enabled = hasRoot,
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.overlays().beginEditingRoot(); } },
        Command { .id = CommandID::Delete,
            .name = QStringLiteral("deleteSelectedCards"),
            .key = QStringLiteral("Backspace"),
            .bar = { QStringLiteral("Delete Selected Cards") },
            .menu = { QStringLiteral("Delete") },
            .selection = { QStringLiteral("Delete") },
            .openCard = { QStringLiteral("Delete") },
            .enabled = [](const P& s) { return !s.view().selection().isEmpty(); },
            .aim = theSelection,
            .run = [](P& s, const CommandInput& input) { s.edits().deleteCards(setOf(input.cards)); } },
        Command { .id = CommandID::SelectAll,
            .name = QStringLiteral("selectAllCards"),
            .shortcut = QKeySequence(QStringLiteral("Ctrl+A")),
            .bar = { QStringLiteral("Select All Cards") },
            .enabled = CommandCatalogue::canEditCanvasSelection,
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.navigator().selectAll(); } },
    };
}

// The commands on the whole table, undo and redo last.
QList<Command> tableCommands()
{
    using P = ProjectSession;
    return {
        Command { .id = CommandID::WriteNewCard,
            .name = QStringLiteral("writeNewCard"),
            .key = QStringLiteral("Shift+N"),
            .keyInBar = true,
            .bar = { QStringLiteral("Write a New Card") },
            .enabled = [](const P& s) { return !s.composerVisible(); },
            .aim = nothing,
            // A new card in the middle of the view.
            .run =
                [](P& s, const CommandInput&) {
                    // The draft lands at the middle of the viewport in world points: an 800 by 600
                    // viewport gives the screen point (400, 300), which the navigator turns into a
                    // world point.
                    const QSizeF viewport = s.view().viewport();
                    s.beginDraft(
                        s.navigator().worldPoint(QPointF(viewport.width() * 0.5, viewport.height() * 0.5)));
                } },
        Command { .id = CommandID::DealAnotherDirection,
            .name = QStringLiteral("dealAnotherDirection"),
            .bar = { QStringLiteral("Deal Another Direction") },
            .menu = { QStringLiteral("Deal Another Direction") },
            .enabled = hasRoot,
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.dealAnotherDirection(); } },
        Command { .id = CommandID::Connect,
            .name = QStringLiteral("connectSelected"),
            .shortcut = QKeySequence(QStringLiteral("Ctrl+L")),
            .bar = { QStringLiteral("Connect Selected Cards") },
            .menu = { QStringLiteral("Connect These Two") },
            .selection = { QStringLiteral("Connect") },
            .enabled = [](const P& s) { return s.view().selection().size() == 2; },
            .aim = theSelection,
            .run =
                [](P& s, const CommandInput& input) {
                    // The run checks the count again, because an input can come from a place other
                    // than the selection the enabled check looked at.
                    if (input.cards.size() == 2)
                        s.connectCards(input.cards[0], input.cards[1]);
                } },
        Command { .id = CommandID::MakeSense,
            .name = QStringLiteral("makeSense"),
            .shortcut = QKeySequence(QStringLiteral("Ctrl+Shift+M")),
            .bar = { QStringLiteral("Make Sense of Selection") },
            .menu = { QStringLiteral("Make Sense of These %1") },
            .selection = { QStringLiteral("Make sense"), QStringLiteral("Making sense…") },
            .enabled = [](const P& s) { return s.view().selection().size() >= 2; },
            .aim = theSelection,
            .run =
                [](P& s, const CommandInput& input) {
                    // Two or more cards are needed here too, matching the enabled check.
                    if (input.cards.size() >= 2)
                        s.synthesize(input.cards);
                } },
        Command { .id = CommandID::LandThis,
            .name = QStringLiteral("landThis"),
            .shortcut = QKeySequence(QStringLiteral("Ctrl+Shift+L")),
            .bar = { QStringLiteral("Land This…") },
            .selection = { QStringLiteral("Land this") },
            .enabled = hasRoot,
            // The selected cards, or the kept ones; the session says when there are none.
            .aim = [](const P& s) { return s.landings().landingCandidates(); },
            .run = [](P& s, const CommandInput& input) { s.landings().land(input.cards, std::nullopt); } },
        Command { .id = CommandID::LookForBridges,
            .name = QStringLiteral("lookForBridges"),
            .bar = { QStringLiteral("Look for Bridges") },
            .enabled = hasRoot,
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.scoutBridges(true); } },
        Command { .id = CommandID::ReplayProject,
            .name = QStringLiteral("replayProject"),
            .shortcut = QKeySequence(QStringLiteral("Ctrl+Shift+R")),
            .bar = { QStringLiteral("Replay Project") },
            .enabled = [](const P& s) { return s.project().cards.size() >= 2; },
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.replayer().startReplay(); } },
        Command { .id = CommandID::TidyUp,
            .name = QStringLiteral("tidyUp"),
            // Desktops keep Ctrl+Alt+T for a terminal.
            .shortcut = QKeySequence(QStringLiteral("Ctrl+Shift+T")),
            .bar = { QStringLiteral("Tidy Up") },
            .enabled = hasRoot,
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.tidyUp(); } },
        // The program writes the files: the session only says when there is a deck to export.
        Command { .id = CommandID::Export,
            .name = QStringLiteral("export"),
            .bar = { QStringLiteral("Export") },
            .enabled = [](const P& s) { return !s.project().cards.isEmpty(); },
            .aim = nothing },
        Command { .id = CommandID::Undo,
            .name = QStringLiteral("undo"),
            .shortcut = QKeySequence(QKeySequence::Undo),
            .bar = { QStringLiteral("Undo") },
            .enabled = [](const P& s) { return s.undoStack().canUndo(); },
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.undoStack().undo(); } },
        Command { .id = CommandID::Redo,
            .name = QStringLiteral("redo"),
            .shortcut = QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
            .bar = { QStringLiteral("Redo") },
            .enabled = [](const P& s) { return s.undoStack().canRedo(); },
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.undoStack().redo(); } },
    };
}

// The presses on a card's face and its own-door field: a door walked or removed, the way
// back to the fork, the own-door field opened from the table, sent and closed, and the
// dealing a card's quiet row asks for. They are given on the card itself, never from a menu.
QList<Command> faceCommands()
{
    using P = ProjectSession;
    // None of these has a title in any place, so title returns empty for each and no menu or strip
    // lists them. They need the door, text and flags the face puts into the input.
    return {
        Command { .id = CommandID::ChooseDoor,
            .name = QStringLiteral("chooseDoor"),
            .enabled = hasFocus,
            .run = [](P& s, const CommandInput& in) { s.choose(in.door, in.card(), in.deep, in.web); } },
        Command { .id = CommandID::RemoveDoor,
            .name = QStringLiteral("removeDoor"),
            .enabled = hasFocus,
            .run = [](P& s, const CommandInput& in) { s.removeDoor(in.door, in.card()); } },
        Command { .id = CommandID::BackToFork,
            .name = QStringLiteral("backToFork"),
            .enabled = hasFocus,
            .run = [](P& s, const CommandInput& in) { s.navigator().backToFork(in.card()); } },
        Command { .id = CommandID::OwnDoorFromTable,
            .name = QStringLiteral("ownDoorFromTable"),
            .enabled = hasFocus,
            // The draft kept and the card alone selected first.
            .run =
                [](P& s, const CommandInput& in) {
                    // The draft is committed before the card is selected alone, then Own Door's
                    // own run opens the field for the same card.
                    s.edits().commitDraft();
                    s.navigator().selectOnly(in.card());
                    CommandCatalogue::run(CommandID::OwnDoor, s, in);
                } },
        Command { .id = CommandID::AddDoor,
            .name = QStringLiteral("addDoor"),
            .enabled = hasFocus,
            .run =
                [](P& s, const CommandInput& in) {
                    // The field closes before the door is added to the card.
                    s.overlays().closeOwnDoorField();
                    s.edits().addDoor(in.text, in.card());
                } },
        Command { .id = CommandID::CloseOwnDoor,
            .name = QStringLiteral("closeOwnDoor"),
            .enabled = hasFocus,
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.overlays().closeOwnDoorField(); } },
        Command { .id = CommandID::DealFromSource,
            .name = QStringLiteral("dealFromSource"),
            .enabled = hasFocus,
            .run = [](P& s, const CommandInput& in) { s.sources().dealFromSource(in.card()); } },
        Command { .id = CommandID::DealOpening,
            .name = QStringLiteral("dealOpening"),
            .enabled = hasRoot,
            .aim = nothing,
            .run = [](P& s, const CommandInput&) { s.dealOpening(); } },
    };
}

// The thinking panel's pages about a card, the card alone selected.
template<HarnessPanel page>
void showHarness(ProjectSession& s, const QUuid& id)
{
    // The card is selected alone first, so the page shown is about that card.
    s.navigator().selectOnly(id);
    s.thinking().showHarness(page);
}

QList<Command> harnessCommands()
{
    return {
        Command { .id = CommandID::ShowContextUsed,
            .name = QStringLiteral("showContextUsed"),
            .menu = { QStringLiteral("Context Used…") },
            .enabled = hasFocus,
            .run = onCard<showHarness<HarnessPanel::Context>> },
        Command { .id = CommandID::ReviewChangedContext,
            .name = QStringLiteral("reviewChangedContext"),
            .menu = { QStringLiteral("Review Changed Context…") },
            .enabled = hasFocus,
            .run = onCard<showHarness<HarnessPanel::Review>> },
        Command { .id = CommandID::ShowWaypoints,
            .name = QStringLiteral("showWaypoints"),
            .menu = { QStringLiteral("Waypoints…") },
            .enabled = hasFocus,
            .run = onCard<showHarness<HarnessPanel::Waypoints>> },
    };
}

// What a build card's fields send: a change asked of the element pointed at on its page,
// and the answer to its run's open question.
QList<Command> buildWordCommands()
{
    // The typed change or answer travels in the input's text, which runBuild puts into the
    // BuildAction.
    return {
        Command { .id = CommandID::AskAboutPage,
            .name = QStringLiteral("askAboutPage"),
            .enabled = buildCanRun<BuildActionKind::AskAboutPage>,
            .run = runBuild<BuildActionKind::AskAboutPage> },
        Command { .id = CommandID::AnswerBuildQuestion,
            .name = QStringLiteral("answerBuildQuestion"),
            .enabled = buildCanRun<BuildActionKind::AnswerQuestion>,
            .run = runBuild<BuildActionKind::AnswerQuestion> },
    };
}

// The groups must be appended in CommandID order; moving one breaks the assertion in all() and the
// indexing in of().
QList<Command> makeCommands()
{
    QList<Command> list;
    list.append(cardCommands());
    list.append(markCommands());
    list.append(branchCommands());
    list.append(doorCommands());
    list.append(buildRunCommands());
    list.append(editCommands());
    list.append(tableCommands());
    list.append(buildCommands());
    list.append(faceCommands());
    list.append(harnessCommands());
    list.append(buildWordCommands());
    return list;
}

bool listInOrder(const QList<Command>& list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Each command's id must equal its index: with Open as id 0, Open must come first.
        if (int(list[i].id) != i)
            return false;
    }
    // The size check catches commands missing from the end, which the index loop alone would not
    // see.
    return list.size() == commandCount;
}

} // namespace

const QList<Command>& CommandCatalogue::all()
{
    // The static local is built once, on first call, and then shared by every caller.
    static const QList<Command> list = [] {
        QList<Command> made = makeCommands();
        // Q_ASSERT_X is compiled out in release builds, where a misordered list would go unnoticed
        // and of() would return the wrong command.
        Q_ASSERT_X(listInOrder(made), "CommandCatalogue", "every command sits at its own number");
        return made;
    }();
    return list;
}

const Command& CommandCatalogue::of(CommandID id)
{
    // Indexes directly, relying on the order asserted in all().
    return all()[qsizetype(id)];
}

bool CommandCatalogue::enabled(CommandID id, const ProjectSession* session)
{
    const Command& command = of(id);
    // False without a session and false for a command with no enabled function.
    return session && command.enabled && command.enabled(*session);
}

QList<QUuid> CommandCatalogue::aim(CommandID id, const ProjectSession& session)
{
    const Command& command = of(id);
    if (command.aim)
        return command.aim(session);
    // A command with no aim function falls back to the focused card, or nothing without a focus.
    if (const auto focus = session.view().focusID())
        return { *focus };
    return {};
}

bool CommandCatalogue::run(CommandID id, ProjectSession& session, const CommandInput& input)
{
    const Command& command = of(id);
    // False tells the caller the command has no run and the program must carry it out.
    if (!command.run)
        return false;
    command.run(session, input);
    return true;
}

bool CommandCatalogue::runOnAim(CommandID id, ProjectSession& session)
{
    // The menu bar's path: the input carries only the aimed cards, with no text, door or build
    // side.
    return run(id, session, CommandInput { .cards = aim(id, session) });
}

bool CommandCatalogue::overlaysBlockCanvas(const ProjectSession& session)
{
    // Any open deck, open card, open landing, landing or thinking panel counts as covering the
    // canvas.
    return session.panels().deckOpen() || session.panels().openCardID() || session.panels().openLandingID()
        || session.panels().landing() || session.panels().showHarness();
}

bool CommandCatalogue::canEditCanvasSelection(const ProjectSession& session)
{
    // The composer and a visible replay block selection edits as well as the overlays.
    return !overlaysBlockCanvas(session) && !session.composerVisible() && !session.replay().visible();
}

} // namespace qh
