/*
 * Drives the thinking side of a ProjectSession through session->thinking(): harness panels,
 * context scopes, revised decisions, review of stale answers, waypoints, comparisons, goals and
 * cards brought from other decks. ThinkingTest extends DealingTest with a garden deck whose Answer
 * carries a receipt naming Source, and adds helpers that read the session's project, panels, view,
 * notice and harness state. Model work waits on the host runner until letModelAnswer, so tests can
 * check busy state and errors between a request and its reply. The folder tests use a
 * ThreadPoolRunner and poll until the harness is idle. Most tests also check the undo text and
 * that one undo restores the deck.
 */
#include "DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include "BuildMode/Snapshots.h"
#include "Composer/CardMenu.h"
#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Dealing/Schemas.h"
#include "Layout/CardLayout.h"
#include "Session/PreparedDeck.h"
#include "Session/SessionEdits.h"
#include "Session/SessionThinking.h"
#include "Support/ThreadPoolRunner.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

namespace qh::sessiontest {
namespace {

// A settled deck in which "Answer" was written from "Source" as it stands.
class ThinkingTest : public DealingTest {
protected:
    // Sets only cardID on the request; every other field keeps its default.
    static ContextReceipt compiledReceipt(const Project& deck, const QUuid& cardID)
    {
        ContextRequest request;
        request.cardID = cardID;
        return ContextCompiler::compile(deck, request).receipt;
    }

    // The receipt starts as a real compiled one, and its dependencies are then narrowed to Source
    // at its current revision, so only a change to Source makes Answer stale. The ids are read
    // before edit runs, and edit runs before open, so a test's changes land in the deck the
    // session opens with.
    ProjectSession& openGarden(const std::function<void(Project&)>& edit = {})
    {
        Project deck = settledDeck("Garden", { "Root thought", "Source", "Answer", "Bystander" });
        source = cardTitled(deck, "Source").id;
        answer = cardTitled(deck, "Answer").id;
        bystander = cardTitled(deck, "Bystander").id;
        ContextReceipt receipt = compiledReceipt(deck, answer);
        receipt.dependencies = { ContextDependency { source, CardRevision::of(*deck.cards.find(source)) } };
        deck.cards.update(answer, [&](Card& c) { c.contextReceipt = receipt; });
        if (edit)
            edit(deck);
        return open(std::move(deck));
    }

    // Dereferences the lookup without a check, so only ids in the current project may be passed.
    const Card& card(const QUuid& id) const { return *session->project().cards.find(id); }
    // Titles in the order cardsNeedingReview gives them, which the review tests compare against.
    QStringList reviewTitles() const
    {
        QStringList titles;
        for (const QUuid& id : session->thinking().cardsNeedingReview())
            titles.append(card(id).title);
        return titles;
    }
    PanelState& panels() { return SessionStage::panels(*session); }
    SessionViewState& view() { return SessionStage::view(*session); }
    bool busy() const { return session->dealing().harnessBusy(); }
    std::optional<QString> error() const { return session->dealing().harnessError(); }
    QString noticeText() const { return session->notice() ? session->notice()->text : QString(); }
    // Cards in the project now but not in before, in sortedCards order; used to find the cards an
    // action made.
    QList<Card> added(const Project& before) const
    {
        QList<Card> cards;
        for (const Card& c : session->project().sortedCards()) {
            if (!before.cards.contains(c.id))
                cards.append(c);
        }
        return cards;
    }

    // Lets the model answer everything asked so far.
    void letModelAnswer() { DealingTest::answer(); }

