#include "app/App/AppTestSupport.h"

#include "App/Preferences.h"
#include "BuildMode/BuildManager.h"
#include "BuildSide/BuildController.h"
#include "BuildSide/BuildRequests.h"
#include "Session/BuildAction.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "core/Support/ScriptFolder.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qh::apptest {
namespace {

// The agent program is looked for in two folders, as the person's PATH would be searched;
// it is started for real, as a child process.
class MissingAgentTest : public AppTest {
protected:
    void TearDown() override
    {
        builds.reset();
        AppTest::TearDown();
    }

    QString installed(const QString& where) const { return programs.file(where + QStringLiteral("/claude")); }

    test::ScriptFolder programs;
    QTemporaryDir workspace;
    std::unique_ptr<BuildController> builds;
};

// A program removed from where it was found: the run says the agent isn't installed and
// offers the set-up, and "Try again" after it is installed elsewhere finds it there.
TEST_F(MissingAgentTest, ARemovedProgramIsWordedAsMissingAndLookedForAgainOnTryAgain)
{
    const QString first = installed(QStringLiteral("first"));
    const QString second = installed(QStringLiteral("second"));
    agents.find = [first, second](AgentKind kind) -> std::optional<QString> {
        if (kind != AgentKind::ClaudeCode)
            return std::nullopt;
        for (const QString& path : { first, second })
            if (QFileInfo(path).isExecutable())
                return path;
        return std::nullopt;
    };
    Project deck = sessiontest::settledDeck("Deck");
    const QUuid from = sessiontest::cardTitled(deck, "First").id;
    deck.workspace = workspace.path();
    seed({ deck });
    SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(deck.id);
    programs.script(QStringLiteral("first/claude"), "exit 0\n");
    start();
    app->prefs().setBuildConsented(true);
    app->prefs().setBuildAccess(BuildAccess::Edit);
    builds = std::make_unique<BuildController>(*app);
    ProjectSession& session = *app->session();
    ASSERT_EQ(app->prefs().buildPath(AgentKind::ClaudeCode), first) << "found and remembered";

    // Gone from where it was found.
    QFile::remove(first);
    session.buildThis(from);
    const auto run = [&]() -> std::optional<BuildRun> {
        for (const Card& card : session.project().cards)
            if (card.parentID == from && card.build)
                return card.build;
        return std::nullopt;
    };
    ASSERT_TRUE(test::waitFor(
        [&] { return run() && run()->status == BuildRun::Status::Failed && !builds->manager().liveCount(); },
        30000));
    EXPECT_EQ(run()->error, "Claude Code isn't installed on this computer.");
    ASSERT_TRUE(test::waitFor(
        [&] { return session.notice() && session.notice()->text == BuildRequests::needsAgentText(); },
        20000));
    EXPECT_EQ(session.notice()->actionTitle, BuildRequests::setUpTitle());

    // Installed again in another folder the program searches: "Try again" starts it there.
    programs.script(QStringLiteral("second/claude"), "touch \"$(dirname \"$0\")/ran\"\nexit 0\n");
    QUuid runCard;
    for (const Card& card : session.project().cards)
        if (card.parentID == from && card.build)
            runCard = card.id;
    builds->perform(session, { BuildActionKind::Retry }, runCard);
    EXPECT_TRUE(test::waitFor([&] { return programs.exists(QStringLiteral("second/ran")); }, 30000))
        << "the retry kept the old path";
    ASSERT_TRUE(test::waitFor([&] { return !builds->manager().liveCount(); }, 30000));
}

} // namespace
} // namespace qh::apptest
