/*
 * Drives build requests end to end against a running app whose agents never really start: a quiet
 * launcher records each launch, a fake lookup finds only the agents a test installs, and a
 * controller built on them holds the manager, questions and requests. Each test opens a deck
 * through open(), asks for a build by a command, a door, the composer or startBuild, and waits.
 * finishRequests() then lets worker pools and their posted answers settle, so what has not
 * happened by then can be ruled out. The tests follow a request through its gates, where its card
 * lands, and how its job ends.
 */
#include "app/App/AppTestSupport.h"
#include "app/Session/SessionStage.h"

#include "App/LookupPool.h"
#include "App/Preferences.h"
#include "BuildMode/AgentLauncher.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/Snapshots.h"
#include "BuildSide/BuildController.h"
#include "BuildSide/BuildQuestions.h"
#include "BuildSide/BuildRequestJob.h"
#include "BuildSide/BuildRequests.h"
#include "BuildSide/WorkspaceFolder.h"
#include "Composer/RootComposer.h"
#include "Context/ContextCompiler.h"
#include "Controls/PaperPopover.h"
#include "Controls/ThoughtField.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Support/ThreadGuard.h"
#include "Support/ThreadPoolRunner.h"
#include "support/OnDemandRunner.h"

#include <QThreadPool>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// Agents that start, print nothing and run until stopped; the test reads what each was
// handed.
class QuietLauncher final : public AgentLauncher {
public:
    // A process that never prints or exits; stop and terminateNow only set stopped, so a test can
    // see whether one was asked to end.
    class Run final : public Process {
    public:
        void stop() override { stopped = true; }
        void terminateNow() override { stopped = true; }
        bool stopped = false;
    };
    struct Started {
        BuildCommand command;
        QString folder;
        std::shared_ptr<Run> run;
    };

    // Launch always succeeds and drops both handlers, so no line or exit ever reaches the build;
    // each call is appended to started with the command and folder it was given.
    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand& command, const QString& folder,
        BuildProcess::LineHandler, BuildProcess::ExitHandler) override
    {
        auto run = std::make_shared<Run>();
        started->append({ command, folder, run });
        return std::shared_ptr<Process>(run);
    }

    // Shared, because the launcher itself is moved into the controller and the fixture keeps only
    // this list.
    std::shared_ptr<QList<Started>> started = std::make_shared<QList<Started>>();
};

// Counts the queued calls the GUI thread delivers: the answers workers post back.
class QueuedCalls final : public QObject {
public:
    // Installed on the application object, the filter sees events sent to every object in the app.
    QueuedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Queued calls are delivered as MetaCall events, so each one counted is an answer handed
        // to the GUI thread; returning false lets it go on to its receiver.
        if (event->type() == QEvent::MetaCall)
            ++delivered;
        return false;
    }
    int delivered = 0;
};

// How a request's job ended, heard when it ends; none while it hasn't.
using JobEnd = std::optional<std::pair<BuildRequestJob::Error, QString>>;
// A job already gone gives an end that never fills; a finished job is read at once; otherwise the
// end fills when result is emitted. The job is the connection's context, so the connection goes
// with it while the shared end outlives it.
std::shared_ptr<JobEnd> endOf(const QPointer<BuildRequestJob>& job)
{
    auto end = std::make_shared<JobEnd>();
    if (!job)
        return end;
    if (job->isFinished())
        *end = std::pair(job->error(), job->errorText());
    else
        QObject::connect(job, &BuildRequestJob::result, job,
            [end](BuildRequestJob* ended) { *end = std::pair(ended->error(), ended->errorText()); });
    return end;
}

class BuildRequestsTest : public AppTest {
protected:
    // The hook is cleared so the large-deck test's recorder does not outlive that test, and the
    // controller goes before the app it was built on.
    void TearDown() override
    {
        ThreadGuard::setViolationHook({});
        builds.reset();
        AppTest::TearDown();
    }

    // What the person has set up before the deck opens.
    struct Setup {
        // Claude Code alone is installed unless a test says otherwise; an empty list finds no
        // agent at all.
        QList<AgentKind> installed { AgentKind::ClaudeCode };
        std::optional<AgentKind> choice; // the agent chosen in the settings
        bool consented = true;
        BuildAccess access = BuildAccess::Edit;
        bool git = true; // false: the snapshots find no git program
    };

    // The deck open in the program, with `workspace` as its folder (when given).
    ProjectSession& open(Project deck, std::optional<QString> workspace)
    {
        return open(deck, workspace, Setup());
    }
    ProjectSession& open(Project deck, std::optional<QString> workspace, Setup setup)
    {
        // The model before goes first, and its settings' writes reach the disk with it, so
        // none of them lands over the settings this deck opens with.
        builds.reset();
        app.reset();
        deck.workspace = workspace;
        seed({ deck });
        SettingsStore(this->folder.filePath("Settings.json"), {}).setLastProject(deck.id);
        // The fake lookup finds only installed agents, at /opt/agents/ followed by the agent's
        // word; Claude Code becomes /opt/agents/claudeCode, as a launch later shows.
        agents.find = [installed = setup.installed](AgentKind kind) -> std::optional<QString> {
            if (!installed.contains(kind))
                return std::nullopt;
            return QStringLiteral("/opt/agents/") + agentKindWord(kind);
        };
        start();
        // Preferences are set after start(), on the new app's own settings.
        app->prefs().setBuildAgentChoice(setup.choice);
        app->prefs().setBuildConsented(setup.consented);
        app->prefs().setBuildAccess(setup.access);
        auto launcher = std::make_unique<QuietLauncher>();
        // The list is taken before the launcher is moved into the controller.
        started = launcher->started;
        // Only the no-git setup hands the controller its own Snapshots, kept under this test's
        // folder.
        builds = std::make_unique<BuildController>(*app, std::move(launcher), nullptr,
            setup.git ? nullptr
                      : std::make_shared<Snapshots>(this->folder.filePath("Snapshots"), std::nullopt));
        EXPECT_EQ(app->session()->project().id, deck.id);
        return *app->session();
    }

