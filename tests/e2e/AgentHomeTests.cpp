// The home the end-to-end build tests give the program: its login shell finds the pinned
// Claude Code, which starts there without asking anything and talks to the model double.
// Skipped without Node.js or the program, except on CI.

#include "ProgramRun.h"

#include "Providers/AgentLocator.h"

#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

TEST(AgentHomeTests, TheLoginShellFindsThePinnedClaudeCodeWhichReachesTheDouble)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::AgentModelDouble model;
    model.script(QStringLiteral("tide"), { test::ModelStep::say(QStringLiteral("The tide is in."), {}) });
    ProgramHome home;
    home.useAgentModel(model);
    const QString workspace = home.workspace(QStringLiteral("Tide site"));
    ASSERT_TRUE(QFileInfo(workspace).isDir());
    EXPECT_TRUE(QDir(workspace).isEmpty());
    EXPECT_FALSE(workspace.startsWith(home.path(QStringLiteral("home"))));

    // As the program reads its login PATH and starts an agent: through the login shell.
    QProcess shell;
    shell.setProcessEnvironment(home.environment());
    shell.setWorkingDirectory(workspace);
    shell.start(AgentLocator::loginShell(),
        { QStringLiteral("-lic"), QStringLiteral("command -v claude && claude -p 'How is the tide?'") });
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(120000)) << qPrintable(model.problems().join(u'\n'));
    // An interactive shell without a terminal may warn on standard error.
    const QString output = QString::fromUtf8(shell.readAllStandardOutput());
    EXPECT_EQ(shell.exitCode(), 0) << qPrintable(output + QString::fromUtf8(shell.readAllStandardError()));
    EXPECT_TRUE(output.startsWith(test::pinnedAgentsFolder() + QStringLiteral("/claude\n")))
        << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("The tide is in."))) << qPrintable(output);
    EXPECT_EQ(model.conversation(QStringLiteral("tide")).size(), 1);
    EXPECT_EQ(model.problems(), QStringList());
}
