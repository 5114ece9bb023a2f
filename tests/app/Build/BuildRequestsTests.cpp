/*
 * Drives a build request through the running app, from the command to the agent's launch. Each
 * test seeds a deck and opens it with a chosen workspace, agent lookup and consent. It then swaps
 * in a launcher that records what it is handed instead of starting a process. A BuildController is
 * built on the app and that launcher, and the tests watch the deck's build cards, the manager's
 * live runs and the session's notice. Card creation and launch finish later than the call that
 * asks for them, so assertions poll with test::waitFor.
 */
#include "app/App/AppTestSupport.h"

#include "App/Preferences.h"
#include "Build/BuildController.h"
#include "Build/BuildRequests.h"
#include "BuildMode/AgentLauncher.h"
#include "BuildMode/BuildManager.h"
#include "Context/ContextCompiler.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Support/ThreadGuard.h"

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// Agents that start, print nothing and run until stopped; the test reads what each was
// handed.
class QuietLauncher final : public AgentLauncher {
public:
    // A run that never ends by itself: stop and terminateNow only set the flag, so the manager
    // keeps it live for as long as the test runs.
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

    // Every launch succeeds and is appended to the shared list with its folder and run. The line
    // and exit handlers are dropped, so no output or exit ever reaches the manager.
    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand& command, const QString& folder,
        BuildProcess::LineHandler, BuildProcess::ExitHandler) override
    {
        auto run = std::make_shared<Run>();
        started->append({ command, folder, run });
        return std::shared_ptr<Process>(run);
    }

    // Shared, so the fixture can keep reading the list after the launcher itself has been moved
    // into the BuildController.
    std::shared_ptr<QList<Started>> started = std::make_shared<QList<Started>>();
};

class BuildRequestsTest : public AppTest {
protected:
    // The violation hook is cleared so its captured list does not outlive the test. The controller
    // built on *app is dropped before AppTest::TearDown takes the app down.
    void TearDown() override
    {
        ThreadGuard::setViolationHook({});
        builds.reset();
        AppTest::TearDown();
    }

    // The deck open in the program, with Claude Code installed (unless `noAgent`),
    // consent given (unless `noConsent`) and `folder` as its workspace (when given).
    ProjectSession& open(
        Project deck, std::optional<QString> workspace, bool noAgent = false, bool noConsent = false)
    {
        deck.workspace = workspace;
        seed({ deck });
        // Recording the deck as the last project makes start() open it, which the EXPECT_EQ below
        // checks.
        SettingsStore(this->folder.filePath("Settings.json"), {}).setLastProject(deck.id);
        // Only Claude Code is ever found, at a fixed path; with noAgent no kind is found at all.
        agents.find = [noAgent](AgentKind kind) -> std::optional<QString> {
            if (noAgent || kind != AgentKind::ClaudeCode)
                return std::nullopt;
            return QStringLiteral("/opt/agents/claude");
        };
        start();
        // Preferences exist only once start() has made the app, so consent and Edit access are set
        // after it.
        app->prefs().setBuildConsented(!noConsent);
        app->prefs().setBuildAccess(BuildAccess::Edit);
        auto launcher = std::make_unique<QuietLauncher>();
        // The list is taken before the launcher is moved, since the fixture reads it through this
        // pointer from then on.
        started = launcher->started;
        builds = std::make_unique<BuildController>(*app, std::move(launcher));
        EXPECT_EQ(app->session()->project().id, deck.id);
        return *app->session();
    }

