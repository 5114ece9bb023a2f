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

    // Finds Claude Code in the first of the folders that holds it, as a PATH is searched.
    static std::function<std::optional<QString>(AgentKind)> findIn(const QStringList& paths)
    {
        return [paths](AgentKind kind) -> std::optional<QString> {
            if (kind != AgentKind::ClaudeCode)
                return std::nullopt;
            for (const QString& path : paths)
                if (QFileInfo(path).isExecutable())
                    return path;
            return std::nullopt;
        };
    }

    // The build card under `from` and its run.
    static QUuid runCard(const ProjectSession& session, const QUuid& from)
    {
        for (const Card& card : session.project().cards)
            if (card.parentID == from && card.build)
                return card.id;
        return {};
    }
    static std::optional<BuildRun> run(const ProjectSession& session, const QUuid& from)
    {
        const Card* card = session.project().cards.find(runCard(session, from));
        return card ? card->build : std::nullopt;
    }

    test::ScriptFolder programs;
    QTemporaryDir workspace;
    std::unique_ptr<BuildController> builds;
};

// A program gone after it was looked for, before its run starts (here while the folder
// panel is open): the run says the agent isn't installed and offers the set-up, and "Try
// again" after it is installed elsewhere finds it there.
TEST_F(MissingAgentTest, AProgramGoneBeforeItsRunStartsIsWordedAsMissingAndLookedForAgainOnTryAgain)
{
    const QString first = installed(QStringLiteral("first"));
    const QString second = installed(QStringLiteral("second"));
    agents.find = findIn({ first, second });
    Project deck = sessiontest::settledDeck("Deck");
    const QUuid from = sessiontest::cardTitled(deck, "First").id;
    seed({ deck });
    SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(deck.id);
    programs.script(QStringLiteral("first/claude"), "exit 0\n");
    prompts.folder = workspace.path();
    prompts.whileFolderPanelShows = [first] { QFile::remove(first); };
    start();
    app->prefs().setBuildConsented(true);
    app->prefs().setBuildAccess(BuildAccess::Edit);
    builds = std::make_unique<BuildController>(*app);
    ProjectSession& session = *app->session();
    ASSERT_EQ(app->prefs().buildPath(AgentKind::ClaudeCode), first) << "found and remembered";

    session.buildThis(from);
    ASSERT_TRUE(test::waitFor(
        [&] {
            return run(session, from) && run(session, from)->status == BuildRun::Status::Failed
                && !builds->manager().liveCount();
        },
        30000));
    EXPECT_EQ(prompts.folderPanels.size(), 1);
    EXPECT_EQ(run(session, from)->error, "Claude Code isn't installed on this computer.");
    ASSERT_TRUE(test::waitFor(
        [&] { return session.notice() && session.notice()->text == BuildRequests::needsAgentText(); },
        20000));
    EXPECT_EQ(session.notice()->actionTitle, BuildRequests::setUpTitle());

    // Installed again in another folder the program searches: "Try again" starts it there.
    programs.script(QStringLiteral("second/claude"), "touch \"$(dirname \"$0\")/ran\"\nexit 0\n");
    builds->perform(session, { BuildActionKind::Retry }, runCard(session, from));
    EXPECT_TRUE(test::waitFor([&] { return programs.exists(QStringLiteral("second/ran")); }, 30000))
        << "the retry kept the old path";
    ASSERT_TRUE(test::waitFor([&] { return !builds->manager().liveCount(); }, 30000));
}

// A program moved from where it was found to another folder that is searched is found
// there before a run starts, on a new build and on "Try again" alike, and the program
// keeps the new path; it never says an installed agent isn't installed.
TEST_F(MissingAgentTest, AProgramMovedToAnotherSearchedFolderIsFoundThereBeforeARunStarts)
{
    const QString first = installed(QStringLiteral("first"));
    const QString second = installed(QStringLiteral("second"));
    agents.find = findIn({ first, second });
    Project deck = sessiontest::settledDeck("Deck");
    const QUuid from = sessiontest::cardTitled(deck, "First").id;
    deck.workspace = workspace.path();
    seed({ deck });
    SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(deck.id);
    // It leaves a mark in the folder it ran from.
    programs.script(QStringLiteral("first/claude"), "touch \"$(dirname \"$0\")/ran\"\nexit 0\n");
    start();
    app->prefs().setBuildConsented(true);
    app->prefs().setBuildAccess(BuildAccess::Edit);
    builds = std::make_unique<BuildController>(*app);
    ProjectSession& session = *app->session();
    ASSERT_EQ(app->prefs().buildPath(AgentKind::ClaudeCode), first) << "found and remembered";

    const auto ranFrom = [&](const QString& where, const std::function<void()>& ask) {
        SCOPED_TRACE(where.toStdString());
        QFile::remove(programs.file(where + QStringLiteral("/ran")));
        ask();
        EXPECT_TRUE(test::waitFor([&] { return programs.exists(where + QStringLiteral("/ran")); }, 30000))
            << qPrintable(run(session, from) ? run(session, from)->error.value_or(QString()) : QString());
        ASSERT_TRUE(
            test::waitFor([&] { return run(session, from) && !builds->manager().liveCount(); }, 30000));
        EXPECT_NE(run(session, from)->error, "Claude Code isn't installed on this computer.");
        EXPECT_EQ(app->prefs().knownBuildPath(AgentKind::ClaudeCode),
            std::optional(std::optional(installed(where))));
        EXPECT_FALSE(session.notice() && session.notice()->text == BuildRequests::needsAgentText());
    };

    QDir().mkpath(QFileInfo(second).path());
    ASSERT_TRUE(QFile::rename(first, second));
    ranFrom(QStringLiteral("second"), [&] { session.buildThis(from); });

    // Moved back: "Try again" on that run finds it in the first folder again.
    ASSERT_TRUE(QFile::rename(second, first));
    ranFrom(QStringLiteral("first"),
        [&] { builds->perform(session, { BuildActionKind::Retry }, runCard(session, from)); });
}

} // namespace
} // namespace qh::apptest
