/*
 * Checks how BuildCommand::make turns an agent kind, an access level and an optional resume id,
 * model, tools address and budget into an argument list, standard input, environment and scratch
 * files for one agent run. The fixture sends every call through one helper with a fixed binary,
 * working folder and instruction. It also gives each test a scratch path inside a QTemporaryDir,
 * so a test sees only how the options change the command. The tests cover the ClaudeCode flags for
 * each access level, Codex arguments and the files Codex writes, and refusals that must leave no
 * scratch folder behind.
 */
#include "BuildMode/BuildCommand.h"
#include "BuildMode/BuildPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qh {
namespace {

// The fixed prefix that every ClaudeCode command starts with. The guidance text depends on whether
// tools are attached, so the caller passes that flag.
QStringList claudeHead(bool tools)
{
    return { "-p", "--output-format", "stream-json", "--verbose", "--include-partial-messages",
        "--append-system-prompt", BuildPrompt::guidance(tools), "--json-schema", BuildPrompt::schemaText() };
}

class BuildCommandTest : public ::testing::Test {
protected:
    // The scratch path given to make. It lies inside the temporary dir but is not created here, so
    // a test can check whether make created it.
    QString work() const { return scratch.filePath(QStringLiteral("quillhaven-build-1")); }

    // Wraps BuildCommand::make with a fixed binary, working folder "/w" and instruction "-Do it".
    // The tests expect that instruction only as standard input and never among the ClaudeCode
    // arguments.
    Expected<BuildCommand, BuildError> make(AgentKind agent, BuildAccess access,
        std::optional<QString> resume = {}, std::optional<QString> model = {}, std::optional<QUrl> tools = {},
        std::optional<double> budget = {})
    {
        return BuildCommand::make(agent, QStringLiteral("/bin/agent"), QStringLiteral("/w"),
            QStringLiteral("-Do it"), resume, model, access, work(), tools, budget);
    }