    // Set by openGarden and valid only after it runs.
    QUuid source;
    QUuid answer;
    QUuid bystander;
};

QStringList titlesOf(const QList<Card>& cards)
{
    QStringList titles;
    for (const Card& c : cards)
        titles.append(c.title);
    return titles;
}

// MARK: Panel state

TEST_F(ThinkingTest, PanelWordsRoundTripAndOthersGiveNoPage)
{
    QStringList words;
    // Each panel's word must map back to the same panel.
    for (const HarnessPanel panel : HarnessPanels::all()) {
        words.append(HarnessPanels::word(panel));
        EXPECT_EQ(HarnessPanels::fromWord(HarnessPanels::word(panel)), panel);
    }
    // The list also fixes the order in which HarnessPanels::all gives the panels.
    EXPECT_EQ(words, QStringList({ "context", "waypoint", "compare", "goal", "memory", "review" }));
    // A near miss and the empty word give no panel.
    EXPECT_EQ(HarnessPanels::fromWord("waypoints"), std::nullopt);
    EXPECT_EQ(HarnessPanels::fromWord(""), std::nullopt);
}

TEST_F(ThinkingTest, TheHarnessCardIsTheOpenThenFocusedCardElseTheRoot)
{
    openGarden();
    const QUuid root = session->project().root()->id;
    EXPECT_EQ(session->thinking().harnessCard()->id, root);
    view().setFocusID(bystander);
    // With no open card, the focused card is the harness card.
    EXPECT_EQ(session->thinking().harnessCard()->id, bystander);
    panels().setOpenCardID(answer);
    // An open card takes precedence over the focus.
    EXPECT_EQ(session->thinking().harnessCard()->id, answer);
    // An open card that left the deck falls through to the root, not to the focus.
    panels().setOpenCardID(QUuid::createUuid());
    EXPECT_EQ(session->thinking().harnessCard()->id, root);

    open(Project::create(QUuid::createUuid(), "Empty", clock.now()));
    // A deck made by Project::create with nothing added gives no harness card.
    EXPECT_EQ(session->thinking().harnessCard(), std::nullopt);
}

TEST_F(ThinkingTest, CancellingWithNothingRunningStillClearsTheLineAndSaysSo)
{
    openGarden();
    // Set by hand to stand for an earlier failure. Cancelling with no work running must still
    // clear it and post the stop notice.
    SessionStage::dealing(*session).setHarnessError(QString("Earlier failure"));
    session->thinking().cancelHarnessWork();
    EXPECT_FALSE(busy());
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(noticeText(), "Stopped this step. Your cards are still here.");
}

// MARK: Scope and revision

TEST_F(ThinkingTest, SettingTheSameScopeIsStillOneUndoStep)
{
    openGarden([](Project& deck) {
        deck.cards.update(
            cardTitled(deck, "Source").id, [](Card& c) { c.contextScope = ContextScope::deck(); });
    });
    const Project before = session->project();
    const int steps = session->undoStack().count();
    // Source already has deck scope, yet setting it again still records an undo step.
    session->thinking().setContextScope(ContextScope::deck(), source);
    ASSERT_EQ(session->undoStack().count(), steps + 1);
    EXPECT_EQ(session->undoStack().undoText(), "Change Context Scope");
    session->thinking().setContextScope(ContextScope::path(source), source);
    EXPECT_EQ(card(source).contextScope, ContextScope::path(source));
    session->undoStack().undo();
    // Two undos take back both scope changes, leaving the scope the deck opened with.
    session->undoStack().undo();
    EXPECT_EQ(card(source).contextScope, ContextScope::deck());
    EXPECT_EQ(session->project().cards.size(), before.cards.size());

    session->thinking().setContextScope(ContextScope::deck(), QUuid::createUuid());
    EXPECT_EQ(session->undoStack().count(), steps + 2); // an unknown card changes nothing
}

TEST_F(ThinkingTest, RevisingADecidedGroundRuleMakesANewDecisionUnderItAndOneUndoTakesItBack)
{
    openGarden([](Project& deck) {
        deck.cards.update(cardTitled(deck, "Source").id, [](Card& c) {
            c.decided = true;
            c.groundRule = true;
            c.kept = true;
            c.contextScope = ContextScope::path(c.id);
        });
    });
    const Project before = session->project();
    // A title of nothing but whitespace leaves the whole project unchanged.
    session->thinking().reviseDecision(source, "   \n ", "body");
    EXPECT_EQ(session->project(), before);

    session->thinking().reviseDecision(source, "  Buy seeds  ", "Because spring");
    const QList<Card> made = added(before);
    ASSERT_EQ(made.size(), 1);
    const Card& revised = made.first();
    // The title is kept exactly as typed, surrounding spaces included.
    EXPECT_EQ(revised.title, "  Buy seeds  ");
    EXPECT_EQ(revised.kind, CardKind::Decision);
    EXPECT_EQ(revised.origin, CardOrigin::User);
    EXPECT_TRUE(revised.decided && revised.kept);
    // The new decision takes the deck's next serial from before the revision.
    EXPECT_EQ(revised.serial, before.nextSerial);
    EXPECT_EQ(revised.parentID, source);
    EXPECT_EQ(revised.depth, card(source).depth + 1);
    EXPECT_EQ(revised.supersedes, source);
    // The new decision takes a path scope on the card it revises.
    EXPECT_EQ(revised.contextScope, ContextScope::path(source));
    // The revised card stops being a decision and a ground rule but stays kept.
    EXPECT_FALSE(card(source).decided);
    EXPECT_EQ(card(source).groundRule, std::nullopt);
    EXPECT_TRUE(card(source).kept);
    EXPECT_EQ(session->view().focusID(), revised.id);
    EXPECT_EQ(session->undoStack().undoText(), "Revise Decision");

    session->undoStack().undo();
    EXPECT_EQ(session->project().cards.size(), before.cards.size());
    // One undo restores both flags on the original card.
    EXPECT_TRUE(card(source).decided);
    EXPECT_EQ(card(source).groundRule, true);
}

// MARK: Review

TEST_F(ThinkingTest, AnAnswerOnARevisedDecisionNeedsReviewUntilMarkedAndUndoBringsItBack)
{
    openGarden();
    EXPECT_TRUE(session->thinking().cardsNeedingReview().isEmpty());
    // Answer's receipt names Source, so revising Source makes Answer need review.
    session->thinking().reviseDecision(source, "New choice", "");
    EXPECT_EQ(reviewTitles(), QStringList({ "Answer" }));

    const ContextReceipt recorded = *card(answer).contextReceipt;
    // Marking a card reviewed keeps its original receipt and adds a reviewed receipt whose
    // operation is Memory.
    session->thinking().markReviewed(answer);
    EXPECT_TRUE(session->thinking().cardsNeedingReview().isEmpty());
    EXPECT_EQ(*card(answer).contextReceipt, recorded);
    ASSERT_TRUE(card(answer).reviewedReceipt);
    EXPECT_EQ(card(answer).reviewedReceipt->operation, ContextOperation::Memory);
    EXPECT_EQ(card(answer).staleDependencies, std::nullopt);
    EXPECT_EQ(session->undoStack().undoText(), "Review Card");
    EXPECT_EQ(noticeText(), "Reviewed against your current context. Its original receipt is preserved.");

    session->undoStack().undo();
    // The undo removes the review, so Answer needs review again.
    EXPECT_EQ(reviewTitles(), QStringList({ "Answer" }));
}

TEST_F(ThinkingTest, ReviewListsOnlyCardsWithReceiptsInDeckOrder)
{
    openGarden([](Project& deck) {
        // Bystander, earlier in nothing but serial, also stands on Source; Root has no receipt.
        const Card src = cardTitled(deck, "Source");
        ContextReceipt receipt = compiledReceipt(deck, cardTitled(deck, "Bystander").id);
        receipt.dependencies = { ContextDependency { src.id, CardRevision::of(src) } };
        deck.cards.update(cardTitled(deck, "Bystander").id, [&](Card& c) { c.contextReceipt = receipt; });
    });
    // Both cards stand on Source, so editing Source puts both on the list, Answer first.
    session->edits().updateCard(source, "Source, edited", "changed body");
    EXPECT_EQ(reviewTitles(), QStringList({ "Answer", "Bystander" }));
}

TEST_F(ThinkingTest, RevisitingClosesThePanelAndDealsOneAnswerForTheNewDoor)
{
    openGarden();
    // The revisit deals a single card, so one reply is scripted.
    script({ cardsReply({ "Revisited" }) });
    session->thinking().showHarness(HarnessPanel::Review);
    // Revisiting closes the harness panel, adds a door written by the user with a fixed label, and
    // deals one slot for it.
    session->thinking().revisitCard(answer);
    EXPECT_EQ(session->panels().showHarness(), std::nullopt);
    ASSERT_EQ(card(answer).doors.size(), 1);
    EXPECT_EQ(card(answer).doors.first().label,
        "Revisit this answer using my current decisions and corrections. Explain what changes.");
    EXPECT_TRUE(card(answer).doors.first().byUser);
    EXPECT_EQ(session->dealing().pending().size(), 1);
}

TEST_F(ThinkingTest, RevisitingACardWaitingOnAnAgentWalksNoOtherDoor)
{
    // The text answers the agent's question and adds no door; the card's last door, an
    // unrelated one, must not go out as a second answer.
    Door other;
    other.id = QUuid::createUuid();
    other.label = "Use the blue theme";
    openGarden([&](Project& deck) {
        deck.cards.update(cardTitled(deck, "Answer").id, [&](Card& c) {
            c.doors = { other };
            // An ask on the card is what makes it wait on an agent.
            c.asks = AgentAsk {};
        });
    });
    script({ cardsReply({ "Should not be dealt" }) });
    session->thinking().revisitCard(answer);
    // The card keeps its one door, and no slot is dealt.
    EXPECT_EQ(card(answer).doors, QList<Door> { other });
    EXPECT_TRUE(session->dealing().pending().isEmpty());
}

// MARK: Waypoints

TEST_F(ThinkingTest, AWaypointKeepsTheThinkingAtTheCardAndNamesItselfWhenBlank)
{
    openGarden();
    panels().setOpenCardID(answer);
    // Surrounding whitespace is trimmed from the name.
    session->thinking().captureWaypoint("  Before pruning \n");
    // The harness stays busy until the model's reply lands.
    EXPECT_TRUE(busy());
    letModelAnswer();
    EXPECT_FALSE(busy());
    // A blank name falls back to the open card's title, as the second saved waypoint shows.
    session->thinking().captureWaypoint(" \n ");
    letModelAnswer();
    const QList<Waypoint> saved = session->project().waypoints.value_or(QList<Waypoint> {});
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].name, "Before pruning");
    EXPECT_EQ(saved[1].name, "Answer");
    EXPECT_EQ(saved[0].cardID, answer);
    // The saved state holds all four cards of the deck.
    EXPECT_EQ(saved[0].state.cards.size(), 4);
    // The garden has no workspace, so there is no snapshot and no folder.
    EXPECT_EQ(saved[0].state.workspaceSnapshotID, std::nullopt);
    EXPECT_EQ(saved[0].state.folder, std::nullopt);
    EXPECT_TRUE(saved[0].summary && !saved[0].summary->isEmpty());
    EXPECT_EQ(noticeText(), "Waypoint saved with its thinking and decisions.");
    EXPECT_EQ(session->undoStack().undoText(), "Save Waypoint");
    // One undo removes only the later waypoint.
    session->undoStack().undo();
    EXPECT_EQ(session->project().waypoints.value_or(QList<Waypoint> {}).size(), 1);
}

