/*
 * Exercises BuildController's actions on build cards in a running app: retrying, undo and redo of
 * a run's files, doors and instructions, goals, agent questions, page results, accepting and check
 * fixes. Each case reopens the program on a seeded deck with Claude Code found, consent given and
 * Edit access. It then puts in a launcher that records each BuildCommand and a desktop that logs
 * what it would open instead of opening it. Cards are read back from the live session, and work
 * that completes asynchronously is polled with test::waitFor. TearDown drops the controller before
 * AppTest's own teardown.
 */
#include "app/App/AppTestSupport.h"
#include "app/Session/SessionStage.h"

#include "App/Preferences.h"
#include "BuildMode/AgentLauncher.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/GitRunner.h"
#include "BuildSide/BuildActions.h"
#include "BuildSide/BuildController.h"
#include "BuildSide/BuildDesktop.h"
#include "BuildSide/BuildQuestions.h"
#include "BuildSide/BuildRequests.h"
#include "Context/ContextCompiler.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"

#include "Session/SessionEdits.h"
#include "Session/SessionThinking.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// Agents that start, print nothing and run until stopped; the test reads what each was
// handed.
class RecordingLauncher final : public AgentLauncher {
public:
    // stop and terminateNow do nothing, so a launched run stays live until the test ends.
    class Run final : public Process {
    public:
        void stop() override { }
        void terminateNow() override { }
    };
    // Records the command alone and always succeeds; the folder and both handlers are ignored.
    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand& command, const QString&,
        BuildProcess::LineHandler, BuildProcess::ExitHandler) override
    {
        started->append(command);
        return std::shared_ptr<Process>(std::make_shared<Run>());
    }
    std::shared_ptr<QList<BuildCommand>> started = std::make_shared<QList<BuildCommand>>();
};

// The desktop as the test sees it: what was opened and shown.
class RecordedDesktop final : public BuildDesktop {
public:
    // Each desktop call appends one line ("browser", "reveal" or "folder" and its target); the
    // failure callback is never called.
    void openInBrowser(const QUrl& page, Failed) override { log->append("browser " + page.toString()); }
    void reveal(const QString& file) override { log->append("reveal " + file); }
    void revealFolder(const QString& folder) override { log->append("folder " + folder); }
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
};

// The fixed start time of every build card made here: 1'700'000'000 seconds after the epoch, in
// UTC.
const QDateTime earlier = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

class BuildActionsTest : public AppTest {
protected:
    void TearDown() override
    {
        // The controller built on *app goes before AppTest::TearDown.
        builds.reset();
        AppTest::TearDown();
    }

    // The deck open in the program with Claude Code installed, consent given and the
    // workspace as its folder.
    ProjectSession& open(Project deck)
    {
        // The program of an earlier case goes first, so its settings name no other deck.
        builds.reset();
        // The controller was built on this app, so it is reset before the app.
        app.reset();
        deck.workspace = workspace.path();
        seed({ deck });
        SettingsStore(this->folder.filePath("Settings.json"), {}).setLastProject(deck.id);
        // Only Claude Code is found, at a fixed path; any other kind is not installed.
        agents.find = [](AgentKind kind) -> std::optional<QString> {
            return kind == AgentKind::ClaudeCode ? std::optional(QStringLiteral("/opt/agents/claude"))
                                                 : std::nullopt;
        };
        start();
        app->prefs().setBuildConsented(true);
        app->prefs().setBuildAccess(BuildAccess::Edit);
        auto launcher = std::make_unique<RecordingLauncher>();
        started = launcher->started;
        builds = std::make_unique<BuildController>(*app, std::move(launcher));
        auto desktop = std::make_unique<RecordedDesktop>();
        shown = desktop->log;
        // From here, opening a result or revealing a file only adds a line to shown.
        builds->useDesktop(std::move(desktop));
        EXPECT_EQ(app->session()->project().id, deck.id);
        return *app->session();
    }