    // Waits until a request has gone as far as it will: the model's task runner and the
    // look-ups (agent programs) have no job left, and no answer of theirs waits to be
    // delivered. What a request did not do by then, it never does.
    void finishRequests()
    {
        // The cast throws if the app's task runner is not a ThreadPoolRunner.
        auto& runner = dynamic_cast<ThreadPoolRunner&>(app->taskRunner());
        QueuedCalls calls;
        // Each round waits for both pools to empty, then delivers what they posted; a delivered
        // answer may start more work, so the loop ends only on a round that delivers no queued
        // call, giving up after 1000 rounds.
        for (int round = 0; round < 1000; ++round) {
            runner.waitForDone();
            LookupPool::instance()->waitForDone();
            calls.delivered = 0;
            QCoreApplication::sendPostedEvents();
            if (calls.delivered == 0)
                return;
        }
        ADD_FAILURE() << "the build requests never came to rest";
    }

    // The build cards of the open deck.
    QList<Card> buildCards() const
    {
        QList<Card> cards;
        // Cards come in the deck's own iteration order.
        for (const Card& card : app->session()->project().cards)
            if (card.origin == CardOrigin::Build)
                cards.append(card);
        return cards;
    }
    std::optional<BuildRun::Status> status(const QUuid& id) const
    {
        const Card* card = app->session()->project().cards.find(id);
        // No card, or a card without a build, gives nullopt.
        return card && card->build ? std::optional(card->build->status) : std::nullopt;
    }

    QTemporaryDir workspace;
    std::shared_ptr<QList<QuietLauncher::Started>> started;
    std::unique_ptr<BuildController> builds;
};

TEST_F(BuildRequestsTest, BuildThisAddsAQueuedBuildCardThatTheManagerLaunches)
{
    const Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    ProjectSession& session = open(deck, workspace.path());

    // Every state the build card shows, in order.
    QList<BuildRun::Status> shown;
    // A status is recorded only when it differs from the last one recorded, so a run that passes
    // Queued then Running shows exactly those two.
    QObject::connect(&session, &ProjectSession::projectChanged, &session, [&] {
        const QList<Card> cards = buildCards();
        if (!cards.isEmpty() && (shown.isEmpty() || shown.back() != cards.first().build->status))
            shown.append(cards.first().build->status);
    });

    // The way in a person takes: the command list's "Build this", as the key, the strip
    // and the card menu run it.
    ASSERT_TRUE(CommandCatalogue::run(CommandID::BuildThis, session, first.id));
    ASSERT_TRUE(test::waitFor([&] { return !buildCards().isEmpty(); }, 20000));
    const Card card = buildCards().first();
    EXPECT_EQ(card.parentID, first.id);
    EXPECT_EQ(card.title, "Build: First");
    // The build card takes the deck's next serial and sits one level below its parent.
    EXPECT_EQ(card.serial, deck.nextSerial);
    EXPECT_EQ(card.depth, first.depth + 1);
    // The instruction is "Build this: " and the title, a blank line, then the card's body.
    EXPECT_EQ(card.build->instruction, "Build this: First\n\n" + first.body);
    EXPECT_EQ(card.build->folder, workspace.path());
    EXPECT_TRUE(card.build->contextReceipt);
    EXPECT_EQ(session.project().buildAgent, AgentKind::ClaudeCode);
    EXPECT_EQ(session.view().focusID(), card.id);
    // The manager already holds the run as live, before the agent has started.
    ASSERT_TRUE(builds->manager().live(card.id));
    ASSERT_EQ(builds->state().runs().size(), 1);
    EXPECT_EQ(builds->state().runs().first().id, card.id);

    ASSERT_TRUE(test::waitFor([&] { return !started->isEmpty(); }, 20000)) << "the agent never started";
    EXPECT_EQ(started->first().folder, workspace.path());
    EXPECT_EQ(started->first().command.executable, "/opt/agents/claudeCode");
    EXPECT_TRUE(QString::fromUtf8(started->first().command.input).contains("Build this: First"));
    ASSERT_TRUE(test::waitFor([&] { return status(card.id) == BuildRun::Status::Running; }, 20000));
    EXPECT_EQ(shown, (QList<BuildRun::Status> { BuildRun::Status::Queued, BuildRun::Status::Running }));
    EXPECT_EQ(builds->runningBuilds().size(), 1);

    // A second "Build this" on the build card shows it; no second run starts.
    session.buildThis(card.id);
    // Settling every request rules out a late second card or run.
    finishRequests();
    EXPECT_EQ(buildCards().size(), 1);
    EXPECT_EQ(builds->manager().liveCount(), 1);
}

