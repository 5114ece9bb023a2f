/*
 * Tests the dock's pure decisions, each a static function fed plain values: which cover hides the
 * band, when the context strip shows, how a leaving control clears its tip, how the zoom readout
 * rounds, which cards Make sense takes, the press and row washes, the context strip's action lists
 * and densities, and the path trail's crumbs. The helpers build cards with doors, runs and asks so
 * each table names only the state it needs. They also render strip items as short strings, so a
 * whole strip compares as one list.
 */
#include "Dock/ContextStrip.h"
#include "Dock/ControlDock.h"
#include "Dock/CurrentPathTrail.h"
#include "Dock/DockButton.h"
#include "Dock/DockLayer.h"
#include "Dock/DockPressStyle.h"
#include "Dock/DockRowStyle.h"
#include "Dock/MoreActions.h"
#include "Session/ProjectSession.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

using Cover = DockLayer::Cover;
using Density = ContextStrip::Density;
using Kind = ContextStrip::Item::Kind;

// A default Facts covers nothing, so it must have hasCards set, because clearing that flag alone
// gives NoCards. The single-flag cases run in the order the covers are asked, and each pair sets
// two flags to show that the earlier cover in that order wins.
TEST(DockBand, TheNineCoversAreAskedInOrderAndTheFirstDecides)
{
    using Facts = DockLayer::Facts;
    // Starts from a default Facts and lets the lambda set only the fields a case needs.
    const auto with = [](auto&& set) {
        Facts facts;
        set(facts);
        return facts;
    };
    const struct {
        const char* name;
        Facts facts;
        Cover cover;
    } cases[] = {
        { "nothing covers the table", Facts {}, Cover::None },
        { "the composer", with([](Facts& f) { f.composerVisible = true; }), Cover::Composer },
        { "my deck", with([](Facts& f) { f.deckOpen = true; }), Cover::Deck },
        { "a replay", with([](Facts& f) { f.replaying = true; }), Cover::Replay },
        { "an open card", with([](Facts& f) { f.cardOpen = true; }), Cover::OpenCard },
        { "a landed document", with([](Facts& f) { f.landingOpen = true; }), Cover::OpenLanding },
        { "a landing request", with([](Facts& f) { f.landing = true; }), Cover::Landing },
        { "a build consent", with([](Facts& f) { f.buildConsent = true; }), Cover::BuildConsent },
        { "a path choice", with([](Facts& f) { f.buildPathChoice = true; }), Cover::BuildPathChoice },
        { "no cards", with([](Facts& f) { f.hasCards = false; }), Cover::NoCards },
        { "the composer before no cards", with([](Facts& f) {
             f.composerVisible = true;
             f.hasCards = false;
         }),
            Cover::Composer },
        { "an open card before a landing", with([](Facts& f) {
             f.cardOpen = true;
             f.landing = true;
         }),
            Cover::OpenCard },
        { "my deck before a replay", with([](Facts& f) {
             f.replaying = true;
             f.deckOpen = true;
         }),
            Cover::Deck },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockLayer::cover(c.facts), c.cover);
        // The band is visible exactly when no cover applies, so every case checks both functions
        // together.
        EXPECT_EQ(DockLayer::visible(c.facts), c.cover == Cover::None);
    }
}

// A tip always takes the strip's slot. Without one, the strip shows when hints are on, or, with
// hints off, when two or more cards are selected, so one selected card with hints off gives no
// strip.
TEST(DockBand, TheStripGivesWayToATipAndOtherwiseFollowsHintsOrTwoSelected)
{
    const struct {
        bool tip;
        bool hints;
        qsizetype selected;
        bool strip;
    } cases[] = {
        { true, true, 5, false },
        { true, false, 2, false },
        { false, true, 0, true },
        { false, false, 2, true },
        { false, false, 3, true },
        { false, false, 1, false },
        { false, false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tip << c.hints << c.selected);
        EXPECT_EQ(DockLayer::showsStrip(c.tip, c.hints, c.selected), c.strip);
    }
}