    // A finished build card under `parent`, in the workspace.
    Card buildCard(const Card& parent, const QString& title, BuildRun::Status status, qint64 serial) const
    {
        Card card = sessiontest::settledCard(title, serial);
        card.origin = CardOrigin::Build;
        card.parentID = parent.id;
        card.body = QStringLiteral("What it did.");
        card.build = BuildRun::make(AgentKind::ClaudeCode, workspace.path(), "Build the page", status,
            earlier, std::nullopt, std::nullopt, BuildAccess::Edit);
        card.build->endedAt = earlier.addSecs(60);
        return card;
    }
    static void add(Project& deck, const Card& card)
    {
        deck.cards.insert(card.id, card);
        // Keeps nextSerial above every added card: adding a card with serial 10 leaves nextSerial
        // at least 11.
        deck.nextSerial = std::max(deck.nextSerial, card.serial + 1);
    }

    // Null when the id is not in the open deck.
    const Card* card(const QUuid& id) const { return app->session()->project().cards.find(id); }
    // The cards under `parent`, made since the deck opened.
    QList<Card> childrenOf(const QUuid& parent) const
    {
        QList<Card> found;
        for (const Card& each : app->session()->project().cards)
            if (each.parentID == parent)
                found.append(each);
        return found;
    }
    bool noticeIs(const QString& text) const
    {
        // False when no notice is showing at all.
        return app->session()->notice() && app->session()->notice()->text == text;
    }

    QTemporaryDir workspace;
    std::shared_ptr<QList<BuildCommand>> started;
    std::shared_ptr<QStringList> shown;
    std::unique_ptr<BuildController> builds;
};