// A deck whose "First" card holds a finished build in the deck's folder: a build from
// "Second" starts another path there.
Project deckWithAnotherPath(const QString& folder)
{
    // The built card copies "First", then takes a new id and serial, sits one level below it and
    // 400 lower, and holds a finished edit build in the given folder.
    Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    Card built = first;
    built.id = QUuid::createUuid();
    built.serial = deck.allocateSerial();
    built.origin = CardOrigin::Build;
    built.title = "Build: the other path";
    built.body.clear();
    built.parentID = first.id;
    built.depth = first.depth + 1;
    built.y = first.y + 400;
    built.build
        = BuildRun::make(AgentKind::ClaudeCode, folder, "Build the other path", BuildRun::Status::Done,
            QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt, BuildAccess::Edit);
    deck.cards.insert(built.id, built);
    return deck;
}

TEST_F(BuildRequestsTest, TheGatesStopAskOrPassInTheirOrder)
{
    // Folder: the deck's folder is usable, absent, removed from disk, or the root "/". Ends: what
    // the request stops at, a notice, nothing, one of the two questions, or a build.
    enum class Folder { Usable, None, Deleted, TooBroad };
    enum class Ends { Notice, Nothing, Consent, PathChoice, Built };
    struct Case {
        const char* name;
        Setup setup;
        std::optional<AgentKind> deckAgent;
        Folder folder = Folder::Usable;
        bool split = false;
        std::optional<QString> remembered; // the deck's path answer
        bool dollarGoal = false;
        std::optional<QString> panelGives; // "home", "fresh" or none
        Ends ends = Ends::Built;
        QString notice;
        bool panelAsked = false;
        std::optional<AgentKind> builtWith;
    };
    // Variants of the default setup: Codex alone with Edit access or with Commands, no agent at
    // all, only Gemini CLI chosen, and no consent yet.
    const Setup claude;
    Setup codex;
    codex.installed = { AgentKind::Codex };
    Setup codexConsented = codex;
    codexConsented.access = BuildAccess::Commands;
    Setup none;
    none.installed = {};
    Setup geminiOnly;
    geminiOnly.installed = { AgentKind::Gemini };
    geminiOnly.choice = AgentKind::Gemini;
    Setup unconsented;
    unconsented.consented = false;
    const Case cases[] = {
        // name, setup, deck's agent, folder, split, remembered, dollar goal, panel gives,
        // ends, notice, panel asked, built with
        { "no builder installed", none, {}, Folder::Usable, false, {}, false, {}, Ends::Notice,
            BuildRequests::needsAgentText(), false, {} },
        { "only Gemini CLI, which doesn't build", geminiOnly, {}, Folder::Usable, false, {}, false, {},
            Ends::Notice, BuildRequests::needsAgentText(), false, {} },
        { "a deck naming Gemini CLI builds with the person's agent", claude, AgentKind::Gemini,
            Folder::Usable, false, {}, false, {}, Ends::Built, {}, false, AgentKind::ClaudeCode },
        { "a dollar limit with Codex", codexConsented, {}, Folder::Usable, false, {}, true, {}, Ends::Notice,
            BuildRequests::dollarLimitText(), false, {} },
        { "a dollar limit with Claude Code", claude, {}, Folder::Usable, false, {}, true, {}, Ends::Built, {},
            false, AgentKind::ClaudeCode },
        { "no folder, the panel closed", claude, {}, Folder::None, false, {}, false, {}, Ends::Nothing, {},
            true, {} },
        { "no folder, the panel's folder", claude, {}, Folder::None, false, {}, false, "fresh", Ends::Built,
            {}, true, AgentKind::ClaudeCode },
        { "no folder, the home folder chosen", claude, {}, Folder::None, false, {}, false, "home",
            Ends::Notice, "Choose a project folder, not your home folder.", true, {} },
        { "the deck's folder deleted", claude, {}, Folder::Deleted, false, {}, false, {}, Ends::Nothing, {},
            true, {} },
        { "the deck's folder too broad", claude, {}, Folder::TooBroad, false, {}, false, "fresh", Ends::Built,
            {}, true, AgentKind::ClaudeCode },
        { "no consent yet", unconsented, {}, Folder::Usable, false, {}, false, {}, Ends::Consent, {}, false,
            {} },
        { "edit access isn't offered for Codex", codex, {}, Folder::Usable, false, {}, false, {},
            Ends::Consent, {}, false, {} },
        { "another path built in the folder", claude, {}, Folder::Usable, true, {}, false, {},
            Ends::PathChoice, {}, false, {} },
        { "the deck remembers building on top", claude, {}, Folder::Usable, true, "same", false, {},
            Ends::Built, {}, false, AgentKind::ClaudeCode },
        { "the deck remembers own copies, none can be made", claude, {}, Folder::Usable, true, "copy", false,
            {}, Ends::Notice, BuildRequests::noOwnCopyText(), false, {} },
        { "no consent comes before the path question", unconsented, {}, Folder::Usable, true, {}, false, {},
            Ends::Consent, {}, false, {} },
    };
    // Every case reopens the app on a fresh deck, so no answer or remembered setting carries over
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builds.reset();
        QTemporaryDir fresh;
        // A temporary folder removed at once gives a path that no longer exists.
        QTemporaryDir gone;
        const QString deleted = gone.path();
        gone.remove();
        std::optional<QString> stored;
        switch (c.folder) {
        case Folder::Usable:
            stored = workspace.path();
            break;
        case Folder::None:
            break;
        case Folder::Deleted:
            stored = deleted;
            break;
        case Folder::TooBroad:
            stored = QStringLiteral("/");
            break;
        }
        Project deck = c.split ? deckWithAnotherPath(workspace.path()) : settledDeck("Deck");
        deck.buildAgent = c.deckAgent;
        deck.buildPaths = c.remembered;
        prompts.folderPanels.clear();
        // The folder panel gives nothing, the home folder, or a fresh temporary folder.
        prompts.folder = !c.panelGives ? std::nullopt
            : *c.panelGives == "home"  ? std::optional(QDir::homePath())
                                       : std::optional(fresh.path());
        ProjectSession& session = open(deck, stored, c.setup);
        BuildRequests::Request request;
        request.from = sessiontest::cardTitled(deck, "Second").id;
        request.instruction = "Build the second";
        request.label = "Build: Second";
        if (c.dollarGoal) {
            BuildGoal goal;
            goal.id = QUuid::createUuid();
            goal.limits = BuildLimits(600, 2.0, 40, 3);
            request.goal = goal;
        }
        // Without a maker of own copies, a path that needs one can't build.
        if (c.remembered && QString::fromUtf8(c.name).contains(QStringLiteral("none can be made")))
            builds->requests().setOwnCopy({});
        const std::shared_ptr<JobEnd> end = endOf(builds->requests().startBuild(session, request));

        // A deck with another path holds that path's build card from the start.
        const qsizetype earlier = c.split ? 1 : 0;
        // The request has stopped once anything is shown: a notice, either question, a new build
        // card, or a folder panel asked with nothing to give.
        const auto ended = [&] {
            return session.notice() || builds->questions().consent() || builds->questions().pathChoice()
                || buildCards().size() > earlier || (!prompts.folder && !prompts.folderPanels.isEmpty());
        };
        ASSERT_TRUE(test::waitFor(ended, 20000)) << "the request never ended";
        // Settling after the first sign lets anything still in flight, such as a second card, land
        // before the checks.
        finishRequests();
        const QList<Card> cards = buildCards();
        EXPECT_EQ(cards.size() - earlier, c.ends == Ends::Built ? 1 : 0);
        EXPECT_EQ(builds->questions().consent().has_value(), c.ends == Ends::Consent);
        EXPECT_EQ(builds->questions().pathChoice().has_value(), c.ends == Ends::PathChoice);
        EXPECT_EQ(session.notice() ? session.notice()->text : QString(), c.notice);
        EXPECT_EQ(!prompts.folderPanels.isEmpty(), c.panelAsked);
        // The request's job ends as its gates did: a refusal carries the notice's text; a
        // question keeps it waiting.
        const bool refused = c.ends == Ends::Notice && c.panelGives != "home";
        switch (c.ends) {
        case Ends::Built:
            EXPECT_EQ(*end, std::pair(BuildRequestJob::Error::None, QString()));
            break;
        case Ends::Consent:
        case Ends::PathChoice:
            EXPECT_FALSE(end->has_value());
            break;
        case Ends::Notice:
        case Ends::Nothing:
            EXPECT_EQ(*end,
                refused ? std::pair(BuildRequestJob::Error::Refused, c.notice)
                        : std::pair(BuildRequestJob::Error::Dropped, QString()));
            break;
        }
        if (c.ends == Ends::Built) {
            // On a split deck the new card is the one whose parent is the requesting card, at
            // either end of the list.
            const Card& card = cards.back().parentID == request.from ? cards.back() : cards.front();
            EXPECT_EQ(card.build->agent, c.builtWith);
            // A deck that already names an agent keeps it, even Gemini CLI, which did not build;
            // otherwise the deck takes the agent that built.
            EXPECT_EQ(session.project().buildAgent, c.deckAgent ? c.deckAgent : c.builtWith);
            // A panel's folder is stored normalised; a deck's own folder is used as stored.
            const QString folderUsed = c.panelGives ? WorkspaceFolder::normalise(fresh.path()) : *stored;
            EXPECT_EQ(card.build->folder, folderUsed);
            EXPECT_EQ(session.project().workspace, folderUsed);
        }
        if (c.ends == Ends::Notice && c.notice == BuildRequests::needsAgentText()) {
            EXPECT_EQ(session.notice()->actionTitle, BuildRequests::setUpTitle());
        }
        if (c.panelGives == "home") {
            // After the home folder the notice offers "Choose…" and the deck's folder stays as it
            // was.
            EXPECT_EQ(session.notice()->actionTitle, QStringLiteral("Choose…"));
            EXPECT_EQ(session.project().workspace, stored);
        }
        if (c.folder == Folder::Deleted) { // the panel opens where the folder was
            // Entry 2 of the recorded panel is the place it opened at; entry 0, checked below, is
            // its message.
            EXPECT_EQ(prompts.folderPanels.value(0).value(2), deleted);
        }
        if (c.ends == Ends::Consent) {
            EXPECT_EQ(builds->questions().consent()->folder, workspace.path());
            EXPECT_EQ(builds->questions().consent()->projectID, deck.id);
        }
        if (c.ends == Ends::PathChoice) {
            EXPECT_EQ(builds->questions().pathChoice()->otherRun, "Build: the other path");
            EXPECT_FALSE(builds->questions().pathChoice()->otherRunning);
            EXPECT_EQ(builds->questions().pathChoice()->folder, workspace.path());
        }
        if (c.panelAsked) {
            // The message names the agent that would build, Claude Code when the case built
            // nothing.
            EXPECT_EQ(prompts.folderPanels.value(0).value(0),
                BuildRequests::folderPanelMessage(
                    agentDisplayName(c.builtWith.value_or(AgentKind::ClaudeCode))));
        }
    }
}