    // The build cards of the open deck.
    QList<Card> buildCards() const
    {
        QList<Card> cards;
        for (const Card& card : app->session()->project().cards)
            if (card.origin == CardOrigin::Build)
                cards.append(card);
        return cards;
    }
    std::optional<BuildRun::Status> status(const QUuid& id) const
    {
        // Gives nullopt both when the card is missing and when it carries no build.
        const Card* card = app->session()->project().cards.find(id);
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
    // Appends a status only when it differs from the last one recorded, so repeated projectChanged
    // signals for the same state count once.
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
    // The new card takes the deck's next serial and sits one level below the card it was built
    // from.
    EXPECT_EQ(card.serial, deck.nextSerial);
    EXPECT_EQ(card.depth, first.depth + 1);
    // The instruction is "Build this: " and the title, then a blank line and the card's body.
    EXPECT_EQ(card.build->instruction, "Build this: First\n\n" + first.body);
    EXPECT_EQ(card.build->folder, workspace.path());
    EXPECT_TRUE(card.build->contextReceipt);
    EXPECT_EQ(session.project().buildAgent, AgentKind::ClaudeCode);
    EXPECT_EQ(session.view().focusID(), card.id);
    ASSERT_TRUE(builds->manager().live(card.id));
    ASSERT_EQ(builds->state().runs().size(), 1);
    EXPECT_EQ(builds->state().runs().first().id, card.id);

    ASSERT_TRUE(test::waitFor([&] { return !started->isEmpty(); }, 20000)) << "the agent never started";
    EXPECT_EQ(started->first().folder, workspace.path());
    EXPECT_EQ(started->first().command.executable, "/opt/agents/claude");
    EXPECT_TRUE(QString::fromUtf8(started->first().command.input).contains("Build this: First"));
    ASSERT_TRUE(test::waitFor([&] { return status(card.id) == BuildRun::Status::Running; }, 20000));
    // The card is seen queued before it is seen running, with no other state between.
    EXPECT_EQ(shown, (QList<BuildRun::Status> { BuildRun::Status::Queued, BuildRun::Status::Running }));
    EXPECT_EQ(app->runningBuilds().size(), 1);

    // A second "Build this" on the build card shows it; no second run starts.
    session.buildThis(card.id);
    // Gives a stray second launch time to show before the counts are checked.
    QTest::qWait(50);
    EXPECT_EQ(buildCards().size(), 1);
    EXPECT_EQ(builds->manager().liveCount(), 1);
}

TEST_F(BuildRequestsTest, AGateThatRefusesTellsThePersonAndLeavesTheDeck)
{
    struct Case {
        const char* name;
        bool workspace;
        bool noAgent;
        bool noConsent;
        QString notice;
    };
    // Each case turns off exactly one gate (agent, workspace or consent) and expects that gate's
    // own notice text.
    const Case cases[] = {
        { "no agent", true, true, false, BuildRequests::needsAgentText() },
        { "no folder", false, false, false, BuildRequests::needsFolderText() },
        { "no consent", true, false, true, BuildRequests::needsConsentText() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // open() makes a new controller, so the previous case's controller goes first.
        builds.reset();
        const Project deck = settledDeck("Deck");
        ProjectSession& session = open(
            deck, c.workspace ? std::optional(workspace.path()) : std::nullopt, c.noAgent, c.noConsent);
        session.buildThis(sessiontest::cardTitled(deck, "First").id);
        ASSERT_TRUE(test::waitFor([&] { return session.notice().has_value(); }, 20000));
        EXPECT_EQ(session.notice()->text, c.notice);
        EXPECT_TRUE(buildCards().isEmpty());
        EXPECT_EQ(builds->manager().liveCount(), 0);
    }
}

TEST_F(BuildRequestsTest, ALaunchOnALargeDeckCompilesItsContextOffTheGuiThread)
{
    QStringList titles { "Root thought" };
    // With the root, 10000 titles, enough to reach ContextCompiler::largeDeck as asserted below.
    for (int i = 1; i < 10000; ++i)
        titles.append(QStringLiteral("Card %1 asks what its neighbours share").arg(i));
    const Project deck = settledDeck("Large", titles);
    ASSERT_GE(deck.cards.size(), ContextCompiler::largeDeck);
    ProjectSession& session = open(deck, workspace.path());
    auto waits = std::make_shared<QStringList>();
    // Any report ThreadGuard makes while the build is prepared lands in waits; the test expects
    // none by the time the agent starts.
    ThreadGuard::setViolationHook([waits](const char* what) { waits->append(QString::fromUtf8(what)); });

    session.buildThis(sessiontest::cardTitled(deck, "Card 42 asks what its neighbours share").id);
    ASSERT_TRUE(test::waitFor([&] { return !started->isEmpty(); }, 60000)) << "the agent never started";
    EXPECT_TRUE(waits->isEmpty()) << waits->join(u'\n').toStdString();
    // The compiled context reaches the agent through its input.
    EXPECT_TRUE(QString::fromUtf8(started->first().command.input).contains("From the person's canvas"));
}

} // namespace
} // namespace qh::apptest
