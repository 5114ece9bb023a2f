/*
 * Turns a run's settings into a BuildCommand: an executable, arguments, environment,
 * standard-input bytes and, for one agent kind, a last-message file. The ClaudeCode kind gets its
 * options as flags and, only when a tool endpoint is given, a private scratch config file. The
 * other supported kind always gets a scratch folder holding its schema file, a path for its last
 * message and config overrides given with -c. Unsupported combinations are refused before anything
 * touches the disk. The scratch folder must not exist beforehand, so each call needs a fresh work
 * path.
 */
#include "BuildMode/BuildCommand.h"

#include "AgentTools/AgentToolServer.h"
#include "BuildMode/BuildPrompt.h"
#include "Support/ChildProcess.h"
#include "Support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// A comma-separated tool list, used either to allow these tools or to disallow them depending on
// access.
const char* const shellTools = "Bash,WebFetch,WebSearch";
const char* const toolServer = "mcp__quillhaven";

// A fresh folder of our own: an existing one (perhaps made by someone else to catch our
// files) is refused.
Expected<void, BuildError> makeScratch(const QString& work)
{
    // Only the parent is made with mkpath; the work folder itself goes through mkdir, which fails
    // if anything already stands there.
    if (!QDir().mkpath(QFileInfo(work).absolutePath()))
        return Unexpected(BuildError::couldNotStart(QStringLiteral("the scratch folder can't be made")));
    if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0)
        return Unexpected(BuildError::couldNotStart(ChildProcess::systemText(errno)));
    return {};
}

// A new file that only we can read.
Expected<void, BuildError> writePrivate(const QString& path, const QByteArray& bytes)
{
    // O_EXCL makes the call fail when anything already exists at the path, and 0600 leaves the
    // file to its owner, subject to the process umask.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Unexpected(BuildError::couldNotStart(ChildProcess::systemText(errno)));
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes at done; an interrupted call
        // is retried.
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            // errno is saved before close, which may overwrite it.
            const int error = errno;
            ::close(fd);
            return Unexpected(BuildError::couldNotStart(ChildProcess::systemText(error)));
        }
        done += written;
    }
    ::close(fd);
    return {};
}

// The endpoint's address without its token ("/mcp/<token>" → "/mcp"), and the token.
std::pair<QUrl, QString> splitToken(const QUrl& url)
{
    const QString path = url.path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 or at the end means no separate token: the URL stays whole and the token
    // is empty.
    if (slash <= 0 || slash == path.size() - 1)
        return { url, QString() };
    QUrl bare = url;
    bare.setPath(path.left(slash));
    return { bare, path.mid(slash + 1) };
}

QStringList claudeArguments(const QString& system, const std::optional<QString>& resume,
    const std::optional<QString>& model, BuildAccess access, const std::optional<QString>& toolConfig,
    const std::optional<double>& budget)
{
    const bool tools = toolConfig.has_value();
    QStringList arguments { QStringLiteral("-p"), QStringLiteral("--output-format"),
        QStringLiteral("stream-json"), QStringLiteral("--verbose"),
        QStringLiteral("--include-partial-messages"), QStringLiteral("--append-system-prompt"), system,
        QStringLiteral("--json-schema"), BuildPrompt::schemaText() };
    // Commands allows the shell tools plus, when there is a config, the tool server. Full bypasses
    // permissions. Edit allows only the server when there is one and otherwise disallows the shell
    // tools.
    switch (access) {
    case BuildAccess::Commands:
        arguments << QStringLiteral("--permission-mode") << QStringLiteral("acceptEdits")
                  << QStringLiteral("--allowedTools")
                  << QString::fromLatin1(shellTools) + (tools ? QStringLiteral(",") + toolServer : QString());
        break;
    case BuildAccess::Full:
        arguments << QStringLiteral("--permission-mode") << QStringLiteral("bypassPermissions");
        break;
    case BuildAccess::Edit:
        arguments << QStringLiteral("--permission-mode") << QStringLiteral("acceptEdits");
        if (tools)
            arguments << QStringLiteral("--allowedTools") << QString::fromLatin1(toolServer);
        else
            arguments << QStringLiteral("--disallowedTools") << QString::fromLatin1(shellTools);
        break;
    }
    if (toolConfig)
        arguments << QStringLiteral("--mcp-config") << *toolConfig
                  << QStringLiteral("--permission-prompt-tool") << QStringLiteral("mcp__quillhaven__approve");
    // A resumed session is forked, so the run does not continue in the original session.
    if (resume)
        arguments << QStringLiteral("--resume") << *resume << QStringLiteral("--fork-session");
    if (model)
        arguments << QStringLiteral("--model") << *model;
    if (budget && *budget > 0)
        arguments << QStringLiteral("--max-budget-usd") << QString::asprintf("%.2f", *budget);
    return arguments;
}

} // namespace