TEST_F(BuildRequestsTest, TheConsentAnswerStoresTheAccessAndAsksForTheSameBuildAgain)
{
    Setup setup;
    setup.installed = { AgentKind::Codex };
    setup.consented = false;
    const Project deck = settledDeck("Deck");
    ProjectSession& session = open(deck, workspace.path(), setup);
    const auto asked = [&] { return builds->questions().consent().has_value(); };

    // Cancel, and an access Codex isn't offered, store nothing and build nothing.
    for (const std::optional<BuildAccess> refused :
        { std::optional<BuildAccess>(), std::optional(BuildAccess::Edit) }) {
        session.buildThis(sessiontest::cardTitled(deck, "First").id);
        ASSERT_TRUE(test::waitFor(asked, 20000));
        EXPECT_EQ(builds->questions().consent()->agent, AgentKind::Codex);
        // After each refused answer the question is gone at once, consent stays unset and Edit is
        // still the stored access.
        builds->answerBuildConsent(refused);
        EXPECT_FALSE(asked());
        finishRequests();
        EXPECT_TRUE(buildCards().isEmpty());
        EXPECT_FALSE(app->prefs().buildConsented());
        EXPECT_EQ(app->prefs().buildAccess(), BuildAccess::Edit);
    }

    // A second request replaces the question; the answer builds only the second.
    session.buildThis(sessiontest::cardTitled(deck, "First").id);
    ASSERT_TRUE(test::waitFor(asked, 20000));
    // The first question's id tells the replacing question apart from it.
    const QUuid firstQuestion = builds->questions().consent()->id;
    session.buildThis(sessiontest::cardTitled(deck, "Second").id);
    ASSERT_TRUE(
        test::waitFor([&] { return asked() && builds->questions().consent()->id != firstQuestion; }, 20000));
    // Answering Commands stores consent and that access at once, then builds from "Second" only.
    builds->answerBuildConsent(BuildAccess::Commands);
    EXPECT_TRUE(app->prefs().buildConsented());
    EXPECT_EQ(app->prefs().buildAccess(), BuildAccess::Commands);
    ASSERT_TRUE(test::waitFor([&] { return !buildCards().isEmpty(); }, 20000));
    finishRequests();
    ASSERT_EQ(buildCards().size(), 1);
    EXPECT_EQ(buildCards().first().parentID, sessiontest::cardTitled(deck, "Second").id);
    EXPECT_EQ(buildCards().first().build->access, BuildAccess::Commands);
    EXPECT_FALSE(asked());
}

