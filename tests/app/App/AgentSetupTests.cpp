/*
 * Tests agent set-up in four parts: the exact script text and file name for each agent and step,
 * the private folder the scripts are written into and its permissions, the fallback that copies
 * the script to the clipboard with a notice when it can't be written or no terminal starts, and
 * the order in which terminals are tried. Work that touches the disk runs through onWorker on
 * another thread. Starting real programs is replaced by a launcher callback that records its
 * calls, or by a small shell script placed on the search path.
 */
#include "App/AgentSetup.h"
#include "App/TerminalLauncher.h"

#include "TestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>

using namespace qh;

namespace {

// The test's thread is the GUI thread, which may not touch the disk for the program.
template<class F>
auto onWorker(F&& work)
{
    // With launch::async, std::async runs the work on a new thread. get() blocks until that work
    // finishes and returns its result or rethrows its exception, so callers use it like a plain
    // synchronous call.
    return std::async(std::launch::async, std::forward<F>(work)).get();
}

// Returns the permission bits of the path itself, masked to 07777 so setuid, setgid and sticky
// bits count too, or -1 when lstat fails. lstat does not follow a final symbolic link. A private
// folder reads 0700, which is 448 in decimal.
int modeOf(const QString& path)
{
    struct stat found { };
    if (::lstat(QFile::encodeName(path).constData(), &found) != 0)
        return -1;
    return int(found.st_mode & 07777);
}

// Writes the text and sets the mode to owner read, write and execute (0700), so the file can run
// as a program. A failed ASSERT inside this void helper returns only from the helper, and the
// calling test keeps going.
void writeProgram(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Compares each generated script with its expected lines joined by single newlines, with no
// trailing newline. Each case also checks the file name the script is saved under.
TEST(AgentSetupScripts, EachAgentAndStepWritesExactlyTheseLines)
{
    const QString npmHelp
        = "https://docs.npmjs.com/resolving-eacces-permissions-errors-when-installing-packages-globally";
    // Builds the expected install script for one agent. It exits with status 1 and opens the
    // download page when npm is missing. Otherwise it echoes and runs the install command, then
    // checks that the binary is on the path. It prints the sign-in hint when the binary is found
    // and the npm permissions help link when it isn't.
    const auto install
        = [&](const QString& name, const QString& command, const QString& binary, const QString& hint) {
              return QStringList {
                  "#!/bin/sh",
                  "clear",
                  "echo \"Installing " + name + " for Quillhaven…\"",
                  "echo",
                  "if ! command -v npm >/dev/null 2>&1; then",
                  "  echo \"" + name + " installs with npm, which comes with Node.js.\"",
                  "  echo \"Install Node.js from https://nodejs.org (the LTS version), then try again.\"",
                  "  xdg-open \"https://nodejs.org/en/download\"",
                  "  exit 1",
                  "fi",
                  "echo \"$ " + command + "\"",
                  command,
                  "echo",
                  "if command -v " + binary + " >/dev/null 2>&1; then",
                  "  echo \"Installed. Next, sign in:\"",
                  "  echo \"  " + hint + "\"",
                  "  echo",
                  "  echo \"Then go back to Quillhaven and press Check again.\"",
                  "else",
                  "  echo \"If that failed with a permissions error, see " + npmHelp + "\"",
                  "fi",
              };
          };
    struct Case {
        AgentKind agent;
        AgentSetup::Step step;
        QString file;
        QStringList lines;
    };
    // The two sign-in cases differ in shape: the last expects an empty line right after its
    // heading, where the other has a second message. The lines therefore don't line up across
    // agents.
    const QList<Case> cases {
        { AgentKind::ClaudeCode, AgentSetup::Step::Install, "install-claude.sh",
            install("Claude Code", "npm install -g @anthropic-ai/claude-code", "claude",
                "claude   (then follow the steps to sign in, and type /exit when you're done)") },
        { AgentKind::Codex, AgentSetup::Step::Install, "install-codex.sh",
            install("Codex", "npm install -g @openai/codex", "codex", "codex login") },
        { AgentKind::ClaudeCode, AgentSetup::Step::SignIn, "signin-claude.sh",
            { "#!/bin/sh", "clear", "echo \"Signing in to Claude Code for Quillhaven.\"",
                "echo \"Follow the steps to sign in. When you see the prompt, type /exit and go back to "
                "Quillhaven.\"",
                "echo", "claude" } },
        { AgentKind::Codex, AgentSetup::Step::SignIn, "signin-codex.sh",
            { "#!/bin/sh", "clear", "echo \"Signing in to Codex for Quillhaven.\"", "", "echo",
                "codex login" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString script = AgentSetup::script(c.agent, c.step);
        EXPECT_EQ(script.toUtf8(), c.lines.join('\n').toUtf8());
        EXPECT_FALSE(script.endsWith('\n'));
        EXPECT_EQ(AgentSetup::fileName(c.agent, c.step), c.file);
    }
    // The ellipsis is the one character, written as UTF-8.
    EXPECT_TRUE(AgentSetup::script(AgentKind::Codex, AgentSetup::Step::Install)
                    .toUtf8()
                    .contains("Installing Codex for Quillhaven\xE2\x80\xA6\""));
}

// Gives each test a fresh temporary folder, and path names an entry inside it. QTemporaryDir
// removes the folder and everything in it when the fixture is destroyed.
class AgentSetupFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// The runtime folder exists, so the private folder is made directly inside it under a fixed name
// with mode 0700. A script written there gets mode 0755.
TEST_F(AgentSetupFiles, TheScriptFolderIsPrivateAndTheScriptRunnable)
{
    ASSERT_TRUE(QDir().mkpath(path("runtime")));
    const AgentSetup::Places places { path("runtime"), path("cache") };
    const auto folder = onWorker([&] { return AgentSetup::privateFolder(places); });
    ASSERT_TRUE(folder) << folder.error().toStdString();
    EXPECT_EQ(*folder, path("runtime/quillhaven-setup"));
    EXPECT_EQ(modeOf(*folder), 0700);

    const QString text = AgentSetup::script(AgentKind::Codex, AgentSetup::Step::Install);
    const auto written = onWorker([&] { return AgentSetup::writeScript(*folder, "install-codex.sh", text); });
    ASSERT_TRUE(written);
    EXPECT_EQ(modeOf(*written), 0755);
    QFile file(*written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());
    file.close();

    // A second script of the same name replaces the first whole.
    const QString shorter = AgentSetup::script(AgentKind::Codex, AgentSetup::Step::SignIn);
    // The same name is rewritten with shorter text. The file must end up holding only the new
    // text, not the new text followed by the tail of the old one. The earlier close lets the same
    // QFile reopen the path.
    ASSERT_TRUE(onWorker([&] { return AgentSetup::writeScript(*folder, "install-codex.sh", shorter); }));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), shorter.toUtf8());
    EXPECT_EQ(modeOf(*written), 0755) << "the replacement is runnable from the start";

    // A folder left open to others is closed again before anything is written in it.
    ASSERT_EQ(::chmod(QFile::encodeName(*folder).constData(), 0777), 0);
    // The folder was widened to 0777 just above. A second privateFolder call must reset the mode
    // of the existing folder rather than accept it as found.
    ASSERT_TRUE(onWorker([&] { return AgentSetup::privateFolder(places); }));
    EXPECT_EQ(modeOf(*folder), 0700);
}

// With an empty runtime path, the cache path is used and its missing parent folders (cache/deep)
// are created. A symbolic link already sitting at the folder's name makes privateFolder fail.
TEST_F(AgentSetupFiles, WithoutARuntimeFolderTheCacheFolderIsUsedAndALinkIsRefused)
{
    const AgentSetup::Places places { QString(), path("cache/deep") };
    const auto folder = onWorker([&] { return AgentSetup::privateFolder(places); });
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, path("cache/deep/quillhaven-setup"));
    EXPECT_EQ(modeOf(*folder), 0700);

    // Someone's link planted where the folder goes is never followed.
    ASSERT_TRUE(QDir().mkpath(path("runtime")));
    ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
    // QFile::link makes a symbolic link on Unix, so the private folder's name is taken by a link
    // to another folder.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("runtime/quillhaven-setup")));
    EXPECT_FALSE(onWorker([&] { return AgentSetup::privateFolder({ path("runtime"), path("cache") }); }));
}

// Adds run, which starts one step for the first agent kind with a callback that records the
// notice. It then runs the event loop until a notice arrives or the args file appears.
class AgentSetupRun : public AgentSetupFiles {
protected:
    // Runs a step and waits for it to end: the notice the person was told, if any.
    std::optional<QString> run(
        AgentSetup::Step step, const AgentSetup::Places& places, TerminalLauncher launcher)
    {
        // A local QObject passed as the callback's context. It lives only until run returns.
        QObject context;
        std::optional<QString> told;
        bool ended = false;
        AgentSetup::run(
            AgentKind::ClaudeCode, step, &context, [&](const QString& notice) { told = notice; }, places,
            std::move(launcher));
        // The notice comes back through the event loop; a launch that worked says nothing.
        ended = test::waitFor([&] { return told.has_value() || QFile::exists(path("args")); }, 10000);
        // The 10000 ms wait is multiplied by the patience factor, so a factor of 3 gives 30 s.
        EXPECT_TRUE(ended);
        return told;
    }
};

// Both places lie under a regular file, so no folder can be made. The launcher is never called,
// and the script text replaces what was on the clipboard.
TEST_F(AgentSetupRun, AScriptThatCantBeWrittenGoesToTheClipboardWithANotice)
{
    QGuiApplication::clipboard()->setText("what was there before");
    writeProgram(path("plain-file"), "not a folder");
    // Both places lie under a file: neither can hold a folder.
    const AgentSetup::Places places { path("plain-file/run"), path("plain-file/cache") };
    int started = 0;
    // Like the order test's cases, the first argument gives the terminal variable, a search path
    // and the login shell, in that order. The callback counts start attempts and reports success.
    TerminalLauncher launcher({ {}, "/usr/bin:/bin", "/bin/sh" }, [&](const QString&, const QStringList&) {
        ++started;
        return true;
    });
    const auto told = run(AgentSetup::Step::Install, places, launcher);
    EXPECT_EQ(told,
        QStringLiteral("Couldn't open a terminal. The set-up commands are on the clipboard: paste "
                       "them into a terminal."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        AgentSetup::script(AgentKind::ClaudeCode, AgentSetup::Step::Install));
    EXPECT_EQ(started, 0);
}

// The search path points at a folder that doesn't exist, so no terminal is found. The notice
// expected here is AgentSetup::notice(), not the can't-write message of the previous test.
TEST_F(AgentSetupRun, WithoutATerminalTheScriptGoesToTheClipboardWithANotice)
{
    ASSERT_TRUE(QDir().mkpath(path("runtime")));
    QGuiApplication::clipboard()->setText("what was there before");
    const auto told = run(AgentSetup::Step::SignIn, { path("runtime"), {} },
        TerminalLauncher({ {}, path("empty"), "/bin/sh" }));
    EXPECT_EQ(told, AgentSetup::notice());
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        AgentSetup::script(AgentKind::ClaudeCode, AgentSetup::Step::SignIn));
    // The script was written all the same, where the person can find it.
    EXPECT_TRUE(QFile::exists(path("runtime/quillhaven-setup/signin-claude.sh")));
}

TEST_F(AgentSetupRun, ATerminalOnThePathRunsTheScriptWithTheLoginShell)
{
    ASSERT_TRUE(QDir().mkpath(path("runtime")));
    ASSERT_TRUE(QDir().mkpath(path("bin")));
    // A stand-in terminal that writes down what it was asked to run.
    writeProgram(path("bin/xterm"),
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + path("args.part").toUtf8() + "\"\nmv \""
            + path("args.part").toUtf8() + "\" \"" + path("args").toUtf8() + "\"\n");
    QGuiApplication::clipboard()->setText("kept");
    const auto told = run(AgentSetup::Step::Install, { path("runtime"), {} },
        TerminalLauncher({ {}, path("bin"), "/bin/bash" }));
    EXPECT_EQ(told, std::nullopt);
    // The script on the path writes args.part and renames it to args, so args appears only when
    // complete. run's wait therefore never reads it half-written.
    QFile args(path("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QString script = path("runtime/quillhaven-setup/install-claude.sh");
    // printf '%s\n' puts each argument on its own line: -e, then the login shell, -l and the
    // script path.
    EXPECT_EQ(QString::fromUtf8(args.readAll()), "-e\n/bin/bash\n-l\n" + script + "\n");
    EXPECT_EQ(modeOf(script), 0755);
    // A launch that works leaves the clipboard alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// Each case places empty runnable scripts under the names in present. It then opens the script
// through a launcher whose callback records every name tried and refuses those in refusing. The
// launcher must return the full path of the first terminal that starts, and pass that terminal the
// lead arguments followed by the shell, -l and the script.
TEST(TerminalLauncherOrder, TheFirstTerminalThatStartsRunsTheScript)
{
    QTemporaryDir dir;
    const auto plant = [&](const QStringList& names) {
        // Empties and remakes the folder for each case, so a terminal placed by an earlier case
        // can't be found.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (const QString& name : names)
            writeProgram(dir.filePath(name), "#!/bin/sh\n");
    };
    struct Case {
        const char* name;
        QString terminalVariable;
        QStringList present;
        QStringList refusing; // present, but fail to start
        QString started; // none when nothing starts
        QStringList lead;
    };
    // The cases fix this order: $TERMINAL first, with its extra words kept as leading arguments,
    // then the fixed candidates in the order the cases show. A $TERMINAL that isn't installed, or
    // any terminal whose start fails, is passed over.
    const QList<Case> cases {
        { "$TERMINAL first, its own options kept", "myterm --app-id qh", { "myterm", "xterm", "konsole" }, {},
            "myterm", { "--app-id", "qh", "-e" } },
        { "the Debian alternative next", "", { "x-terminal-emulator", "gnome-terminal", "xterm" }, {},
            "x-terminal-emulator", { "-e" } },
        { "GNOME Terminal takes the command after --", "", { "gnome-terminal", "konsole", "xterm" }, {},
            "gnome-terminal", { "--" } },
        { "Konsole before the Xfce terminal", "", { "konsole", "xfce4-terminal", "xterm" }, {}, "konsole",
            { "-e" } },
        { "the Xfce terminal takes -x", "", { "xfce4-terminal", "xterm" }, {}, "xfce4-terminal", { "-x" } },
        { "xterm last", "", { "xterm" }, {}, "xterm", { "-e" } },
        { "a $TERMINAL that isn't installed is passed over", "absent-term", { "konsole" }, {}, "konsole",
            { "-e" } },
        { "one that fails to start is passed over", "", { "gnome-terminal", "xterm" }, { "gnome-terminal" },
            "xterm", { "-e" } },
        { "none at all", "", {}, {}, QString(), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant(c.present);
        QStringList tried;
        QStringList arguments;
        // A relative entry comes before the placed folder in the search path. Each expected
        // program must still resolve to the placed folder's absolute path.
        TerminalLauncher launcher({ c.terminalVariable, "relative/bin:" + dir.path(), "/usr/bin/zsh" },
            [&](const QString& program, const QStringList& args) {
                tried.append(QFileInfo(program).fileName());
                if (c.refusing.contains(QFileInfo(program).fileName()))
                    return false;
                arguments = args;
                return true;
            });
        const auto started = onWorker([&] { return launcher.open("/run/user/1/quillhaven-setup/x.sh"); });
        // When nothing is found, open returns nullopt without calling the start callback at all.
        if (c.started.isEmpty()) {
            EXPECT_EQ(started, std::nullopt);
            EXPECT_TRUE(tried.isEmpty());
            continue;
        }
        ASSERT_TRUE(started);
        EXPECT_EQ(*started, dir.filePath(c.started));
        EXPECT_EQ(
            arguments, (c.lead + QStringList { "/usr/bin/zsh", "-l", "/run/user/1/quillhaven-setup/x.sh" }));
    }
}

// Absolute bash and zsh paths are kept. fish, an empty shell and a bare name without a path all
// fall back to /bin/sh.
TEST(TerminalLauncherOrder, AShellThatDoesntSpeakShRunsTheScriptWithBinSh)
{
    EXPECT_EQ(TerminalLauncher::scriptShell("/usr/bin/zsh"), "/usr/bin/zsh");
    EXPECT_EQ(TerminalLauncher::scriptShell("/bin/bash"), "/bin/bash");
    EXPECT_EQ(TerminalLauncher::scriptShell("/usr/bin/fish"), "/bin/sh");
    EXPECT_EQ(TerminalLauncher::scriptShell(""), "/bin/sh");
    EXPECT_EQ(TerminalLauncher::scriptShell("bash"), "/bin/sh");
}

} // namespace