TEST_F(ThinkingTest, AWaypointWaitsForABuildInTheSameFolderReachedThroughALink)
{
    const QString real = folder.filePath("site");
    const QString link = folder.filePath("site-link");
    ASSERT_TRUE(QDir().mkpath(real));
    // site-link is a symbolic link to site.
    ASSERT_TRUE(QFile::link(real, link));
    host.running = { RunningBuild { QUuid::createUuid(), QUuid::createUuid(), link } };
    // The running build names the link, and the deck names the real folder with a trailing slash.
    // The two match only once both paths are resolved to the same folder.
    openGarden([&](Project& deck) { deck.workspace = real + "/"; });
    session->thinking().captureWaypoint("Mid-build");
    EXPECT_FALSE(busy());
    EXPECT_EQ(error(), "Wait for work in this folder to finish before saving a waypoint.");
    // The refusal queued no model work.
    EXPECT_EQ(host.runner.waiting(), 0);

    // A build in an unrelated folder no longer blocks the waypoint.
    host.running = { RunningBuild { QUuid::createUuid(), QUuid::createUuid(), folder.filePath("other") } };
    session->thinking().captureWaypoint("Mid-build");
    EXPECT_EQ(error(), std::nullopt);
    letModelAnswer();
    EXPECT_EQ(session->project().waypoints->size(), 1);
    // Without a snapshot the state keeps the deck's workspace as its folder.
    EXPECT_EQ(session->project().waypoints->first().state.folder, real + "/");
}