TEST_F(BuildRequestsTest, ThePathAnswerBuildsOnTopAndIsRememberedOnlyWhenAsked)
{
    const Project deck = deckWithAnotherPath(workspace.path());
    ProjectSession& session = open(deck, workspace.path());
    const QUuid second = sessiontest::cardTitled(deck, "Second").id;
    const auto asked = [&] { return builds->questions().pathChoice().has_value(); };

    // Cancelled with the box ticked: nothing built, nothing remembered.
    session.buildThis(second);
    ASSERT_TRUE(test::waitFor(asked, 20000));
    // No answer with the box ticked: the question closes and the deck's remembered paths stay
    // unset; the one build card is the other path's.
    builds->answerPathChoice(std::nullopt, true);
    EXPECT_FALSE(asked());
    finishRequests();
    EXPECT_EQ(buildCards().size(), 1);
    EXPECT_FALSE(session.project().buildPaths);

    // On top, remembered: it builds in the deck's folder, and the next path isn't asked.
    session.buildThis(second);
    ASSERT_TRUE(test::waitFor(asked, 20000));
    // Same with the box ticked stores "same" on the deck; the next build, from "Root thought",
    // goes through without a question.
    builds->answerPathChoice(BuildPathChoice::Answer::Same, true);
    EXPECT_EQ(session.project().buildPaths, QStringLiteral("same"));
    ASSERT_TRUE(test::waitFor([&] { return buildCards().size() == 2; }, 20000));
    session.buildThis(sessiontest::cardTitled(deck, "Root thought").id);
    ASSERT_TRUE(test::waitFor([&] { return buildCards().size() == 3; }, 20000));
    EXPECT_FALSE(asked());
    // Every build card, the first path's included, uses the deck's folder.
    for (const Card& card : buildCards())
        EXPECT_EQ(card.build->folder, workspace.path());
}