// afterLeaving takes the tip now bound and the leaving control's own tip, and clears only when
// they are equal in both title and detail. A neighbour's tip entered before this control left
// survives, and an empty binding stays empty.
TEST(DockTipBinding, LeavingClearsOnlyTheControlsOwnTip)
{
    const DockTip zoomOut { "Zoom out", "Ctrl+−" };
    const DockTip actual { "Actual size", "Ctrl+0" };
    EXPECT_EQ(DockButton::afterLeaving(zoomOut, zoomOut), std::nullopt);
    EXPECT_EQ(DockButton::afterLeaving(actual, zoomOut), actual) << "the neighbour entered first";
    EXPECT_EQ(DockButton::afterLeaving(std::nullopt, zoomOut), std::nullopt);
    EXPECT_EQ(
        DockButton::afterLeaving(DockTip { "Zoom out", "other" }, zoomOut), (DockTip { "Zoom out", "other" }))
        << "equal means title and detail";
}

// The readout shows the scale times a hundred, rounded halves away from zero: 0.125 gives 12.5 and
// so 13%, 0.005 gives 0.5 and so 1%, while 0.254 gives 25.4 and so 25%.
TEST(DockReadout, ScaleTimesHundredRoundsHalvesAwayFromZero)
{
    const struct {
        double scale;
        const char* text;
    } cases[] = {
        { 1.0, "100%" },
        { 0.125, "13%" },
        { 0.06, "6%" },
        { 2.5, "250%" },
        { 0.254, "25%" },
        { 0.005, "1%" },
        { 0.0, "0%" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(ControlDock::readoutText(c.scale), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(ControlDock::readoutAccessibleName(1.0), "Zoom: 100 percent. Reset to actual size");
    // readoutPercent refuses NaN and infinity, yet readoutText still returns some text for them.
    EXPECT_EQ(ControlDock::readoutPercent(std::nan("")), std::nullopt);
    EXPECT_EQ(ControlDock::readoutPercent(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_FALSE(ControlDock::readoutText(std::nan("")).isEmpty()) << "never fails";
}

// Two or more selected cards win over the kept ones; otherwise the kept cards are taken in the
// order kept lists them, 3, 1, 2, not sorted. The button needs at least two cards and no synthesis
// running. The detail text counts only selected and kept cards, so it still names the 3 kept cards
// while making sense.
TEST(DockMakeSense, TwoSelectedWinElseKeptCardsInKeptOrder)
{
    const QList<QUuid> kept { testId(3), testId(1), testId(2) };
    const struct {
        const char* name;
        QSet<QUuid> selection;
        QList<QUuid> kept;
        bool synthesizing;
        QList<QUuid> ids;
        bool enabled;
        const char* detail;
    } cases[] = {
        { "two selected, none kept", { testId(7), testId(8) }, {}, false, {}, true,
            "Ctrl+Shift+M  ·  the 2 selected cards" },
        { "one selected, three kept", { testId(7) }, kept, false, kept, true,
            "Ctrl+Shift+M  ·  your 3 kept cards" },
        { "one selected, one kept", { testId(7) }, { testId(1) }, false, { testId(1) }, false,
            "Ctrl+Shift+M  ·  keep or select two cards first (K, Shift+click)" },
        { "nothing", {}, {}, false, {}, false,
            "Ctrl+Shift+M  ·  keep or select two cards first (K, Shift+click)" },
        { "while making sense", {}, kept, true, kept, false, "Ctrl+Shift+M  ·  your 3 kept cards" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QUuid> ids = ControlDock::makeSenseIDs(c.selection, c.kept);
        // With two or more selected the order of the ids is not pinned, so they are compared as a
        // set.
        if (c.selection.size() >= 2)
            EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()), c.selection);
        else
            EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(ControlDock::makeSenseEnabled(ids, c.synthesizing), c.enabled);
        EXPECT_EQ(
            ControlDock::makeSenseDetail(c.selection.size(), c.kept.size()), QString::fromUtf8(c.detail));
    }
}

TEST(DockPressLook, DisabledNeverWashesActiveStaysCopper)
{
    const DockPressStyle plain { DeckTheme::paperLight(), false };
    const auto alpha = [](const QColor& c) { return c.alphaF(); };
    EXPECT_DOUBLE_EQ(alpha(plain.wash({ true, false, false })), 0);
    EXPECT_NEAR(alpha(plain.wash({ true, true, false })), 0.06, 0.005);
    EXPECT_NEAR(alpha(plain.wash({ true, true, true })), 0.1, 0.005);
    EXPECT_DOUBLE_EQ(alpha(plain.wash({ false, true, false })), 0);
    EXPECT_NEAR(alpha(plain.foreground({ false, true, false })), 0.3, 0.005);
    EXPECT_NEAR(alpha(plain.foreground({ true, false, false })), 0.85, 0.005);
    EXPECT_DOUBLE_EQ(DockPressStyle::scale(true), 0.94);
    const DockPressStyle active { DeckTheme::paperLight(), true };
    EXPECT_EQ(active.foreground({ true, false, false }).rgb(), QColor(140, 84, 35).rgb());
    EXPECT_NEAR(alpha(active.wash({ true, false, false })), 0.13, 0.005);
    EXPECT_EQ(active.wash({ true, true, true }), active.wash({ true, false, false }));
    // Rows wash at 0.09 with both flags, 0.05 with only the second, and not at all with neither.
    EXPECT_DOUBLE_EQ(DockRowStyle::washOpacity(true, true), 0.09);
    EXPECT_DOUBLE_EQ(DockRowStyle::washOpacity(false, true), 0.05);
    EXPECT_DOUBLE_EQ(DockRowStyle::washOpacity(false, false), 0);
}

// ---- The context strip

QStringList titles(const QList<ContextStrip::Item>& items)
{
    // Renders strip items as short strings: a hint is its title with any key in brackets, a label
    // is quoted, and dots, More and pending items get fixed marks, so a whole strip reads as one
    // list.
    QStringList list;
    for (const auto& item : items) {
        switch (item.kind) {
        case Kind::Hint:
            list << item.title + (item.key ? "[" + *item.key + "]" : QString());
            break;
        case Kind::Label:
            list << "'" + item.title + "'";
            break;
        case Kind::Dot:
            list << "·";
            break;
        case Kind::More:
            list << "More";
            break;
        case Kind::Pending:
            list << "…";
            break;
        }
    }
    return list;
}

QStringList actionTitles(const QList<ContextStrip::CardAction>& actions)
{
    // Only the titles, in order, so a table can pin an action list's sequence.
    QStringList list;
    for (const auto& action : actions)
        list << action.title;
    return list;
}

Card rootCard()
{
    // Card zero, marked with the root origin so it gets the root's own action list.
    Card root = cardAt(0);
    root.origin = CardOrigin::Root;
    return root;
}

Card withDoors(Card card, int count, int walked = 0)
{
    // Adds count doors whose first value is the serial times ten plus the index, so card 1 with
    // three doors gets 10, 11 and 12. The first walked doors carry a second value of 100 plus the
    // index; the rest carry none.
    for (int i = 0; i < count; ++i)
        card.doors << doorTo(
            card.serial * 10 + i, i < walked ? std::optional<qint64>(100 + i) : std::nullopt);
    return card;
}

BuildRun runOf(BuildRun::Status status)
{
    // A run with a folder already set and the given status; callers fill in whatever else a case
    // needs.
    BuildRun run;
    run.folder = QStringLiteral("/nowhere");
    run.status = status;
    return run;
}

QList<ContextStrip::CardAction> actionsOf(const Card& card, ContextStrip::CardFacts facts = {})
{
    // No session and no services are passed, so the list is built from the card and the facts
    // alone.
    return ContextStrip::cardActions(card, facts, nullptr, {});
}

TEST(StripActions, EachKindOfCardGetsItsListInOrder)
{
    // plain is kept and collapsed with three doors. done carries a finished run with a preview,
    // before and after text and one change, and undone is the same run marked undone. The three
    // asks differ by kind and by whether they have doors.
    Card plain = withDoors(cardAt(1, 0), 3);
    plain.kept = true;
    plain.collapsed = true;
    Card active = cardAt(2, 0);
    active.build = runOf(BuildRun::Status::Running);
    Card done = withDoors(cardAt(3, 0), 1);
    BuildRun finished = runOf(BuildRun::Status::Done);
    finished.preview = QStringLiteral("index.html");
    finished.before = QStringLiteral("a");
    finished.after = QStringLiteral("b");
    finished.changes = { FileChange {} };
    done.build = finished;
    Card undone = done;
    BuildRun reverted = finished;
    reverted.undone = true;
    undone.build = reverted;
    Card stopped = cardAt(4, 0);
    stopped.build = runOf(BuildRun::Status::Stopped);
    Card failed = cardAt(5, 0);
    failed.build = runOf(BuildRun::Status::Failed);
    Card question = withDoors(cardAt(6, 2), 2);
    question.asks = AgentAsk::make(AgentAsk::Kind::Question, testId(2), AgentKind::ClaudeCode);
    Card permission = withDoors(cardAt(7, 2), 2);
    permission.asks = AgentAsk::make(AgentAsk::Kind::Permission, testId(2), AgentKind::ClaudeCode);
    Card bareAsk = cardAt(8, 2);
    bareAsk.asks = AgentAsk::make(AgentAsk::Kind::Question, testId(2), AgentKind::ClaudeCode);

    const struct {
        const char* name;
        Card card;
        ContextStrip::CardFacts facts;
        QStringList titles;
    } cases[] = {
        { "root without more", rootCard(), {},
            { "Open", "Reply", "Own door", "Build this", "Notes", "Frame this branch" } },
        { "root with doors, children, more", withDoors(rootCard(), 2), { true, true },
            { "Open", "Show all", "Take a door", "Reply", "Own door", "Fold branch", "Build this", "Notes",
                "Frame this branch" } },
        { "a kept, folded card", plain, { true, false },
            { "Open", "Take a door", "Kept", "Reply", "Own door", "Look it up", "Set aside", "Ground rule",
                "Decided", "Expand", "Build this", "Notes", "Frame this branch" } },
        { "folded without children", plain, { false, false },
            { "Open", "Take a door", "Kept", "Reply", "Own door", "Look it up", "Set aside", "Ground rule",
                "Decided", "Build this", "Notes", "Frame this branch" } },
        { "an active run", active, {}, { "Open", "Stop", "Keep", "Show folder", "Reply", "Notes" } },
        { "a done run", done, {},
            { "Open", "Next step", "Tell it what's next", "Open result", "Undo changes", "Keep",
                "Show folder", "Reply", "Notes" } },
        { "an undone run", undone, {},
            { "Open", "Next step", "Tell it what's next", "Open result", "Redo changes", "Keep",
                "Show folder", "Reply", "Notes" } },
        { "a stopped run", stopped, {},
            { "Open", "Tell it what's next", "Carry on", "Keep", "Show folder", "Reply", "Notes" } },
        { "a failed run", failed, {},
            { "Open", "Tell it what's next", "Try again", "Keep", "Show folder", "Reply", "Notes" } },
        { "a question", question, {}, { "Pick one", "Answer in your words", "Keep", "Show its run" } },
        { "a permission", permission, {}, { "Answer", "Say something else", "Keep", "Show its run" } },
        { "an ask without doors", bareAsk, {}, { "Keep", "Show its run" } },
    };
    // A run replaces the thinking actions. Running offers Stop, done offers Next step, Open result
    // and Undo changes, undone swaps in Redo changes, stopped offers Carry on and failed offers
    // Try again, and each run list ends Keep, Show folder, Reply, Notes. An ask replaces
    // everything with its answers, and without doors leaves only Keep and Show its run. Show all,
    // Fold branch and Expand come only with the facts that allow them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(actionTitles(actionsOf(c.card, c.facts)), c.titles);
    }
}

TEST(StripActions, FlagsKeysAndDoorRangesFollowTheCard)
{
    Card nine = withDoors(cardAt(1, 0), 9);
    nine.kept = true;
    nine.setAside = true;
    nine.groundRule = false;
    nine.decided = true;
    nine.expanded = true;
    // Nine doors, kept, set aside, decided and expanded, with both facts on, so every flag has an
    // action to land on.
    const auto actions = actionsOf(nine, { true, true });
    // Returns the first action with the title, or records a failure and returns an empty action so
    // the checks after it still run.
    const auto find = [&](const QString& title) {
        for (const auto& action : actions) {
            if (action.title == title)
                return action;
        }
        ADD_FAILURE() << title.toStdString() << " missing";
        return ContextStrip::CardAction {};
    };
    // The door key stops at six: nine doors give 1–6 while three give 1–3. The entry only teaches
    // the keys, so it has no run.
    EXPECT_EQ(find("Take a door").key, "1–6");
    EXPECT_FALSE(find("Take a door").run) << "a label that teaches its keys";
    EXPECT_TRUE(find("Kept").on);
    EXPECT_TRUE(find("Set aside").on);
    EXPECT_FALSE(find("Ground rule").on);
    EXPECT_TRUE(find("Decided").on);
    // An expanded card offers Show less, marked on, where a folded one offers Expand.
    EXPECT_TRUE(find("Show less").on);
    EXPECT_EQ(find("Open").key, "Return");
    // These flags decide the narrower densities: the minimal strip below keeps Open and Keep, and
    // the essential one drops Own door.
    EXPECT_TRUE(find("Open").minimal && find("Kept").minimal && find("Show less").minimal);
    EXPECT_FALSE(find("Reply").minimal);
    EXPECT_FALSE(find("Own door").essential);
    EXPECT_EQ(ContextStrip::doorRange(withDoors(cardAt(2), 3)), "1–3");

    Card run = cardAt(3, 0);
    run.build = runOf(BuildRun::Status::Done);
    // On a run card Keep is essential but not minimal, so the minimal strip of a running build
    // shows Open, Stop and More.
    for (const auto& action : actionsOf(run)) {
        if (action.title == "Keep") {
            EXPECT_TRUE(action.essential) << "a run card's Keep is essential";
            EXPECT_FALSE(action.minimal) << "but not minimal";
        }
        if (action.title == "Reply") {
            EXPECT_FALSE(action.essential);
        }
    }
}

// Full density shows every item with its key. Essential drops some items and most keys and adds
// More, and minimal keeps the fewest. A selection's minimal form keeps Make sense, Delete and a
// keyless Clear.
TEST(StripRenderings, EachStateDropsWhatItsDensityLeavesOut)
{
    Card card = withDoors(cardAt(1, 0), 2);
    const auto actions = actionsOf(card);
    Card active = cardAt(2, 0);
    active.build = runOf(BuildRun::Status::Running);
    Card bareAsk = cardAt(8, 2);
    bareAsk.asks = AgentAsk::make(AgentAsk::Kind::Question, testId(2), AgentKind::ClaudeCode);
    const QList<QUuid> two { testId(1), testId(2) };
    const QList<QUuid> three { testId(1), testId(2), testId(3) };

    const struct {
        const char* name;
        QList<ContextStrip::Item> items;
        QStringList shown;
    } cases[] = {
        { "idle, full", ContextStrip::idleItems(Density::Full),
            { "'Click a card to focus it'", "·", "'Drag to move around'", "·",
                "'Pinch or Ctrl+scroll to zoom'", "·", "'Double-click to write a card'", "·",
                "'Shift+drag to select'" } },
        { "idle, minimal", ContextStrip::idleItems(Density::Minimal),
            { "'Click a card to focus it'", "·", "'Drag to move around'", "·",
                "'Pinch or Ctrl+scroll to zoom'" } },
        { "two selected, full", ContextStrip::selectionItems(two, false, Density::Full, nullptr),
            { "'2 selected'", "Make sense[Ctrl+Shift+M]", "Land this[Ctrl+Shift+L]", "Connect[Ctrl+L]",
                "Keep all[K]", "Delete[Backspace]", "Clear[Esc]" } },
        { "three selected, essential",
            ContextStrip::selectionItems(three, false, Density::Essential, nullptr),
            { "'3 selected'", "Make sense", "Land this", "Keep all[K]", "Delete[Backspace]", "Clear[Esc]" } },
        { "two selected, minimal", ContextStrip::selectionItems(two, false, Density::Minimal, nullptr),
            { "'2 selected'", "Make sense", "Delete[Backspace]", "Clear" } },
        { "making sense, full", ContextStrip::selectionItems(two, true, Density::Full, nullptr),
            { "'2 selected'", "Making sense…", "Land this[Ctrl+Shift+L]", "Connect[Ctrl+L]", "Keep all[K]",
                "Delete[Backspace]", "Clear[Esc]", "…" } },
        { "a card, full", ContextStrip::cardItems(card, actions, Density::Full),
            { "Open[Return]", "Take a door[1–2]", "Keep[K]", "Reply[R]", "Own door[+]", "Look it up[W]",
                "Set aside[S]", "Ground rule[G]", "Decided[D]", "Build this[B]", "Notes[N]",
                "Frame this branch[F]", "·", "'Alt+click: think harder  ·  Ctrl+click: search the web'" } },
        { "a card, essential", ContextStrip::cardItems(card, actions, Density::Essential),
            { "Open[Return]", "Take a door[1–2]", "Keep[K]", "Reply[R]", "Look it up[W]", "Set aside[S]",
                "Build this[B]", "More" } },
        { "a card, minimal", ContextStrip::cardItems(card, actions, Density::Minimal),
            { "Open[Return]", "Keep[K]", "More" } },
        { "an active run, full", ContextStrip::cardItems(active, actionsOf(active), Density::Full),
            { "Open[Return]", "Stop", "Keep[K]", "Show folder", "Reply[R]", "Notes[N]" } },
        { "an active run, minimal", ContextStrip::cardItems(active, actionsOf(active), Density::Minimal),
            { "Open[Return]", "Stop", "More" } },
        { "an ask without doors, minimal",
            ContextStrip::cardItems(bareAsk, actionsOf(bareAsk), Density::Minimal), { "More" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain card here is not kept, so its action reads Keep, where the kept card above
        // read Kept.
        EXPECT_EQ(titles(c.items), c.shown);
    }
    // Item one follows the count label: while making sense it stays the primary action but cannot
    // be pressed, and the list ends with a pending mark.
    const auto making = ContextStrip::selectionItems(two, true, Density::Full, nullptr);
    EXPECT_FALSE(making[1].enabled);
    EXPECT_TRUE(making[1].primary);
}

// choose takes the natural widths of the full, essential and minimal strips and returns the first
// one that fits the room, where a width equal to the room fits. When none fits it falls back to
// minimal. The last case shows it does not assume the widths shrink: at 250, full at 900 fails but
// essential at 200 fits.
TEST(StripRenderings, TheFirstThatFitsIsShownElseTheMinimalAtItsWidth)
{
    const QList<qreal> widths { 900, 600, 300 };
    EXPECT_EQ(ContextStrip::choose(widths, 1000), Density::Full);
    EXPECT_EQ(ContextStrip::choose(widths, 900), Density::Full);
    EXPECT_EQ(ContextStrip::choose(widths, 899), Density::Essential);
    EXPECT_EQ(ContextStrip::choose(widths, 300), Density::Minimal);
    EXPECT_EQ(ContextStrip::choose(widths, 10), Density::Minimal);
    EXPECT_EQ(ContextStrip::choose({ 900, 200, 300 }, 250), Density::Essential);
}

// Two selected cards give the selection state whatever the focus. One selected card with the focus
// on a card of the deck gives the card state, and a focus naming an absent card, or no focus at
// all, is idle.
TEST(StripState, SelectionBeatsFocusAndAFocusWithoutACardIsIdle)
{
    const Project deck = deckOf({ rootCard(), cardAt(1, 0), cardAt(2, 0) });
    using State = ContextStrip::State;
    EXPECT_EQ(ContextStrip::stateOf({ testId(1), testId(2) }, testId(0), deck), State::Selection);
    EXPECT_EQ(ContextStrip::stateOf({ testId(1) }, testId(1), deck), State::Card);
    EXPECT_EQ(ContextStrip::stateOf({}, testId(77), deck), State::Idle);
    EXPECT_EQ(ContextStrip::stateOf({}, std::nullopt, deck), State::Idle);
}

// The strip never looks at the disk on a click: the run's folder goes to the service,
// which looks on a worker and shows only an existing directory (FileReveal's tests).
TEST(StripShowFolder, TheRunsFolderGoesToTheServiceUnlookedAt)
{
    QStringList revealed;
    DockServices services;
    // The service records each folder it is asked to reveal; the run with an empty folder is
    // expected to send nothing.
    services.revealFolder = [&revealed](const QString& folder) { revealed << folder; };
    for (const QString& folder : { QStringLiteral("/work/runs/a"), QString() }) {
        Card run = cardAt(1, 0);
        BuildRun record = runOf(BuildRun::Status::Done);
        record.folder = folder;
        run.build = record;
        // The whole action list is built with these services, and only Show folder is run.
        for (const auto& action : ContextStrip::cardActions(run, {}, nullptr, services)) {
            if (action.title == "Show folder")
                action.run();
        }
    }
    EXPECT_EQ(revealed, QStringList { "/work/runs/a" }) << "a run without a folder shows nothing";
}

// With no actions the rows are just the four gesture tips, none of which can run. A row that is on
// takes the theme's copper, one shade for dark and one for light; an off row dims to 0.6 alpha
// without a run and 0.9 with one.
TEST(MoreRows, EveryActionThenTheFourGestureTips)
{
    const auto rows = MoreActions::rowsFor({});
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].title, "Think harder on a door");
    EXPECT_EQ(rows[0].key, "Alt+click");
    EXPECT_EQ(rows[1].key, "Ctrl+click");
    EXPECT_EQ(rows[2].key, "← → ↑ ↓");
    EXPECT_EQ(rows[3].key, "Alt+drag");
    for (const auto& row : rows)
        EXPECT_FALSE(row.run);

    const DeckTheme dark = DeckTheme::make(ThemeID::Paper, true);
    const DeckTheme light = DeckTheme::paperLight();
    const MoreActions::Row on { "Kept", "K", true, {} };
    EXPECT_EQ(MoreActions::titleColor(on, dark).rgb(), QColor(209, 138, 69).rgb());
    EXPECT_EQ(MoreActions::titleColor(on, light).rgb(), QColor(140, 84, 35).rgb());
    EXPECT_NEAR(MoreActions::titleColor({ "Build this", "B", false, {} }, light).alphaF(), 0.6, 0.005);
    EXPECT_NEAR(MoreActions::titleColor({ "Open", "Return", false, [] {} }, light).alphaF(), 0.9, 0.005);
}

// ---- The path trail

TEST(TrailCrumbs, FullAndCompactFormsForPathsOfNoneToTen)
{
    const auto list = [](std::initializer_list<int> values) { return QList<int>(values); };
    // The full form always keeps the root and, from four cards on, the last two, handing the cards
    // between them to the menu: ten cards show 0, 8, 9 and list 1 to 7. The compact form shows
    // only the last card, and the fork group appears once the path has two cards.
    const struct {
        qsizetype n;
        QList<int> full;
        QList<int> menu;
        QList<int> compact;
        bool fork;
    } cases[] = {
        { 0, {}, {}, {}, false },
        { 1, list({ 0 }), {}, list({ 0 }), false },
        { 2, list({ 0, 1 }), {}, list({ 1 }), true },
        { 3, list({ 0, 1, 2 }), {}, list({ 2 }), true },
        { 4, list({ 0, 2, 3 }), list({ 1 }), list({ 3 }), true },
        { 5, list({ 0, 3, 4 }), list({ 1, 2 }), list({ 4 }), true },
        { 6, list({ 0, 4, 5 }), list({ 1, 2, 3 }), list({ 5 }), true },
        { 7, list({ 0, 5, 6 }), list({ 1, 2, 3, 4 }), list({ 6 }), true },
        { 8, list({ 0, 6, 7 }), list({ 1, 2, 3, 4, 5 }), list({ 7 }), true },
        { 9, list({ 0, 7, 8 }), list({ 1, 2, 3, 4, 5, 6 }), list({ 8 }), true },
        { 10, list({ 0, 8, 9 }), list({ 1, 2, 3, 4, 5, 6, 7 }), list({ 9 }), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(CurrentPathTrail::crumbs(c.n, false), c.full);
        EXPECT_EQ(CurrentPathTrail::crumbs(c.n, true), c.compact);
        // Below four cards every card has a crumb, so the menu must be empty.
        EXPECT_EQ(CurrentPathTrail::menuCards(c.n), c.n >= 4 ? c.menu : QList<int> {});
        EXPECT_EQ(CurrentPathTrail::hasForkGroup(c.n), c.fork);
    }
}

// The flag cuts whole words, keeping four when off and five when on, with no ellipsis. The menu
// keeps the whole title, and a four-word title passes through unchanged.
TEST(TrailCrumbs, TitlesAreClippedByWordsWithoutAnEllipsis)
{
    const QString six = "one two three four five six";
    EXPECT_EQ(CurrentPathTrail::crumbText(six, false), "one two three four");
    EXPECT_EQ(CurrentPathTrail::crumbText(six, true), "one two three four five");
    EXPECT_EQ(CurrentPathTrail::menuText(six), six);
    EXPECT_EQ(CurrentPathTrail::crumbText("one two three four", false), "one two three four");
}

TEST(TrailPath, WalksParentsFromTheCardUpAndStopsAtAMissingOne)
{
    // Going by the chain 0, 1, 2, 3 that pathTo finds, cardAt's second argument names the parent.
    // Card 5 names card 4, which the deck lacks, so its path holds only itself, and an unknown id
    // gives an empty path.
    const Project deck = deckOf({ rootCard(), cardAt(1, 0), cardAt(2, 1), cardAt(3, 2), cardAt(5, 4) });
    QList<QUuid> ids;
    for (const CurrentPathTrail::PathCard& card : CurrentPathTrail::pathTo(deck, testId(3)))
        ids << card.id;
    EXPECT_EQ(ids, (QList<QUuid> { testId(0), testId(1), testId(2), testId(3) }));
    EXPECT_EQ(CurrentPathTrail::pathTo(deck, testId(5)).size(), 1) << "its parent is missing";
    EXPECT_TRUE(CurrentPathTrail::pathTo(deck, testId(42)).isEmpty());
    QList<CurrentPathTrail::PathCard> named;
    for (const Card& card : deck.path(testId(3)))
        named << CurrentPathTrail::PathCard { card.id, card.title };
    // pathTo agrees with the deck's own path, reduced to id and title.
    EXPECT_EQ(CurrentPathTrail::pathTo(deck, testId(3)), named);
}

} // namespace
