/*
 * Writes a short shell script that installs a coding agent or signs in to it, and opens it in a
 * terminal. The script is built on the calling thread. A worker then makes a private folder (mode
 * 0700, owned by this user, not a link), writes the script there with mode 0755, and hands its
 * path to the launcher. If any of those steps fails, the caller's thread receives false, puts the
 * script text on the clipboard and calls the notice callback.
 */
#include "App/AgentSetup.h"

#include "App/LookupPool.h"
#include "Support/ChildProcess.h"
#include "Support/FileReplace.h"
#include "Support/TaskRunner.h"
#include "Support/ThreadGuard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qh::AgentSetup {

namespace {

// Pages named in the install script's messages; only the download page is opened, through
// xdg-open, when npm is missing.
const QString nodeHome = QStringLiteral("https://nodejs.org");
const QString nodeDownload = QStringLiteral("https://nodejs.org/en/download");
const QString npmHelp = QStringLiteral(
    "https://docs.npmjs.com/resolving-eacces-permissions-errors-when-installing-packages-globally");

// How the install script tells the person to sign in, and the sign-in script's last line.
QString signInHint(AgentKind agent)
{
    // The Claude Code and Gemini hints describe an interactive session, while the Codex hint is a
    // plain command.
    switch (agent) {
    case AgentKind::ClaudeCode:
        return QStringLiteral("claude   (then follow the steps to sign in, and type /exit when you're done)");
    case AgentKind::Codex:
        return QStringLiteral("codex login");
    case AgentKind::Gemini:
        return QStringLiteral("gemini   (then sign in with Google, and type /quit when you're done)");
    }
    // Reached only for a value outside the enum, which gives an empty hint line.
    return {};
}

// Codex signs in with a subcommand; the other agents sign in inside the program itself, started
// with no arguments.
QString loginCommand(AgentKind agent)
{
    return agent == AgentKind::Codex ? QStringLiteral("codex login") : agentBinaryName(agent);
}

// Reads errno when called, so it must follow the failing system call directly, before anything
// else can overwrite errno.
QString systemError(const QString& what, const QString& path)
{
    return what + QStringLiteral(" ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
        + ChildProcess::systemText(errno);
}

} // namespace

QString script(AgentKind agent, Step step)
{
    const QString name = agentDisplayName(agent);
    const QString binary = agentBinaryName(agent);
    const QString install = agentInstallCommand(agent);
    QStringList lines;
    // The script checks for npm first and exits with status 1 if it is missing. Otherwise it
    // echoes the install command and runs it. It then checks whether the binary is now on PATH,
    // and prints either the sign-in hint or the permissions help.
    if (step == Step::Install) {
        lines = {
            QStringLiteral("#!/bin/sh"),
            QStringLiteral("clear"),
            QStringLiteral("echo \"Installing %1 for Quillhaven…\"").arg(name),
            QStringLiteral("echo"),
            QStringLiteral("if ! command -v npm >/dev/null 2>&1; then"),
            QStringLiteral("  echo \"%1 installs with npm, which comes with Node.js.\"").arg(name),
            QStringLiteral("  echo \"Install Node.js from %1 (the LTS version), then try again.\"")
                .arg(nodeHome),
            QStringLiteral("  xdg-open \"%1\"").arg(nodeDownload),
            QStringLiteral("  exit 1"),
            QStringLiteral("fi"),
            QStringLiteral("echo \"$ %1\"").arg(install),
            install,
            QStringLiteral("echo"),
            QStringLiteral("if command -v %1 >/dev/null 2>&1; then").arg(binary),
            QStringLiteral("  echo \"Installed. Next, sign in:\""),
            QStringLiteral("  echo \"  %1\"").arg(signInHint(agent)),
            QStringLiteral("  echo"),
            QStringLiteral("  echo \"Then go back to Quillhaven and press Check again.\""),
            QStringLiteral("else"),
            QStringLiteral("  echo \"If that failed with a permissions error, see %1\"").arg(npmHelp),
            QStringLiteral("fi"),
        };
    } else {
        // For agents other than Claude Code the ternary yields an empty QString, which the join
        // turns into an empty line in the script.
        lines = {
            QStringLiteral("#!/bin/sh"),
            QStringLiteral("clear"),
            QStringLiteral("echo \"Signing in to %1 for Quillhaven.\"").arg(name),
            agent == AgentKind::ClaudeCode ? QStringLiteral(
                "echo \"Follow the steps to sign in. When you see the prompt, type /exit and go "
                "back to Quillhaven.\"")
                                           : QString(),
            QStringLiteral("echo"),
            loginCommand(agent),
        };
    }
    return lines.join(QLatin1Char('\n'));
}

QString fileName(AgentKind agent, Step step)
{
    // For example, the install step for an agent whose binary is "claude" gives
    // "install-claude.sh".
    return (step == Step::Install ? QStringLiteral("install-") : QStringLiteral("signin-"))
        + agentBinaryName(agent) + QStringLiteral(".sh");
}

QString notice()
{
    return QStringLiteral(
        "Couldn't open a terminal. The set-up commands are on the clipboard: paste them into a terminal.");
}

Places Places::standard()
{
    // The runtime folder comes straight from the environment and may be empty; privateFolder then
    // falls back to the cache folder.
    return { qEnvironmentVariable("XDG_RUNTIME_DIR"),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) };
}