// Wherever the free place beside its parent is, even out of the view, the camera brings
// the new build card in.
TEST_F(BuildRequestsTest, TheNewBuildCardLandsInView)
{
    Project deck = deckWithAnotherPath(workspace.path());
    // "same" is remembered so no path question stops the build.
    deck.buildPaths = "same";
    ProjectSession& session = open(deck, workspace.path());
    // The view is 1000 by 700, and the camera's centre goes 300 above the parent's top edge.
    SessionStage::view(session).setViewport({ 1000, 700 });
    const Card second = sessiontest::cardTitled(deck, "Second");
    // Only the parent's top edge shows at the view's bottom: the card goes where it can't
    // be seen.
    session.navigator().placeCamera({ second.frame().center().x(), second.y - 300, 1.0 });
    ASSERT_FALSE(session.navigator().visibleWorldRect().contains(second.frame()));

    session.buildThis(second.id);
    ASSERT_TRUE(test::waitFor([&] { return buildCards().size() == 2; }, 20000));
    Card built;
    for (const Card& card : buildCards())
        if (card.parentID == second.id)
            built = card;
    ASSERT_EQ(built.parentID, second.id);
    EXPECT_EQ(session.view().focusID(), built.id);
    // The camera may still be moving, so the check waits until the card's whole frame is inside
    // the visible world.
    ASSERT_TRUE(
        test::waitFor([&] { return session.navigator().visibleWorldRect().contains(built.frame()); }, 20000))
        << built.frame().x() << ", " << built.frame().y() << " not in view";
}

// A new build card arrives as a dealt card does, from its parent.
TEST_F(BuildRequestsTest, TheNewBuildCardArrivesFromItsParent)
{
    const Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    ProjectSession& session = open(deck, workspace.path());
    QList<std::pair<QUuid, QPointF>> arrived;
    // Read as the card comes: the arrival ends a little later.
    QObject::connect(&session.dealing(), &DealingState::freshChanged, &session, [&] {
        // Each key and start point is recorded once, however often the fresh cards change.
        for (auto it = session.dealing().fresh().begin(); it != session.dealing().fresh().end(); ++it)
            if (!arrived.contains(std::pair(it.key(), it.value().from)))
                arrived.append({ it.key(), it.value().from });
    });
    session.buildThis(first.id);
    ASSERT_TRUE(test::waitFor([&] { return !buildCards().isEmpty(); }, 20000));
    ASSERT_TRUE(test::waitFor([&] { return !arrived.isEmpty(); }, 20000)) << "the card came without arriving";
    // Exactly one arrival is heard, the build card's, starting from the centre of "First".
    EXPECT_EQ(arrived, (QList<std::pair<QUuid, QPointF>> { { buildCards().first().id, first.center() } }));
}

TEST_F(BuildRequestsTest, AWalkedDoorOfABuildCardBuildsItsQuestionOnce)
{
    Project deck = deckWithAnotherPath(workspace.path());
    deck.buildPaths = "same";
    Card built;
    for (const Card& card : deck.cards)
        if (card.build)
            built = card;
    // A door on the built card, labelled with what to build next.
    const Door door { QUuid::createUuid(), "Add a dark theme to the page", std::nullopt, true, std::nullopt };
    built.doors.append(door);
    deck.cards.insert(built.id, built);
    ProjectSession& session = open(deck, workspace.path());

    // Walking the door builds its label: the new card hangs under the built card, records the door
    // it came by, and the door now targets it.
    session.choose(door.id, built.id, false, false);
    ASSERT_TRUE(test::waitFor([&] { return buildCards().size() == 2; }, 20000));
    Card next;
    for (const Card& card : buildCards())
        if (card.id != built.id)
            next = card;
    EXPECT_EQ(next.parentID, built.id);
    EXPECT_EQ(next.viaDoorID, door.id);
    EXPECT_EQ(next.build->instruction, door.label);
    EXPECT_EQ(next.title, door.label);
    EXPECT_EQ(session.project().cards.value(built.id).doors.first().targetID, next.id);

    // Walked again, the door leads to its card instead of building anew.
    session.navigator().selectOnly(built.id);
    session.choose(door.id, built.id, false, false);
    // Settling rules out a build that would only land late.
    finishRequests();
    EXPECT_EQ(buildCards().size(), 2);
    EXPECT_EQ(session.view().focusID(), next.id);
}