TEST_F(ThinkingTest, ACancelledWaypointLandsNothing)
{
    openGarden();
    session->thinking().captureWaypoint("Lost");
    // Cancelled before the model answers, so the later reply must land nothing.
    session->thinking().cancelHarnessWork();
    letModelAnswer();
    EXPECT_EQ(session->project().waypoints, std::nullopt);
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(noticeText(), "Stopped this step. Your cards are still here.");
}

TEST_F(ThinkingTest, ReturningToAWaypointOpensItsThinkingAsAFreshDeck)
{
    openGarden([](Project& deck) { deck.buildAgent = AgentKind::Codex; });
    panels().setOpenCardID(answer);
    session->thinking().captureWaypoint("Before");
    letModelAnswer();
    const Waypoint saved = session->project().waypoints->first();
    // Changes made after the waypoint, which the restored deck must not carry.
    session->edits().updateCard(bystander, "Later edit", "");
    SessionStage::change(*session, "Grow", [](Project& deck) { deck.nextSerial += 5; });
    const Project from = session->project();

    std::unique_ptr<ProjectSession> next;
    // The host hands the restored deck to this hook, which builds the second session the test
    // inspects.
    host.opening = [&](const Project& deck) {
        next = std::make_unique<ProjectSession>(deck, host, clock, &host);
        return next.get();
    };
    session->thinking().continueFromWaypoint(saved.id, true);
    letModelAnswer();
    ASSERT_TRUE(next);
    const Project& made = next->project();
    EXPECT_EQ(made.name, "Garden · Before");
    // Follows the saved state, not the deck's later growth by five.
    EXPECT_EQ(made.nextSerial, 4);
    EXPECT_EQ(made.buildPaths, "copy");
    EXPECT_EQ(made.buildAgent, AgentKind::Codex);
    EXPECT_EQ(made.workspace, std::nullopt);
    EXPECT_FALSE(made.waypoints.has_value() && !made.waypoints->isEmpty());
    // The restored deck has a new id, and none of its card ids is shared with the deck it came
    // from.
    EXPECT_NE(made.id, from.id);
    for (const Card& c : made.cards)
        EXPECT_FALSE(from.cards.contains(c.id));
    EXPECT_EQ(titlesOf(made.sortedCards()), QStringList({ "Root thought", "Source", "Answer", "Bystander" }));
    // The focus is expected on the card the waypoint was saved at.
    const Card* focused = made.cards.find(next->view().focusID().value_or(QUuid()));
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->title, "Answer");
    EXPECT_EQ(next->notice()->text, "Returned to the saved thinking in a new deck.");
    EXPECT_EQ(session->project(), from); // the deck it came from is untouched
}

TEST_F(ThinkingTest, AReturnThePersonRefusesLeavesTheDeckOpenWithALine)
{
    openGarden();
    session->thinking().captureWaypoint("Before");
    letModelAnswer();
    const Project before = session->project();
    // With no opening hook set, the host declines the deck. host.opened then holds one entry and
    // the error is shown.
    session->thinking().continueFromWaypoint(session->project().waypoints->first().id, false);
    letModelAnswer();
    EXPECT_EQ(host.opened.size(), 1);
    EXPECT_FALSE(busy());
    EXPECT_EQ(error(), "Couldn't open the restored path. Your current deck remains open.");
    EXPECT_EQ(session->project(), before);

    // An unknown waypoint id starts no work.
    session->thinking().continueFromWaypoint(QUuid::createUuid(), false);
    EXPECT_FALSE(busy());
}