Expected<QString, QString> privateFolder(const Places& places)
{
    ThreadGuard::offGuiThread("AgentSetup::privateFolder");
    // The runtime folder is the user's own by definition; the cache folder is made when
    // missing. Either way the script folder inside must be a real folder of this user that
    // no one else can enter, or nothing is written.
    QString base = places.runtimeFolder;
    // The runtime folder is used only when it is non-empty, absolute and an existing folder;
    // otherwise the cache folder must be absolute and is created when missing.
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir()) {
        base = places.cacheFolder;
        if (base.isEmpty() || !QDir::isAbsolutePath(base))
            return Unexpected(QStringLiteral("No folder to write the set-up script in."));
        if (!QDir().mkpath(base))
            return Unexpected(systemError(QStringLiteral("Couldn't make"), base));
    }
    const QString folder = QDir(base).filePath(QStringLiteral("quillhaven-setup"));
    const QByteArray native = QFile::encodeName(folder);
    // The folder is created with mode 0700, and the umask can only remove bits from that. EEXIST
    // is accepted because an existing entry is checked next.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Unexpected(systemError(QStringLiteral("Couldn't make"), folder));
    struct stat found { };
    // lstat is used instead of stat so that a symbolic link at this name is examined itself, fails
    // the folder test and is never followed.
    if (::lstat(native.constData(), &found) != 0)
        return Unexpected(systemError(QStringLiteral("Couldn't read"), folder));
    // Rejects anything that is not a directory or is owned by someone other than the effective
    // user.
    if (!S_ISDIR(found.st_mode) || found.st_uid != ::geteuid())
        return Unexpected(
            QStringLiteral("%1 isn't a folder of this user.").arg(QDir::toNativeSeparators(folder)));
    // All permission bits, including setuid, setgid and sticky, must equal 0700. A folder found at
    // 0755, for example, is chmod-ed to 0700, and a failed chmod aborts.
    if ((found.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return Unexpected(systemError(QStringLiteral("Couldn't protect"), folder));
    return folder;
}

Expected<QString, QString> writeScript(const QString& folder, const QString& name, const QString& text)
{
    ThreadGuard::offGuiThread("AgentSetup::writeScript");
    const QString path = QDir(folder).filePath(name);
    // Owner read/write/execute, group and others read/execute: mode 0755.
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // FileReplace's error text is passed through unchanged as the failure sentence.
    if (auto written = FileReplace::write(path, text.toUtf8(), runnable); !written)
        return Unexpected(written.error());
    return path;
}

void run(AgentKind agent, Step step, QObject* context, Told told, Places places, TerminalLauncher launcher)
{
    // Built on the calling thread and captured by value, so the worker and the fallback both use
    // the same text.
    const QString text = script(agent, step);
    const QString name = fileName(agent, step);
    LookupPool::runner().runFor(
        context,
        [text, name, places = std::move(places), launcher = std::move(launcher)] {
            // A failure to get the folder, write the script or open the terminal all give false;
            // the launcher's error is dropped.
            if (const auto folder = privateFolder(places)) {
                if (const auto path = writeScript(*folder, name, text))
                    return launcher.open(*path).has_value();
            }
            return false;
        },
        [text, told = std::move(told)](bool opened) {
            // On success the terminal shows the script, and nothing is put on the clipboard.
            if (opened)
                return;
            // The clipboard receives exactly the script text, with no trailing newline.
            QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
            // told may be empty, in which case only the clipboard is filled.
            if (told)
                told(notice());
        });
}

} // namespace qh::AgentSetup