TEST_F(BuildRequestsTest, TheComposersBuildMakesTheStartingCardOnlyOnceAFolderIsFound)
{
    // An empty deck with no folder, so submitting must ask for one.
    Project empty = settledDeck("Untitled", {});
    ProjectSession& session = open(empty, std::nullopt);
    ASSERT_TRUE(session.project().cards.isEmpty());

    // The panel closed: the deck stays empty.
    builds->submitBuildRoot(session, "  A pocket weather station with a web page  ");
    // The panel was asked, and closing it leaves no starting card behind.
    ASSERT_TRUE(test::waitFor([&] { return !prompts.folderPanels.isEmpty(); }, 20000));
    finishRequests();
    EXPECT_TRUE(session.project().cards.isEmpty());

    QTemporaryDir fresh;
    // With a folder to give, the starting card is made with its title trimmed, the deck is
    // renamed, the undo step reads "Start Building", and the build hangs under the card in the
    // normalised folder.
    prompts.folder = fresh.path();
    builds->submitBuildRoot(session, "  A pocket weather station with a web page  ");
    ASSERT_TRUE(test::waitFor([&] { return !buildCards().isEmpty(); }, 20000));
    const auto root = session.project().root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->title, "A pocket weather station with a web page");
    EXPECT_NE(session.project().name, "Untitled");
    EXPECT_EQ(session.undoStack().undoText(), "Start Building");
    const Card card = buildCards().first();
    EXPECT_EQ(card.parentID, root->id);
    EXPECT_EQ(card.build->instruction, root->title);
    EXPECT_EQ(card.build->folder, WorkspaceFolder::normalise(fresh.path()));

    // A deck with a starting card takes no second one.
    builds->submitBuildRoot(session, "Another thought");
    finishRequests();
    EXPECT_EQ(buildCards().size(), 1);

    // Without an agent that builds, the person hears what is missing and no folder is asked.
    Setup none;
    none.installed = {};
    // A new app on an empty deck with no agent installed; the panel count is taken first to show
    // none is added.
    ProjectSession& bare = open(settledDeck("Untitled", {}), std::nullopt, none);
    const int panels = int(prompts.folderPanels.size());
    builds->submitBuildRoot(bare, "A tide page");
    ASSERT_TRUE(test::waitFor(
        [&] { return bare.notice() && bare.notice()->text == BuildRequests::needsAgentText(); }, 20000));
    EXPECT_EQ(bare.notice()->actionTitle, BuildRequests::setUpTitle());
    EXPECT_TRUE(bare.project().cards.isEmpty());
    EXPECT_EQ(int(prompts.folderPanels.size()), panels);
}

// The composer's Return in Build goes to the build side: the starting card is its undo
// step "Start Building", and the run hangs under it.
TEST_F(BuildRequestsTest, ReturnInTheComposersBuildModeStartsBuildingFromTheStartingCard)
{
    ProjectSession& session = open(settledDeck("Untitled", {}), workspace.path());
    // Composer builds are switched on before the composer is made, and the deck already has a
    // folder.
    app->prefs().setComposerBuilds(true);
    RootComposer composer(*app, session, DeckTheme::paperLight().rootStyle(), {});
    composer.show();
    QTest::keyClicks(composer.field(), "  A pocket weather station  ");
    // Once text is typed the try-ways button shows with its label and tip.
    ASSERT_TRUE(composer.tryWaysButton()->isVisible());
    EXPECT_EQ(composer.tryWaysButton()->label(), "Try 3 ways");
    EXPECT_EQ(composer.tryWaysButton()->toolTip(),
        "Three runs side by side, each in its own copy of the folder. You keep one.");
    // Plain Return makes one run, not three ways: the build card has no variant.
    QTest::keyClick(composer.field(), Qt::Key_Return);

    ASSERT_TRUE(test::waitFor([&] { return !buildCards().isEmpty(); }, 20000));
    const auto root = session.project().root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->title, "A pocket weather station");
    EXPECT_EQ(session.undoStack().undoText(), "Start Building");
    EXPECT_EQ(buildCards().size(), 1);
    EXPECT_EQ(buildCards().first().parentID, root->id);
    EXPECT_EQ(buildCards().first().build->instruction, "A pocket weather station");
    EXPECT_FALSE(buildCards().first().build->variant);
}

// Without git nothing is copied: the person is told what to install.
TEST_F(BuildRequestsTest, TryingWaysWithoutGitSaysToInstallItAndCopiesNothing)
{
    const Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    Setup setup;
    setup.git = false;
    ProjectSession& session = open(deck, workspace.path(), setup);
    ASSERT_TRUE(CommandCatalogue::run(CommandID::TryThreeWays, session, first.id));
    ASSERT_TRUE(test::waitFor(
        [&] {
            return session.notice()
                && session.notice()->text
                == "Trying several ways needs git. Install it with your package manager.";
        },
        20000));
    finishRequests();
    EXPECT_TRUE(buildCards().isEmpty());
    // No Variations folder appears under the test folder, no consent is asked and no agent starts.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Variations")));
    EXPECT_FALSE(builds->questions().consent());
    EXPECT_TRUE(started->isEmpty());
}

TEST_F(BuildRequestsTest, ALaunchOnALargeDeckCompilesItsContextOffTheGuiThread)
{
    // The root and 9999 numbered cards push the deck to at least the context compiler's large-deck
    // size, as the assert checks.
    QStringList titles { "Root thought" };
    for (int i = 1; i < 10000; ++i)
        titles.append(QStringLiteral("Card %1 asks what its neighbours share").arg(i));
    const Project deck = settledDeck("Large", titles);
    ASSERT_GE(deck.cards.size(), ContextCompiler::largeDeck);
    ProjectSession& session = open(deck, workspace.path());
    auto waits = std::make_shared<QStringList>();
    // Each thread-guard violation is recorded; none may be heard while the build launches.
    ThreadGuard::setViolationHook([waits](const char* what) { waits->append(QString::fromUtf8(what)); });

    session.buildThis(sessiontest::cardTitled(deck, "Card 42 asks what its neighbours share").id);
    // The wait allows 60 seconds for the large deck.
    ASSERT_TRUE(test::waitFor([&] { return !started->isEmpty(); }, 60000)) << "the agent never started";
    EXPECT_TRUE(waits->isEmpty()) << waits->join(u'\n').toStdString();
    // The agent's input holds the context taken from the canvas.
    EXPECT_TRUE(QString::fromUtf8(started->first().command.input).contains("From the person's canvas"));
}