Expected<BuildCommand, BuildError> BuildCommand::make(AgentKind agent, const QString& binary,
    const QString& folder, const QString& message, const std::optional<QString>& resume,
    const std::optional<QString>& givenModel, BuildAccess access, const QString& work,
    const std::optional<QUrl>& tools, const std::optional<double>& budget)
{
    std::optional<QString> model;
    if (givenModel) {
        // The model is trimmed of spaces and tabs, and a blank model counts as none.
        const QString trimmed = Text::trimmedBy(*givenModel, Text::isSpaceOrTab);
        if (!trimmed.isEmpty())
            model = trimmed;
    }
    // These refusals come before makeScratch, so a refused call leaves no folder behind.
    if (agent == AgentKind::Gemini)
        return Unexpected(BuildError::unsupported());
    if (agent == AgentKind::Codex && access == BuildAccess::Edit)
        return Unexpected(BuildError::editOnlyUnsupported());
    // Such a value would read as an option of the program.
    if ((model && model->startsWith(QLatin1Char('-'))) || (resume && resume->startsWith(QLatin1Char('-'))))
        return Unexpected(
            BuildError::couldNotStart(QStringLiteral("a model or session name can't begin with “-”.")));

    // The guidance text depends only on whether a tool endpoint is given.
    const QString system = BuildPrompt::guidance(tools.has_value());
    BuildCommand command;
    command.executable = binary;

    if (agent == AgentKind::ClaudeCode) {
        std::optional<QString> toolConfig;
        if (tools) {
            // This kind makes the scratch folder only when a tool endpoint is given.
            if (auto made = makeScratch(work); !made)
                return Unexpected(made.error());
            toolConfig = QDir(work).filePath(QStringLiteral("mcp.json"));
            if (auto written = writePrivate(*toolConfig, AgentToolServer::claudeConfig(*tools).toUtf8());
                !written)
                return Unexpected(written.error());
            command.environment.insert(QStringLiteral("MCP_TOOL_TIMEOUT"), QStringLiteral("900000"));
        }
        command.arguments = claudeArguments(system, resume, model, access, toolConfig, budget);
        // For this kind, only the message goes on standard input; the system text is passed as an
        // argument.
        command.input = message.toUtf8();
        return command;
    }

    // The other kind always needs the scratch folder, so a second call with the same work path
    // fails at mkdir.
    if (auto made = makeScratch(work); !made)
        return Unexpected(made.error());
    const QString schemaFile = QDir(work).filePath(QStringLiteral("schema.json"));
    if (auto written = writePrivate(schemaFile, BuildPrompt::schemaText().toUtf8()); !written)
        return Unexpected(written.error());
    const QString lastFile = QDir(work).filePath(QStringLiteral("last.json"));
    command.lastMessage = lastFile;

    QStringList& arguments = command.arguments;
    // A resumed session gets a shorter list without -C folder or the color option.
    if (resume)
        arguments << QStringLiteral("exec") << QStringLiteral("resume") << *resume << QStringLiteral("--json")
                  << QStringLiteral("--skip-git-repo-check");
    else
        arguments << QStringLiteral("exec") << QStringLiteral("--json")
                  << QStringLiteral("--skip-git-repo-check") << QStringLiteral("--color")
                  << QStringLiteral("never") << QStringLiteral("-C") << folder;
    if (access == BuildAccess::Full) {
        arguments << QStringLiteral("--dangerously-bypass-approvals-and-sandbox");
    } else {
        // A resumed session sets its sandbox through a -c config key, while a new one uses -s.
        if (resume)
            arguments << QStringLiteral("-c") << QStringLiteral("sandbox_mode=\"workspace-write\"");
        else
            arguments << QStringLiteral("-s") << QStringLiteral("workspace-write");
        arguments << QStringLiteral("-c") << QStringLiteral("approval_policy=\"never\"")
                  << QStringLiteral("-c") << QStringLiteral("sandbox_workspace_write.network_access=true");
    }
    arguments << QStringLiteral("--output-schema") << schemaFile << QStringLiteral("-o") << lastFile;
    if (model)
        arguments << QStringLiteral("-m") << *model;
    if (tools) {
        // The token is moved into the variable named by toolTokenVariable, so the arguments carry
        // only the bare address.
        const auto [address, token] = splitToken(*tools);
        arguments
            << QStringLiteral("-c")
            << QStringLiteral("mcp_servers.quillhaven.url=\"%1\"").arg(address.toString(QUrl::FullyEncoded));
        if (!token.isEmpty()) {
            arguments << QStringLiteral("-c")
                      << QStringLiteral("mcp_servers.quillhaven.bearer_token_env_var=\"%1\"")
                             .arg(QLatin1String(toolTokenVariable));
            command.environment.insert(QString::fromLatin1(toolTokenVariable), token);
        }
        arguments << QStringLiteral("-c") << QStringLiteral("mcp_servers.quillhaven.tool_timeout_sec=900");
    }
    // The prompt comes on standard input.
    arguments << QStringLiteral("-");
    // This kind has no separate system-prompt flag, so the system text and the message share
    // standard input, split by a rule line.
    command.input = (system + QStringLiteral("\n\n---\n\n") + message).toUtf8();
    return command;
}

} // namespace qh