// A folder of two files, one in a subfolder.
void writeSite(const QString& path, const QByteArray& index)
{
    ASSERT_TRUE(QDir().mkpath(path + "/css"));
    QFile page(path + "/index.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    page.write(index);
    page.close();
    QFile style(path + "/css/site.css");
    ASSERT_TRUE(style.open(QIODevice::WriteOnly | QIODevice::Truncate));
    style.write("body {}");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as a marker text, so comparisons show it instead of an empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST_F(ThinkingTest, AWaypointWithAFolderComesBackWithItsFilesInACopyAndTheFolderUntouched)
{
    // git runs on the program's workers, never on the GUI thread.
    ThreadPoolRunner pool(2);
    host.pool = &pool;
    // Polls for up to 30 seconds until the harness is idle, since the work runs on pool threads.
    const auto settle = [&] { return test::waitFor([&] { return !busy(); }, 30000); };
    const QString site = folder.filePath("site");
    writeSite(site, "first");
    // A snapshot store and a variations folder, both inside the test folder.
    host.snapshots = std::make_shared<Snapshots>(folder.filePath("Snapshots"));
    host.variations = folder.filePath("Variations");
    openGarden([&](Project& deck) { deck.workspace = site; });
    panels().setOpenCardID(answer);
    session->thinking().captureWaypoint("Before the redesign");
    ASSERT_TRUE(settle());
    EXPECT_EQ(noticeText(), "Waypoint saved with its thinking and workspace.");
    const Waypoint saved = session->project().waypoints->first();
    ASSERT_TRUE(saved.state.workspaceSnapshotID);
    EXPECT_EQ(saved.state.folder, site);

    // Files change after the waypoint is saved, so the restored copy must hold the first version
    // and no extra file.
    writeSite(site, "redesigned");
    QFile(site + "/extra.txt").open(QIODevice::WriteOnly);
    std::unique_ptr<ProjectSession> next;
    host.opening = [&](const Project& deck) {
        next = std::make_unique<ProjectSession>(deck, host, clock, &host);
        return next.get();
    };
    session->thinking().continueFromWaypoint(saved.id, true);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(next);
    const QString copy = next->project().workspace.value_or(QString());
    EXPECT_EQ(QFileInfo(copy).fileName(), "site");
    EXPECT_TRUE(QFileInfo(copy).dir().dirName().startsWith("waypoint-"));
    EXPECT_EQ(QFileInfo(QFileInfo(copy).dir().absolutePath()).dir().absolutePath(),
        QDir(host.variations).absolutePath());
    EXPECT_EQ(readFile(copy + "/index.html"), "first");
    EXPECT_EQ(readFile(copy + "/css/site.css"), "body {}");
    EXPECT_FALSE(QFile::exists(copy + "/extra.txt"));
    EXPECT_EQ(readFile(site + "/index.html"), "redesigned"); // the saved folder is only read
    EXPECT_TRUE(QFile::exists(site + "/extra.txt"));
    EXPECT_EQ(next->notice()->text, "Returned to the saved thinking and files in a separate folder.");

    // Thinking alone: no copy, and the new deck has no folder.
    next.reset();
    session->thinking().continueFromWaypoint(saved.id, false);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->project().workspace, std::nullopt);
    // Still one folder in variations: returning to the thinking alone made no copy.
    EXPECT_EQ(QDir(host.variations).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // Waits for the pool's work to finish before clearing host.pool, so no worker reaches the pool
    // after the test ends.
    pool.waitForDone();
    host.pool = nullptr;
}

TEST_F(ThinkingTest, AReturnWhoseFilesCantComeBackLeavesTheDeckOpenAndMakesNoFolder)
{
    // git runs on the program's workers, never on the GUI thread.
    ThreadPoolRunner pool(2);
    host.pool = &pool;
    const auto settle = [&] { return test::waitFor([&] { return !busy(); }, 30000); };
    const QString site = folder.filePath("site");
    writeSite(site, "first");
    auto snapshots = std::make_shared<Snapshots>(folder.filePath("Snapshots"));
    host.snapshots = snapshots;
    openGarden([&](Project& deck) { deck.workspace = site; });
    session->thinking().captureWaypoint("Saved");
    ASSERT_TRUE(settle());
    const QUuid saved = session->project().waypoints->first().id;
    const Project before = session->project();

    const QString blocked = folder.filePath("Blocked");
    // The same error follows whether the variations folder is a file or is not known at all.
    QFile(blocked).open(QIODevice::WriteOnly); // a file where the variations folder should be
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString error;
    } cases[] = {
        { "variations folder is a file", [&] { host.variations = blocked; },
            "Couldn't return to the waypoint: Couldn't restore the workspace. The original folder is "
            "unchanged." },
        { "no variations folder known", [&] { host.variations.clear(); },
            "Couldn't return to the waypoint: Couldn't restore the workspace. The original folder is "
            "unchanged." },
        { "snapshots cleared",
            [&] {
                host.variations = folder.filePath("Variations");
                // A fresh variations path, with the snapshot store emptied so the saved snapshot
                // is gone.
                ASSERT_TRUE(snapshots->clear());
            },
            "Couldn't return to the waypoint: This build’s Undo history has expired or was cleared. Its "
            "workspace files are unchanged." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        session->thinking().continueFromWaypoint(saved, true);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(busy());
        EXPECT_EQ(error(), c.error);
        // No deck was handed to the host, and the current deck is unchanged.
        EXPECT_TRUE(host.opened.isEmpty());
        EXPECT_EQ(session->project(), before);
    }
    // No case left a variations folder behind.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Variations")));
    pool.waitForDone();
    host.pool = nullptr;
}

// MARK: Comparison

TEST_F(ThinkingTest, CandidatesAreTheSelectedEligibleCardsElseTheKeptOnes)
{
    openGarden([](Project& deck) {
        deck.cards.update(cardTitled(deck, "Bystander").id, [](Card& c) { c.kept = true; });
        // A card set aside is not eligible, and neither is the root.
        deck.cards.update(cardTitled(deck, "Source").id, [](Card& c) { c.setAside = true; });
    });
    EXPECT_EQ(
        titlesOf(session->thinking().comparisonEligibleCards()), QStringList({ "Answer", "Bystander" }));
    view().setSelection({ answer, bystander });
    EXPECT_EQ(titlesOf(session->thinking().comparisonCandidates()), QStringList({ "Answer", "Bystander" }));
    // Only one selected card is eligible here, so the candidates fall back to the kept cards,
    // Bystander alone.
    view().setSelection({ answer, source });
    EXPECT_EQ(titlesOf(session->thinking().comparisonCandidates()), QStringList({ "Bystander" }));
}

TEST_F(ThinkingTest, ComparingAsksOnceAndPlacesTheFirstCardAboveTheAlternatives)
{
    openGarden();
    const auto provider = script({ cardsReply({ "Pick A", "Extra one", "Extra two" }) });
    const Project before = session->project();
    const QUuid root = before.root()->id;
    // The duplicate, the root, the unknown id and the blank criterion are dropped. The record
    // below lists answer before bystander although bystander was passed first.
    session->thinking().comparePaths(
        { bystander, answer, answer, root, QUuid::createUuid() }, { "Cost", "", "  Risk \n" });
    EXPECT_TRUE(busy());
    // A comparison does not ask for deep work.
    EXPECT_EQ(host.askedDeep.last(), false);
    letModelAnswer();
    ASSERT_EQ(provider->calls.size(), 1u);
    const AIRequest& request = provider->calls.front().request;
    // Criteria are trimmed, blanks dropped, and the rest joined with "; ".
    EXPECT_TRUE(request.user.contains("Compare these alternatives against the same criteria: Cost; Risk\n"
                                      "Give one card with a concrete recommendation"));
    EXPECT_TRUE(request.user.endsWith("Return the cards schema with one card."));
    EXPECT_EQ(request.schemaName, "cards");
    EXPECT_EQ(request.maxTokens, 2400);
    EXPECT_DOUBLE_EQ(request.temperature, 0.4);
    EXPECT_EQ(request.contextReceipt()->tokenBudget, 8000);

    // Only the first card of the reply is placed; the extra two are ignored.
    const QList<Card> made = added(before);
    ASSERT_EQ(made.size(), 1);
    const Card& result = made.first();
    EXPECT_EQ(result.title, "Pick A");
    EXPECT_EQ(result.origin, CardOrigin::Synthesis);
    EXPECT_EQ(result.branch, -1);
    // The result hangs from no parent and has branch -1.
    EXPECT_EQ(result.parentID, std::nullopt);
    EXPECT_TRUE(result.contextReceipt);
    // The expected spot sits over the centre of the two compared cards' joint frame, 360 above its
    // top. It holds a 420 by 340 card and is passed through placeFree against the deck as it stood
    // before.
    const QRectF united = card(answer).frame().united(card(bystander).frame());
    const QPointF corner = CardLayout::placeFree(
        QPointF(united.center().x(), united.top() - 360), QSizeF(420, 340), before, {}, {});
    EXPECT_EQ(result.frame().topLeft(), corner);

    ASSERT_EQ(session->project().comparisons->size(), 1);
    const CardComparison& record = session->project().comparisons->first();
    EXPECT_EQ(record.cardIDs, QList<QUuid>({ answer, bystander }));
    EXPECT_EQ(record.criteria, QList<QString>({ "Cost", "Risk" }));
    EXPECT_EQ(record.resultCardID, result.id);
    // Two links are added, one more for each compared card.
    EXPECT_EQ(session->project().links.size(), before.links.size() + 2);
    EXPECT_FALSE(busy());
    EXPECT_EQ(session->panels().openCardID(), result.id);
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { result.id });

    EXPECT_EQ(session->undoStack().undoText(), "Compare Paths");
    session->undoStack().undo();
    EXPECT_EQ(session->project().cards, before.cards);
    EXPECT_EQ(session->project().links, before.links);
    EXPECT_EQ(session->project().comparisons, before.comparisons);
}

TEST_F(ThinkingTest, AComparisonWithoutCardsOrAlternativesChangesNothing)
{
    openGarden();
    const auto provider = script({ QString(R"({"cards": []})") });
    session->thinking().showHarness(HarnessPanel::Compare);
    const Project before = session->project();
    // One card gives nothing to compare, and all-blank criteria give no alternatives; neither call
    // starts work.
    session->thinking().comparePaths({ answer }, { "Cost" });
    session->thinking().comparePaths({ answer, bystander }, { " ", "" });
    EXPECT_FALSE(busy());
    // A valid call whose reply has no cards fails. The deck is unchanged and the panel stays open.
    session->thinking().comparePaths({ answer, bystander }, { "Cost" });
    letModelAnswer();
    EXPECT_EQ(provider->calls.size(), 1u);
    EXPECT_EQ(session->project(), before);
    EXPECT_FALSE(busy());
    ASSERT_TRUE(error());
    EXPECT_TRUE(error()->startsWith("Couldn't compare these paths: "));
    EXPECT_EQ(session->panels().showHarness(), HarnessPanel::Compare);
}

TEST_F(ThinkingTest, ACancelledComparisonDropsItsLateReply)
{
    openGarden();
    const auto provider = script({ cardsReply({ "Too late" }) });
    // The gate holds the reply until it opens, so the cancel lands while the request is still out.
    provider->gate = std::make_shared<ProviderGate>();
    const Project before = session->project();
    session->thinking().comparePaths({ answer, bystander }, { "Cost" });
    session->thinking().cancelHarnessWork();
    provider->gate->open();
    letModelAnswer();
    EXPECT_EQ(session->project(), before);
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(noticeText(), "Stopped this step. Your cards are still here.");
}

TEST_F(ThinkingTest, AdoptingMakesOneADeckDecisionAndSetsTheOthersAsideWithTheReason)
{
    const QUuid comparisonID = QUuid::createUuid();
    openGarden([&](Project& deck) {
        const QList<QUuid> ids { cardTitled(deck, "Source").id, cardTitled(deck, "Answer").id,
            cardTitled(deck, "Bystander").id };
        deck.cards.update(ids[2], [](Card& c) {
            c.kept = true;
            c.groundRule = true;
        });
        // A comparison record holding Source, Answer and Bystander with two criteria.
        deck.comparisons
            = QList<CardComparison> { { comparisonID, "Which", ids, { "Cost", "Risk" }, {}, {} } };
    });
    // An unknown comparison id, and a card that is not in the comparison, both change nothing.
    session->thinking().adoptAlternative(source, QUuid::createUuid());
    session->thinking().adoptAlternative(session->project().root()->id, comparisonID);
    EXPECT_FALSE(card(source).decided);

    session->thinking().adoptAlternative(source, comparisonID);
    EXPECT_TRUE(card(source).decided && card(source).kept);
    EXPECT_EQ(card(source).contextScope, ContextScope::deck());
    for (const QUuid& other : { answer, bystander }) {
        EXPECT_TRUE(card(other).isSetAside());
        EXPECT_FALSE(card(other).kept || card(other).decided);
        EXPECT_EQ(card(other).groundRule, std::nullopt);
        // The reason joins the chosen card's title with the criteria, separated by ", ".
        EXPECT_EQ(card(other).setAsideReason, "Chose “Source” after comparing Cost, Risk.");
    }
    EXPECT_EQ(session->undoStack().undoText(), "Adopt Alternative");
    EXPECT_EQ(noticeText(), "Your choice is now a decision. The alternatives and comparison are preserved.");

    session->edits().deleteCards({ bystander });
    // Bystander is deleted, so adopting Answer leaves only Source to set aside, and Source gets a
    // reason with the new choice.
    session->thinking().adoptAlternative(answer, comparisonID);
    EXPECT_TRUE(card(answer).decided && !card(answer).isSetAside());
    EXPECT_EQ(card(source).setAsideReason, "Chose “Answer” after comparing Cost, Risk.");
}

// MARK: Goal

TEST_F(ThinkingTest, AGoalPlacesItsCardAndRecordUnderThePanelCard)
{
    openGarden();
    panels().setOpenCardID(answer);
    session->thinking().showHarness(HarnessPanel::Goal);
    const Project before = session->project();
    // The title takes the first twelve words of the trimmed text; the body keeps all of it, with
    // the criteria and the limits.
    session->thinking().submitGoal(
        "  one two three four five six seven eight nine ten eleven twelve thirteen  ",
        { "Tests pass", " ", "  Page loads " }, 10, 80, 1, 5.0, true);
    const QList<Card> made = added(before);
    ASSERT_EQ(made.size(), 1);
    const Card& goalCard = made.first();
    EXPECT_EQ(goalCard.title, "one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(goalCard.body,
        "one two three four five six seven eight nine ten eleven twelve thirteen\n\nSuccess means:\n- Tests "
        "pass\n- Page loads\n\nLimits: 10 minutes, 80 steps, 1 attempt.");
    EXPECT_EQ(goalCard.kind, CardKind::Question);
    EXPECT_TRUE(goalCard.kept);
    // The goal card hangs under the open panel card, on its branch and one level deeper.
    EXPECT_EQ(goalCard.parentID, answer);
    EXPECT_EQ(goalCard.branch, card(answer).branch);
    EXPECT_EQ(goalCard.depth, card(answer).depth + 1);
    EXPECT_EQ(goalCard.contextScope, ContextScope::path(answer));
    const HarnessGoal& goal = *session->project().goal;
    // The limits are recorded as text, in the order given.
    EXPECT_EQ(goal.limits, QList<QString>({ "10 minutes", "80 steps", "1 attempts" }));
    EXPECT_EQ(goal.acceptanceCriteria, QList<QString>({ "Tests pass", "Page loads" }));
    EXPECT_EQ(goal.status, HarnessGoal::Status::Planned);
    EXPECT_EQ(goal.anchorCardID, goalCard.id);
    EXPECT_EQ(session->panels().showHarness(), std::nullopt);
    EXPECT_EQ(session->undoStack().undoText(), "Set Goal");
    session->undoStack().undo();
    EXPECT_EQ(session->project().goal, std::nullopt);
    // One undo takes back both the goal record and its card.
    EXPECT_EQ(session->project().cards, before.cards);
}

TEST_F(ThinkingTest, AGoalWaitsForTheRunningOneAndNeedsTextAndCriteria)
{
    const QUuid builder = QUuid::createUuid();
    openGarden([&](Project& d) {
        // The build still runs, so opening leaves it active.
        host.running = { RunningBuild { builder, d.id, {} } };
        Card run = settledCard("Running build", 9);
        run.id = builder;
        BuildRun build;
        build.status = BuildRun::Status::Queued;
        // A queued build with a goal, which keeps the build active after opening.
        build.goal = BuildGoal::make(QUuid::createUuid(), { "ok" }, BuildLimits(), false, clock.now());
        run.build = build;
        d.cards.insert(run.id, run);
        // Set above the running card's serial 9.
        d.nextSerial = 10;
    });
    ASSERT_TRUE(card(builder).build->isActive());
    const Project before = session->project();
    // Blank text, and criteria that are all blank, change nothing without reaching the active-goal
    // check.
    session->thinking().submitGoal("   ", { "ok" }, 10, 80, 2, std::nullopt, false);
    session->thinking().submitGoal("Ship it", { " " }, 10, 80, 2, std::nullopt, false);
    EXPECT_EQ(session->project(), before);
    session->thinking().submitGoal("Ship it", { "ok" }, 10, 80, 2, std::nullopt, false);
    // A valid goal is refused while another goal runs, and only a notice appears.
    EXPECT_EQ(session->project(), before);
    EXPECT_EQ(noticeText(), "Finish or stop the current goal before starting another.");
}

// MARK: Other decks

TEST_F(ThinkingTest, BroughtCardsKeepWhereTheyCameFromAndLeaveTheirRulesBehind)
{
    openGarden();
    panels().setOpenCardID(answer);
    Card other = settledCard("Rent, don't buy", 4);
    other.kind = CardKind::Constraint;
    other.groundRule = true;
    other.decided = true;
    other.notes = "Checked twice";
    other.elaboration = "Longer text";
    other.webSources = QList<WebSource> { { "https://a.example", "A", "a.example", "", "" } };
    // One web source and two elaboration sources, one of them repeating the web source's page; the
    // brought card is expected to hold two.
    other.elaborationSources = QList<WebSource> { { "https://a.example", "A again", "a.example", "", "" },
        { "https://b.example", "B", "b.example", "", "" } };
    const ProjectSummary from { QUuid::createUuid(), "Allotment", {}, {}, 0, 0, {}, 0 };

    const struct {
        bool asDecision;
        const char* undo;
        const char* notice;
    } cases[] = {
        { false, "Bring Memory", "Brought here as material to consider. Its old rules weren't imported." },
        { true, "Adopt Memory", "Brought here as your decision for this path." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.undo);
        // The panel is opened each time, since bringing a card closes it.
        session->thinking().showHarness(HarnessPanel::Memory);
        const Project before = session->project();
        session->thinking().bringMemory(other, from, c.asDecision);
        const QList<Card> made = added(before);
        ASSERT_EQ(made.size(), 1);
        const Card& brought = made.first();
        EXPECT_EQ(brought.origin, CardOrigin::User);
        EXPECT_EQ(brought.kind, CardKind::Constraint);
        EXPECT_EQ(brought.source, "From “Allotment”");
        EXPECT_EQ(brought.notes, "Checked twice");
        EXPECT_TRUE(brought.kept);
        EXPECT_EQ(brought.decided, c.asDecision);
        // The brought card drops the ground rule and the elaboration, and keeps notes and sources.
        EXPECT_EQ(brought.groundRule, std::nullopt);
        EXPECT_EQ(brought.elaboration, std::nullopt);
        EXPECT_EQ(brought.webSources->size(), 2);
        EXPECT_EQ(brought.parentID, answer);
        EXPECT_EQ(brought.contextScope, ContextScope::path(answer));
        ASSERT_EQ(brought.doors.size(), 1);
        EXPECT_EQ(brought.doors.first().label, "How does this apply to what I'm exploring?");
        EXPECT_TRUE(brought.doors.first().byUser);
        EXPECT_EQ(brought.echo->projectName, "Allotment");
        EXPECT_EQ(brought.echo->cardID, other.id);
        EXPECT_EQ(session->panels().showHarness(), std::nullopt);
        EXPECT_EQ(session->undoStack().undoText(), c.undo);
        EXPECT_EQ(noticeText(), c.notice);
        // The undo restores the deck, so the second case starts from the same cards.
        session->undoStack().undo();
        EXPECT_EQ(session->project().cards, before.cards);
    }
}

TEST_F(ThinkingTest, AnEchoCardsReuseDoorBringsTheEchoedCardFromTheLibrary)
{
    Project elsewhere = settledDeck("Allotment", { "Root thought", "Rent, don't buy" });
    const Card echoed = cardTitled(elsewhere, "Rent, don't buy");
    // Saved through the store off the GUI thread so the library holds the other deck.
    offGuiThread([&] { return store->save(elsewhere); });
    host.summaries = { ProjectSummary { elsewhere.id, "Allotment", {}, {}, 2, 0, {}, 0 } };

    Card echo = settledCard("An echo", 7);
    Door reuse;
    reuse.id = QUuid::createUuid();
    reuse.label = "Bring that thought here";
    reuse.operation = "reuse";
    echo.doors = { reuse };
    echo.origin = CardOrigin::Echo;
    // The echo points at the card in the other deck.
    echo.echo = EchoRef { elsewhere.id, "Allotment", echoed.id, echoed.title };
    openGarden([&](Project& deck) {
        echo.parentID = deck.root()->id;
        deck.cards.insert(echo.id, echo);
        // Set above the echo's serial 7.
        deck.nextSerial = 8;
    });
    // The reused card lands under the focused card, Answer.
    view().setFocusID(answer);
    ThreadPoolRunner pool(1); // the library is read off the GUI thread
    host.pool = &pool;
    const Project before = session->project();
    session->choose(reuse.id, echo.id, false, false);
    // Waits up to five seconds for the card read from the library to land.
    EXPECT_TRUE(test::waitFor([&] { return !added(before).isEmpty(); }, 5000));
    host.pool = nullptr;
    const QList<Card> made = added(before);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().title, "Rent, don't buy");
    EXPECT_EQ(made.first().parentID, answer);
    EXPECT_FALSE(made.first().decided);
    // Reuse deals nothing, so no slot waits on the model.
    EXPECT_TRUE(session->dealing().pending().isEmpty());
}