TEST_F(BuildRequestsTest, AKilledRequestPlacesNoCardEvenWhenItsWorkerStepFinishesAfterwards)
{
    const Project deck = settledDeck("Deck");
    ProjectSession& session = open(deck, workspace.path());
    for (const bool kill : { false, true }) {
        SCOPED_TRACE(kill ? "killed while its place is worked out" : "left to run");
        // The card's place and context are worked out on a runner the test runs by hand.
        OnDemandRunner runner;
        // A separate BuildRequests on the controller's manager and the app's prompts, driven by
        // the hand-run runner.
        BuildRequests requests(app->prefs(), builds->manager(), runner, app->prompts());
        BuildRequests::Request request;
        request.from = sessiontest::cardTitled(deck, "First").id;
        request.instruction = "Draw a map";
        request.label = "Draw a map";
        request.folder = workspace.path();
        const qsizetype cardsBefore = buildCards().size();
        const qsizetype runsBefore = builds->manager().running().size();
        const QPointer<BuildRequestJob> job = requests.startBuild(session, request);
        const std::shared_ptr<JobEnd> end = endOf(job);
        // The job waits at Placing with exactly one worker task queued and not yet run.
        ASSERT_TRUE(
            test::waitFor([&] { return job && job->step() == BuildRequestJob::Step::Placing; }, 20000));
        ASSERT_EQ(runner.waiting(), 1);
        if (kill) {
            // The first kill succeeds; a second on the same job returns false.
            EXPECT_TRUE(job->kill());
            EXPECT_FALSE(job->kill());
        }
        // The worker step finishes after the kill and its answer is delivered.
        EXPECT_EQ(runner.runAll(), 1);
        QCoreApplication::sendPostedEvents();
        // Killed: no card and no run are added and the job ends Killed; left to run, one of each
        // is added and it ends with no error. Either way no job is left.
        EXPECT_EQ(buildCards().size(), cardsBefore + (kill ? 0 : 1));
        EXPECT_EQ(builds->manager().running().size(), runsBefore + (kill ? 0 : 1));
        ASSERT_TRUE(end->has_value());
        EXPECT_EQ((*end)->first, kill ? BuildRequestJob::Error::Killed : BuildRequestJob::Error::None);
        EXPECT_TRUE(requests.jobs().isEmpty());
    }
}

TEST_F(BuildRequestsTest, ARequestWaitsOnTheConsentQuestionAndEndsWhenItGoesUnanswered)
{
    Setup unconsented;
    unconsented.consented = false;
    const Project deck = settledDeck("Deck");
    ProjectSession& session = open(deck, workspace.path(), unconsented);
    const QUuid first = sessiontest::cardTitled(deck, "First").id;
    // Without consent the first request stops at the consent question and its job waits there.
    const QPointer<BuildRequestJob> declined = builds->buildThis(session, first);
    const std::shared_ptr<JobEnd> declinedEnd = endOf(declined);
    ASSERT_TRUE(test::waitFor([&] { return builds->questions().consent().has_value(); }, 20000));
    EXPECT_EQ(declined->step(), BuildRequestJob::Step::Consent);
    // A later request at the same gate replaces the question: the first goes unanswered.
    const QPointer<BuildRequestJob> answered = builds->buildThis(session, first);
    const std::shared_ptr<JobEnd> answeredEnd = endOf(answered);
    ASSERT_TRUE(test::waitFor([&] { return declinedEnd->has_value(); }, 20000));
    // The replaced job ends Dropped.
    EXPECT_EQ((*declinedEnd)->first, BuildRequestJob::Error::Dropped);
    ASSERT_TRUE(
        test::waitFor([&] { return answered && answered->step() == BuildRequestJob::Step::Consent; }, 20000));
    // Answering Edit lets the second request end with no error and one build card.
    builds->answerBuildConsent(BuildAccess::Edit);
    ASSERT_TRUE(test::waitFor([&] { return answeredEnd->has_value(); }, 20000));
    EXPECT_EQ((*answeredEnd)->first, BuildRequestJob::Error::None);
    EXPECT_EQ(buildCards().size(), 1);

    // No answer at all ends the request too.
    app->prefs().setBuildConsented(false);
    // Consent is withdrawn so the next request asks again.
    const std::shared_ptr<JobEnd> unanswered = endOf(builds->buildThis(session, first));
    ASSERT_TRUE(test::waitFor([&] { return builds->questions().consent().has_value(); }, 20000));
    builds->answerBuildConsent(std::nullopt);
    // A dismissed question ends the job Dropped by the time answerBuildConsent returns, with no
    // wait.
    ASSERT_TRUE(unanswered->has_value());
    EXPECT_EQ((*unanswered)->first, BuildRequestJob::Error::Dropped);
    EXPECT_EQ(buildCards().size(), 1);
}

} // namespace
} // namespace qh::apptest