    QTemporaryDir scratch;
};

TEST_F(BuildCommandTest, ClaudeArgumentsByAccessToolsResumeModelAndBudget)
{
    const QUrl tools(QStringLiteral("http://127.0.0.1:4100/mcp/secret"));
    // Each row holds the flags expected after the fixed prefix. A blank model adds nothing, and
    // neither does a budget of 0 or below. A padded model is trimmed, and a resume id also adds
    // --fork-session. Budgets print with two decimals, so 2.5 becomes "2.50" and 3 becomes "3.00".
    const struct {
        const char* name;
        BuildAccess access;
        bool tools;
        std::optional<QString> resume;
        std::optional<QString> model;
        std::optional<double> budget;
        QStringList tail;
    } cases[] = {
        { "commands", BuildAccess::Commands, false, {}, QStringLiteral(" \t "), 0,
            { "--permission-mode", "acceptEdits", "--allowedTools", "Bash,WebFetch,WebSearch" } },
        { "full, resumed, model, budget", BuildAccess::Full, false, QStringLiteral("s1"),
            QStringLiteral(" m "), 2.5,
            { "--permission-mode", "bypassPermissions", "--resume", "s1", "--fork-session", "--model", "m",
                "--max-budget-usd", "2.50" } },
        { "edit", BuildAccess::Edit, false, {}, {}, -1,
            { "--permission-mode", "acceptEdits", "--disallowedTools", "Bash,WebFetch,WebSearch" } },
        { "budget of 3", BuildAccess::Full, false, {}, {}, 3,
            { "--permission-mode", "bypassPermissions", "--max-budget-usd", "3.00" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = make(AgentKind::ClaudeCode, c.access, c.resume, c.model, std::nullopt, c.budget);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->arguments, claudeHead(false) + c.tail);
        EXPECT_EQ(command->input, QByteArray("-Do it"));
        EXPECT_TRUE(command->environment.isEmpty());
        // ClaudeCode runs have no last-message file.
        EXPECT_FALSE(command->lastMessage);
    }
    // Nothing was written for runs without tools.
    EXPECT_FALSE(QFileInfo::exists(work()));

    // Adding a tools address changes three things: one more allowed tool, an MCP config file in
    // the scratch folder, and a permission-prompt tool.
    const auto withTools = make(AgentKind::ClaudeCode, BuildAccess::Commands, {}, {}, tools);
    ASSERT_TRUE(withTools);
    const QString config = QDir(work()).filePath(QStringLiteral("mcp.json"));
    EXPECT_EQ(withTools->arguments,
        (claudeHead(true)
            + QStringList { "--permission-mode", "acceptEdits", "--allowedTools",
                "Bash,WebFetch,WebSearch,mcp__quillhaven", "--mcp-config", config, "--permission-prompt-tool",
                "mcp__quillhaven__approve" }));
    EXPECT_EQ(withTools->environment.value(QStringLiteral("MCP_TOOL_TIMEOUT")), QStringLiteral("900000"));
    // The final path segment of the tools address must not appear in any argument.
    EXPECT_FALSE(withTools->arguments.join(QLatin1Char(' ')).contains(QStringLiteral("secret")));
    // The mask keeps the user, group and other bits and drops the owner bits. Equality with
    // ReadUser|WriteUser therefore means group and others get no access to the config, and the
    // folder adds only the user's execute bit.
    const auto mode = [](const QString& path) { return int(QFileInfo(path).permissions()) & 0x0777; };
    EXPECT_EQ(mode(config), int(QFile::ReadUser | QFile::WriteUser));
    EXPECT_EQ(mode(work()), int(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
}

TEST_F(BuildCommandTest, CodexArgumentsAndScratchFiles)
{
    const QString schema = QDir(work()).filePath(QStringLiteral("schema.json"));
    const QString last = QDir(work()).filePath(QStringLiteral("last.json"));
    // A fresh Codex run with a model, tools and a budget of 5. The expected list has no budget
    // flag, so Codex ignores the budget.
    const auto fresh = make(AgentKind::Codex, BuildAccess::Commands, {}, QStringLiteral("gpt"),
        QUrl(QStringLiteral("http://127.0.0.1:4100/mcp/secret")), 5);
    ASSERT_TRUE(fresh);
    // The tools address is split: its URL loses the final segment, and the token goes in by way of
    // a named environment variable.
    EXPECT_EQ(fresh->arguments,
        (QStringList { "exec", "--json", "--skip-git-repo-check", "--color", "never", "-C", "/w", "-s",
            "workspace-write", "-c", "approval_policy=\"never\"", "-c",
            "sandbox_workspace_write.network_access=true", "--output-schema", schema, "-o", last, "-m", "gpt",
            "-c", "mcp_servers.quillhaven.url=\"http://127.0.0.1:4100/mcp\"", "-c",
            "mcp_servers.quillhaven.bearer_token_env_var=\"QUILLHAVEN_TOOLS_TOKEN\"", "-c",
            "mcp_servers.quillhaven.tool_timeout_sec=900", "-" }));
    // The segment removed from the address reaches the agent only through this environment
    // variable.
    EXPECT_EQ(fresh->environment, (QMap<QString, QString> { { "QUILLHAVEN_TOOLS_TOKEN", "secret" } }));
    EXPECT_EQ(fresh->lastMessage, last);
    // Codex receives the tools guidance in its input, ahead of the instruction and separated from
    // it by a "---" line between blank lines.
    EXPECT_EQ(fresh->input, (BuildPrompt::guidance(true) + QStringLiteral("\n\n---\n\n-Do it")).toUtf8());
    QFile schemaFile(schema);
    ASSERT_TRUE(schemaFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(schemaFile.readAll(), BuildPrompt::schemaText().toUtf8());
    // The -o file is left for the agent to write, so make does not create it.
    EXPECT_FALSE(QFileInfo::exists(last));

    // The scratch folder is never one that exists already.
    const auto again = make(AgentKind::Codex, BuildAccess::Full);
    // A second call with the same scratch path fails as CouldNotStart; it does not reuse the
    // folder that the first call created.
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), BuildError::Kind::CouldNotStart);

    // Removing the folder lets the resumed case create it again.
    ASSERT_TRUE(QDir(work()).removeRecursively());
    // A resumed Codex run uses "exec resume" with the id. It drops -C, --color and -s, sets the
    // sandbox through a sandbox_mode setting instead, and adds no model or tools flags when none
    // are given.
    const auto resumed = make(AgentKind::Codex, BuildAccess::Commands, QStringLiteral("t1"));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->arguments,
        (QStringList { "exec", "resume", "t1", "--json", "--skip-git-repo-check", "-c",
            "sandbox_mode=\"workspace-write\"", "-c", "approval_policy=\"never\"", "-c",
            "sandbox_workspace_write.network_access=true", "--output-schema", schema, "-o", last, "-" }));
}

TEST_F(BuildCommandTest, RefusalsMakeNothing)
{
    // The last two rows pass values that would read as flags: a resume id starting with a dash,
    // and a model that still starts with one after trimming. Both fail as CouldNotStart.
    const struct {
        AgentKind agent;
        BuildAccess access;
        std::optional<QString> resume;
        std::optional<QString> model;
        BuildError::Kind kind;
    } cases[] = {
        { AgentKind::Gemini, BuildAccess::Full, {}, {}, BuildError::Kind::Unsupported },
        { AgentKind::Codex, BuildAccess::Edit, {}, {}, BuildError::Kind::EditOnlyUnsupported },
        { AgentKind::Codex, BuildAccess::Full, QStringLiteral("--help"), {},
            BuildError::Kind::CouldNotStart },
        { AgentKind::ClaudeCode, BuildAccess::Full, {}, QStringLiteral(" -x"),
            BuildError::Kind::CouldNotStart },
    };
    for (const auto& c : cases) {
        const auto command = make(c.agent, c.access, c.resume, c.model);
        ASSERT_FALSE(command);
        EXPECT_EQ(command.error().kind(), c.kind);
    }
    // None of the refusals created the scratch folder.
    EXPECT_FALSE(QFileInfo::exists(work()));
    EXPECT_EQ(BuildError::unsupported().message(), QStringLiteral("Only Claude Code and Codex can build."));
    EXPECT_EQ(BuildError::notInstalled(AgentKind::Codex).message(),
        QStringLiteral("Codex isn't installed on this computer."));
}

} // namespace
} // namespace qh