TEST_F(ThinkingTest, TheCardMenuOpensThePanelOnItsCard)
{
    openGarden([](Project& deck) {
        // Answer is given a stale mark before the session opens.
        deck.cards.update(
            cardTitled(deck, "Answer").id, [&](Card& c) { c.staleDependencies = QList<QUuid> { c.id }; });
    });
    const struct {
        const char* row;
        HarnessPanel page;
    } cases[] = {
        { "Context Used…", HarnessPanel::Context },
        { "Review Changed Context…", HarnessPanel::Review },
        { "Waypoints…", HarnessPanel::Waypoints },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Closes the panel first, so each row's effect is seen on its own.
        session->thinking().showHarness(std::nullopt);
        QMenu menu;
        CardMenu::fill(menu, *session, card(answer));
        QAction* found = nullptr;
        // Matches the row by its exact text; if several match, the last one wins.
        for (QAction* action : menu.actions()) {
            if (action->text() == c.row)
                found = action;
        }
        ASSERT_TRUE(found);
        found->trigger();
        EXPECT_EQ(session->panels().showHarness(), c.page);
        EXPECT_EQ(session->view().focusID(), answer);
        // The panel opens on Answer, and Answer becomes both the focus and the harness card.
        EXPECT_EQ(session->thinking().harnessCard()->id, answer);
    }
}

} // namespace
} // namespace qh::sessiontest