TEST_F(BuildActionsTest, RetryResumesAStoppedRunWhoseCanvasStayedElseStartsFreshAndKeepsTheAttempt)
{
    using S = BuildRun::Status;
    struct Case {
        const char* name;
        S status;
        bool receipt;
        bool edited; // the parent changed after the run
        bool resumed;
    };
    // Only a stopped run with a receipt and an unchanged parent resumes; every other case starts
    // fresh.
    const Case cases[] = {
        { "stopped, canvas unchanged", S::Stopped, true, false, true },
        { "stopped, parent edited since", S::Stopped, true, true, false },
        { "stopped without a receipt", S::Stopped, false, false, false },
        { "failed", S::Failed, true, false, false },
        { "done", S::Done, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builds.reset();
        Project deck = settledDeck("Deck");
        const Card first = sessiontest::cardTitled(deck, "First");
        Card retried = buildCard(first, "Build: First", c.status, 10);
        // The agent session a resumed run picks up, expected back in resumedFrom.
        retried.build->sessionID = QStringLiteral("session-1");
        add(deck, retried);
        if (c.receipt) {
            // The receipt is compiled the way a build of the card would be, with
            // BuildRequests::receiptBudget and the workspace as its folder.
            ContextRequest context;
            context.operation = ContextOperation::Build;
            context.cardID = first.id;
            context.cardIDs = { retried.id };
            context.instruction = retried.build->instruction;
            context.budget = BuildRequests::receiptBudget;
            context.folder = workspace.path();
            ContextReceipt receipt = ContextCompiler::compile(deck, context).receipt;
            // Dependencies on the build card itself are dropped, leaving the receipt tied to the
            // rest of the canvas.
            receipt.dependencies.removeIf([&](const ContextDependency& d) { return d.cardID == retried.id; });
            deck.cards.update(retried.id, [&](Card& card) { card.build->contextReceipt = receipt; });
        }
        if (c.edited)
            deck.cards.update(first.id, [](Card& card) {
                card.body = QStringLiteral("A different body now.");
                card.editedAt = earlier.addDays(1);
            });
        ProjectSession& session = open(deck);
        // Focus on the build card makes it the aim of runOnAim.
        SessionStage::view(session).setFocusID(retried.id);
        ASSERT_TRUE(CommandCatalogue::enabled(CommandID::RetryBuild, &session));

        ASSERT_TRUE(CommandCatalogue::runOnAim(CommandID::RetryBuild, session));
        ASSERT_TRUE(test::waitFor([&] { return !started->isEmpty(); }, 20000)) << "no run started";
        const BuildRun& run = *card(retried.id)->build;
        EXPECT_EQ(run.resumedFrom, c.resumed ? std::optional<QString>("session-1") : std::nullopt);
        const QString input = QString::fromUtf8(started->first().input);
        // A resumed run's input begins with BuildActions::resumeText of its instruction; a fresh
        // one does not.
        EXPECT_EQ(input.startsWith(BuildActions::resumeText("Build the page")), c.resumed)
            << input.toStdString();
        // The earlier run is kept as the single attempt, still with its old status.
        ASSERT_TRUE(run.attempts);
        ASSERT_EQ(run.attempts->size(), 1);
        EXPECT_EQ(run.attempts->first().run().status, c.status);
        // The card's body is emptied for the new run.
        EXPECT_TRUE(card(retried.id)->body.isEmpty());
        EXPECT_EQ(childrenOf(first.id).size(), 1) << "the run goes again on the same card";
        EXPECT_FALSE(CommandCatalogue::enabled(CommandID::RetryBuild, &session)) << "not while it is live";
    }
}

TEST_F(BuildActionsTest, RetryOfARunWhoseFolderIsGoneOrTooBroadTellsThePersonAndStartsNothing)
{
    // One folder that does not exist inside the workspace and one system folder; each is refused
    // with the same notice.
    for (const QString& folder : { workspace.filePath("gone"), QStringLiteral("/usr") }) {
        SCOPED_TRACE(folder.toStdString());
        Project deck = settledDeck("Deck");
        Card retried
            = buildCard(sessiontest::cardTitled(deck, "First"), "Build: First", BuildRun::Status::Failed, 10);
        retried.build->folder = folder;
        add(deck, retried);
        ProjectSession& session = open(deck);
        builds->perform(session, { BuildActionKind::Retry }, retried.id);
        ASSERT_TRUE(test::waitFor([&] { return noticeIs(BuildActions::folderGoneText()); }, 20000));
        // Nothing changes on the card and nothing goes live.
        EXPECT_EQ(card(retried.id)->build->status, BuildRun::Status::Failed);
        EXPECT_EQ(builds->manager().liveCount(), 0);
    }
}

// Before the person agreed to what agents may do, or with an access level the run's agent
// isn't offered, a retry asks with the consent card; agreeing runs it, Cancel doesn't.
TEST_F(BuildActionsTest, RetryBeforeConsentAsksWithTheCardAndRunsOnceAgreed)
{
    Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    const Card retried = buildCard(first, "Build: First", BuildRun::Status::Failed, 10);
    add(deck, retried);
    ProjectSession& session = open(deck);
    // Consent is taken back after open(), so the retry meets the consent gate.
    app->prefs().setBuildConsented(false);
    const auto consent = [this] { return builds->questions().consent(); };

    builds->perform(session, { BuildActionKind::Retry }, retried.id);
    ASSERT_TRUE(test::waitFor([&] { return consent().has_value(); }, 20000)) << "no consent card";
    EXPECT_EQ(consent()->agent, AgentKind::ClaudeCode);
    EXPECT_EQ(consent()->folder, workspace.path());
    EXPECT_EQ(consent()->projectID, deck.id);
    EXPECT_FALSE(session.notice()) << "the card asks, not a notice";
    // Answering with no access is Cancel: the run keeps its status and consent stays off.
    builds->answerBuildConsent(std::nullopt);
    // Gives a run that should not start time to show.
    QTest::qWait(100);
    EXPECT_EQ(card(retried.id)->build->status, BuildRun::Status::Failed);
    EXPECT_FALSE(app->prefs().buildConsented());

    builds->perform(session, { BuildActionKind::Retry }, retried.id);
    ASSERT_TRUE(test::waitFor([&] { return consent().has_value(); }, 20000));
    // Agreeing with Commands access runs the retry at that level, not the Edit set in open().
    builds->answerBuildConsent(BuildAccess::Commands);
    ASSERT_TRUE(test::waitFor([&] { return !started->isEmpty(); }, 20000)) << "the retry never ran";
    EXPECT_EQ(card(retried.id)->build->access, BuildAccess::Commands);
    EXPECT_EQ(card(retried.id)->build->attempts.value_or(QList<BuildAttempt>()).size(), 1);
    EXPECT_EQ(childrenOf(first.id).size(), 1);
}

TEST_F(BuildActionsTest, UndoAndRedoPutTheRunsFilesBackAndForthWithTheirNotices)
{
    // The case needs git, found by GitRunner::located().
    QH_NEEDS_PROGRAM(GitRunner::located(), "git");
    const struct {
        const char* name;
        QStringList files;
        const char* undone;
    } cases[] = {
        { "one file", { "index.html" }, "Put the file back the way it was" },
        { "three files", { "index.html", "style.css", "app.js" }, "Put 3 files back the way they were" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        builds.reset();
        // Each case works in a new temporary folder swapped into workspace; the previous case's
        // folder is removed with fresh at the end of the iteration.
        QTemporaryDir fresh;
        std::swap(workspace, fresh);
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(workspace.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        const auto read = [&](const QString& name) {
            QFile file(workspace.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        for (const QString& name : c.files)
            write(name, "before");
        // Snapshots are kept in a Snapshots folder beside the library file.
        const Snapshots snapshots(QFileInfo(libraryPath()).dir().filePath("Snapshots"));
        // Snapshot work runs off the GUI thread through sessiontest::offGuiThread.
        const auto before = sessiontest::offGuiThread([&] { return snapshots.snapshot(workspace.path()); });
        for (const QString& name : c.files)
            write(name, "after");
        const auto after = sessiontest::offGuiThread([&] { return snapshots.snapshot(workspace.path()); });
        ASSERT_TRUE(before && after);
        const auto changes
            = sessiontest::offGuiThread([&] { return snapshots.changes(workspace.path(), *before, *after); });
        ASSERT_TRUE(changes);
        // One change per rewritten file: 1 for the first case, 3 for the second.
        ASSERT_EQ(changes->size(), c.files.size());

        Project deck = settledDeck("Deck");
        Card built
            = buildCard(sessiontest::cardTitled(deck, "First"), "Build: First", BuildRun::Status::Done, 10);
        // The card carries both snapshots and the change list that undo and redo work from.
        built.build->before = *before;
        built.build->after = *after;
        built.build->changes = *changes;
        add(deck, built);
        ProjectSession& session = open(deck);
        SessionStage::view(session).setFocusID(built.id);
        // Redo is off until the run has been undone.
        EXPECT_FALSE(CommandCatalogue::enabled(CommandID::RedoBuild, &session));

        ASSERT_TRUE(CommandCatalogue::runOnAim(CommandID::UndoBuild, session));
        // The notice counts the files: one gives "the file", three give "3 files".
        ASSERT_TRUE(test::waitFor([&] { return noticeIs(QString::fromUtf8(c.undone)); }, 30000));
        EXPECT_TRUE(card(built.id)->build->undone);
        for (const QString& name : c.files)
            EXPECT_EQ(read(name), "before") << name.toStdString();
        EXPECT_TRUE(CommandCatalogue::enabled(CommandID::RedoBuild, &session));

        // Redo is available now that undone is set.
        ASSERT_TRUE(CommandCatalogue::runOnAim(CommandID::RedoBuild, session));
        ASSERT_TRUE(test::waitFor([&] { return noticeIs("Changes are back"); }, 30000));
        EXPECT_FALSE(card(built.id)->build->undone);
        for (const QString& name : c.files)
            EXPECT_EQ(read(name), "after") << name.toStdString();
    }
}

TEST_F(BuildActionsTest, AWalkedDoorOfABuildCardBuildsItsAnswerOnceAndAnOwnDoorDoesToo)
{
    Project deck = settledDeck("Deck");
    Card built
        = buildCard(sessiontest::cardTitled(deck, "First"), "Build: First", BuildRun::Status::Done, 10);
    const Door footer { QUuid::createUuid(), "Add a footer with the address", std::nullopt, false,
        std::nullopt };
    built.doors.append(footer);
    add(deck, built);
    // The door's answer builds on the card's path, and a later door on top of it.
    deck.buildPaths = QStringLiteral("same");
    ProjectSession& session = open(deck);

    // Walking the footer door of the build card starts a build with the door's label as title and
    // instruction.
    session.choose(footer.id, built.id, false, false);
    ASSERT_TRUE(test::waitFor([&] { return childrenOf(built.id).size() == 1; }, 20000));
    const Card answer = childrenOf(built.id).first();
    EXPECT_EQ(answer.title, "Add a footer with the address");
    EXPECT_EQ(answer.viaDoorID, footer.id);
    EXPECT_EQ(answer.build->instruction, "Add a footer with the address");
    // The door now points at its answer card.
    EXPECT_EQ(card(built.id)->doors.first().targetID, answer.id);

    // Walked again, the door shows its answer instead of building anew.
    SessionStage::view(session).setFocusID(built.id);
    // Walked a second time, the door moves focus to its answer and builds nothing.
    session.choose(footer.id, built.id, false, false);
    EXPECT_EQ(session.view().focusID(), answer.id);
    QTest::qWait(50);
    EXPECT_EQ(childrenOf(built.id).size(), 1);

    // The person's own door on a build card is walked at once.
    builds->manager().stop(answer.id);
    session.edits().addDoor("Make the header blue", built.id);
    // A door added by the person on a build card starts a build at once.
    ASSERT_TRUE(test::waitFor([&] { return childrenOf(built.id).size() == 2; }, 20000));
    // Adding the door is one undo step, "Add Door".
    EXPECT_EQ(session.undoStack().undoText(), "Add Door");
    const QList<Card> children = childrenOf(built.id);
    EXPECT_TRUE(std::any_of(children.cbegin(), children.cend(),
        [](const Card& child) { return child.title == "Make the header blue" && child.build; }));
}

TEST_F(BuildActionsTest, AGoalStartedFromTheGoalPageStartsItsRunFromTheGoalCard)
{
    Project deck = settledDeck("Deck");
    ProjectSession& session = open(deck);
    SessionStage::view(session).setFocusID(sessiontest::cardTitled(deck, "First").id);
    // The goal is anchored on a card, and its run starts as a child of that card.
    session.thinking().submitGoal(
        "Ship the landing page", { "It loads without errors" }, 30, 40, 1, std::nullopt, false);
    ASSERT_TRUE(session.project().goal);
    ASSERT_TRUE(session.project().goal->anchorCardID);
    const QUuid goalCard = *session.project().goal->anchorCardID;
    ASSERT_TRUE(test::waitFor([&] { return childrenOf(goalCard).size() == 1; }, 20000));
    const Card run = childrenOf(goalCard).first();
    EXPECT_EQ(run.title, BuildActions::goalLabel());
    ASSERT_TRUE(run.build && run.build->goal);
    EXPECT_EQ(run.build->goal->id, session.project().goal->id);
    EXPECT_EQ(session.project().goal->status, HarnessGoal::Status::Running);
    // The goal lists exactly the one run card it started.
    EXPECT_EQ(session.project().goal->runCardIDs, QList<QUuid> { run.id });
    ASSERT_TRUE(test::waitFor([&] { return !started->isEmpty(); }, 20000));
    // The agent's input opens with the goal's text.
    EXPECT_TRUE(QString::fromUtf8(started->first().input).startsWith("Ship the landing page"));
}

TEST_F(BuildActionsTest, AnAgentsQuestionIsAnsweredByADoorOrByAnOwnDoor)
{
    struct Case {
        const char* name;
        bool ownDoor;
        const char* answer;
    };
    const Case cases[] = { { "a door", false, "Red" }, { "an own door", true, "Green, like the logo" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builds.reset();
        Project deck = settledDeck("Deck");
        const Card running = buildCard(
            sessiontest::cardTitled(deck, "First"), "Build: First", BuildRun::Status::Running, 10);
        add(deck, running);
        Card ask = sessiontest::settledCard("Which colour should the button be?", 11);
        ask.parentID = running.id;
        ask.asks = AgentAsk::make(AgentAsk::Kind::Question, running.id, AgentKind::ClaudeCode);
        for (const char* label : { "Blue", "Red" })
            ask.doors.append(Door { QUuid::createUuid(), label, std::nullopt, false, std::nullopt });
        add(deck, ask);
        ProjectSession& session = open(deck);
        auto received = std::make_shared<QStringList>();
        // Waits on the ask the way a running agent's question would, recording what comes back.
        builds->bridge().wait(ask.id, running.id, [received](const std::optional<QString>& answer) {
            received->append(answer.value_or("<none>"));
        });
        // With focus on the running build, the command to show its question is on.
        SessionStage::view(session).setFocusID(running.id);
        EXPECT_TRUE(CommandCatalogue::enabled(CommandID::ShowBuildQuestion, &session));

        // An own door's text is taken as the answer, just as a walked door's label is.
        if (c.ownDoor)
            session.edits().addDoor(QString::fromUtf8(c.answer), ask.id);
        else
            session.choose(ask.doors.at(1).id, ask.id, false, false);
        EXPECT_EQ(*received, QStringList { QString::fromUtf8(c.answer) });
        EXPECT_EQ(card(ask.id)->body, "You answered: " + QString::fromUtf8(c.answer) + ".");
        EXPECT_TRUE(card(ask.id)->doors.isEmpty());
        EXPECT_EQ(session.undoStack().undoText(), "Answer");
        // The run is live, so answering starts no follow-up; the ask stays its only child.
        EXPECT_TRUE(childrenOf(running.id).size() == 1) << "a live answer starts no run";
    }
}

TEST_F(BuildActionsTest, PageActionsOpenOnlySafeTargetsAndFollowUpsGoThroughANewDoor)
{
    // A real index.html in the workspace, so the file card's result can be found.
    QFile page(workspace.filePath("index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    Card web = buildCard(first, "Build: the server", BuildRun::Status::Done, 10);
    // A local web address is opened in the browser as given.
    web.build->preview = QStringLiteral("http://127.0.0.1:5173/");
    Card file = buildCard(first, "Build: the page", BuildRun::Status::Done, 11);
    // With no preview, the added index.html is opened as a file URL of its canonical path.
    file.build->changes = { FileChange { "index.html", FileChange::Kind::Added, 1, 0 } };
    Card missing = buildCard(first, "Build: the other page", BuildRun::Status::Done, 12);
    // This page does not exist in the folder, so it brings a notice naming it.
    missing.build->preview = QStringLiteral("other.html");
    Card outside = buildCard(first, "Build: away", BuildRun::Status::Done, 13);
    // A path outside the workspace is refused with PageActions::outsideText().
    outside.build->preview = QStringLiteral("/etc/passwd");
    for (const Card& each : { web, file, missing, outside })
        add(deck, each);
    // Four paths built in one folder; follow-ups build on top of one another.
    deck.buildPaths = QStringLiteral("same");
    ProjectSession& session = open(deck);
    const auto perform = [&](BuildActionKind kind, const QUuid& id, const QString& text = {}) {
        builds->perform(session, { kind, text }, id);
    };

    perform(BuildActionKind::OpenResult, web.id);
    ASSERT_TRUE(test::waitFor([&] { return shown->size() == 1; }, 20000));
    EXPECT_EQ(shown->last(), "browser http://127.0.0.1:5173/");
    perform(BuildActionKind::OpenResult, file.id);
    ASSERT_TRUE(test::waitFor([&] { return shown->size() == 2; }, 20000));
    EXPECT_EQ(shown->last(),
        "browser "
            + QUrl::fromLocalFile(QFileInfo(workspace.filePath("index.html")).canonicalFilePath())
                  .toString());
    perform(BuildActionKind::OpenResult, missing.id);
    ASSERT_TRUE(test::waitFor([&] { return noticeIs("Couldn't find other.html in the folder."); }, 20000));
    perform(BuildActionKind::OpenResult, outside.id);
    ASSERT_TRUE(test::waitFor([&] { return noticeIs(PageActions::outsideText()); }, 20000));
    // A change path that climbs out of the folder reveals the workspace folder itself instead.
    builds->actions().pages().revealChange(session, file.id, "../../etc/passwd");
    ASSERT_TRUE(test::waitFor([&] { return shown->size() == 3; }, 20000));
    EXPECT_EQ(shown->last(), "folder " + workspace.path());
    EXPECT_EQ(shown->size(), 3) << "nothing outside the folder was opened";

    // Without problems or a pick there is nothing to follow up.
    perform(BuildActionKind::FixPage, file.id);
    perform(BuildActionKind::AskAboutPage, file.id, "Make it bigger");
    EXPECT_TRUE(childrenOf(file.id).isEmpty());

    PagePreviews& previews = builds->pagePreviews();
    // An error reported for the file card is what FixPage then sends.
    previews.report({ PagePreviews::Issue::Kind::Error, "x is not defined", std::nullopt }, file.id);
    SessionStage::view(session).setFocusID(file.id);
    ASSERT_TRUE(CommandCatalogue::runOnAim(CommandID::FixPage, session));
    ASSERT_TRUE(test::waitFor([&] { return childrenOf(file.id).size() == 1; }, 20000));
    const Card fix = childrenOf(file.id).first();
    EXPECT_EQ(fix.title, "Fix the problem on the page");
    // The fix carries PageActions::fixText of the page and its reported issues.
    EXPECT_EQ(fix.build->attached, PageActions::fixText("index.html", previews.issues().value(file.id)));
    EXPECT_EQ(card(file.id)->doors.last().label, "Fix the problem on the page");
    // The fix is added to the file card as the person's own door.
    EXPECT_TRUE(card(file.id)->doors.last().byUser);

    const PagePreviews::Element button { "#save", "button", "Save", "<button id=\"save\">Save</button>" };
    // Pointing is started on the web card and the button is picked there.
    previews.startPointing(web.id);
    previews.pick(button, web.id);
    perform(BuildActionKind::AskAboutPage, web.id, "Make it bigger");
    ASSERT_TRUE(test::waitFor([&] { return childrenOf(web.id).size() == 1; }, 20000));
    EXPECT_EQ(
        childrenOf(web.id).first().build->attached, PageActions::askText("http://127.0.0.1:5173/", button));
    // Asking clears both the pointing and the pick of that card.
    EXPECT_FALSE(previews.pointing().contains(web.id));
    EXPECT_FALSE(previews.picked().contains(web.id));
}

TEST_F(BuildActionsTest, AcceptingABuildStampsTheSessionClocksTimeWithoutAnUndoStepAndSavesIt)
{
    Project deck = settledDeck("Deck");
    Card built
        = buildCard(sessiontest::cardTitled(deck, "First"), "Build: First", BuildRun::Status::Done, 10);
    add(deck, built);
    ProjectSession& session = open(deck);
    // Moving the session clock 50 hours ahead gives a date the wall clock doesn't have, so the
    // stamp can only have come from the session clock.
    clock.advance(std::chrono::hours(50));
    const QDateTime now = clock.now();
    ASSERT_NE(now.date(), QDateTime::currentDateTimeUtc().date()) << "the clock is not the wall's";
    const int steps = session.undoStack().count();

    builds->acceptBuild(session, built.id);
    ASSERT_TRUE(card(built.id)->build->acceptedAt);
    EXPECT_EQ(*card(built.id)->build->acceptedAt, now);
    EXPECT_EQ(session.undoStack().count(), steps) << "accepting is no edit of the canvas";

    // drain() lets the save finish before the deck is loaded back from the store.
    drain();
    const std::optional<Project> saved
        = sessiontest::offGuiThread([&] { return app->store()->load(deck.id); });
    ASSERT_TRUE(saved);
    const Card* kept = saved->cards.find(built.id);
    ASSERT_TRUE(kept && kept->build && kept->build->acceptedAt);
    EXPECT_EQ(*kept->build->acceptedAt, now);
}

TEST_F(BuildActionsTest, AnInstructionAimedAtACardRunsFromItOrBecomesTheDoorOfABuildCard)
{
    Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    Card built = buildCard(first, "Build: First", BuildRun::Status::Done, 10);
    add(deck, built);
    deck.buildPaths = QStringLiteral("same"); // no question of which path to build on
    ProjectSession& session = open(deck);
    const auto titled = [&](const QUuid& parent, const QString& title) -> std::optional<Card> {
        for (const Card& child : childrenOf(parent))
            if (child.title == title)
                return child;
        return std::nullopt;
    };

    // Aimed at no card of the deck: nothing starts.
    const int cards = int(session.project().cards.size());
    builds->submitBuild(session, "Draw a map", std::nullopt, 1);
    builds->submitBuild(session, "Draw a map", QUuid::createUuid(), 1);
    QTest::qWait(50);
    EXPECT_EQ(int(session.project().cards.size()), cards);

    // A card that is no build: one run from it, the instruction its label too.
    builds->submitBuild(session, "Draw a map", first.id, 1);
    ASSERT_TRUE(test::waitFor([&] { return titled(first.id, "Draw a map").has_value(); }, 20000));
    ASSERT_TRUE(titled(first.id, "Draw a map")->build);
    EXPECT_EQ(titled(first.id, "Draw a map")->build->instruction, "Draw a map");

    // A build card: the person's door on it, walked at once.
    builds->submitBuild(session, "Make it blue", built.id, 1);
    ASSERT_FALSE(card(built.id)->doors.isEmpty());
    EXPECT_EQ(card(built.id)->doors.back().label, "Make it blue");
    EXPECT_EQ(session.undoStack().undoText(), "Add Door");
    ASSERT_TRUE(test::waitFor([&] { return titled(built.id, "Make it blue").has_value(); }, 20000));
}

TEST_F(BuildActionsTest, FixingTheChecksListsTheFailedOnesAndTogglingThePageFlipsItsMark)
{
    EXPECT_EQ(
        BuildActions::fixChecksText({ BuildCheck { "Tests", true, std::nullopt, std::nullopt } }), QString());
    Project deck = settledDeck("Deck");
    Card checked
        = buildCard(sessiontest::cardTitled(deck, "First"), "Build: First", BuildRun::Status::Done, 10);
    BuildCheck tests;
    tests.name = QStringLiteral("Tests");
    tests.passed = false;
    // In the attached text each non-empty line is indented four spaces and the blank line dropped:
    // "2 failing\n\nexpected 3, got 4" gives "    2 failing\n    expected 3, got 4".
    tests.detail = QStringLiteral("2 failing\n\nexpected 3, got 4");
    BuildCheck lint;
    lint.name = QStringLiteral("Lint");
    // Lint passed, so only Tests is listed.
    lint.passed = true;
    checked.build->checks = QList<BuildCheck> { tests, lint };
    add(deck, checked);
    ProjectSession& session = open(deck);
    SessionStage::view(session).setFocusID(checked.id);

    ASSERT_TRUE(CommandCatalogue::runOnAim(CommandID::FixBuildChecks, session));
    ASSERT_TRUE(test::waitFor([&] { return childrenOf(checked.id).size() == 1; }, 20000));
    const Card fix = childrenOf(checked.id).first();
    EXPECT_EQ(fix.title, BuildActions::fixChecksLabel());
    EXPECT_EQ(fix.build->attached,
        "Quillhaven checked the work after the last run, and this failed:\n- " + tests.line()
            + ":\n    2 failing\n    expected 3, got 4");

    const struct {
        std::optional<bool> before;
        std::optional<bool> after;
    } toggles[] = { { std::nullopt, true }, { true, std::nullopt }, { false, true } };
    for (const auto& t : toggles) {
        // Each case sets its starting value without an undo step before toggling.
        SessionStage::changeWithoutUndo(session, [&](Project& changed) {
            changed.cards.update(checked.id, [&](Card& c) { c.build->previewHidden = t.before; });
        });
        builds->perform(session, { BuildActionKind::TogglePreview }, checked.id);
        EXPECT_EQ(card(checked.id)->build->previewHidden, t.after);
    }
}

} // namespace
} // namespace qh::apptest
