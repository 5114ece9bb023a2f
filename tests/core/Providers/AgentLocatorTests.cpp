/*
 * Tests AgentLocator, which finds the agent programs and builds the environment they run with. The
 * login PATH is read by running the person's login shell with HOME pointed at a test folder, is
 * cached until forgetLoginPath, and is followed by fixed fallback folders. find searches extra
 * folders first, then a PATH, then install folders under the home. Tests that change HOME or PATH
 * restore them, and forget the cached login path, through guards whose destructors run on every
 * exit, so later tests see the real values.
 */
#include "Providers/AgentLocator.h"

#include "core/Support/ScriptFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace std::chrono_literals;

QString fallback()
{
    // The fallback folders joined as a PATH string; every login path read here ends with it.
    return AgentLocator::fallbackFolders().join(QLatin1Char(':'));
}

// Points HOME at a folder of the test for as long as it lives.
class HomeFolder {
public:
    // Saves HOME before replacing it, so the destructor can put it back.
    explicit HomeFolder(const QString& path)
        : m_saved(qgetenv("HOME"))
    {
        qputenv("HOME", path.toUtf8());
    }
    // Restoring in the destructor means HOME comes back even when an ASSERT leaves the test early.
    ~HomeFolder() { qputenv("HOME", m_saved); }

private:
    QByteArray m_saved;
};

TEST(AgentLocatorTests, FallbackFoldersEndWithTheHomeFolder)
{
    test::ScriptFolder home;
    HomeFolder guard(home.path());
    // The home part is read from HOME at call time, which is why the guard is set up first.
    EXPECT_EQ(fallback(), QStringLiteral("/usr/local/bin:/usr/bin:/bin:%1/.local/bin").arg(home.path()));
}

// The person's real login shell reads the files of the home it is given: a folder they
// name from now on (an install just added it) is on the PATH once the one read before is
// forgotten, and not before.
TEST(AgentLocatorTests, AForgottenLoginPathIsReadAgainFromTheShellsFiles)
{
    test::ScriptFolder home;
    HomeFolder guard(home.path());
    // Whatever happens here, later tests read the real home's.
    struct Forget {
        ~Forget() { AgentLocator::forgetLoginPath(); }
    } forget;
    // Writes the same PATH addition into every startup file a login shell might read, so the test
    // does not depend on which shell the person uses.
    const auto name = [&home](const QString& folder) {
        for (const char* file : { ".profile", ".bash_profile", ".bashrc", ".zprofile", ".zshrc" }) {
            QFile profile(home.file(QString::fromLatin1(file)));
            ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            profile.write("export PATH=\"$PATH:" + folder.toUtf8() + "\"\n");
        }
    };
    name(home.file("first"));
    AgentLocator::forgetLoginPath();
    const QString before = AgentLocator::loginPath();
    ASSERT_TRUE(before.contains(home.file("first"))) << before.toStdString();

    name(home.file("second"));
    EXPECT_EQ(AgentLocator::loginPath(), before) << "kept until forgotten";
    AgentLocator::forgetLoginPath();
    // While the path is being read again, knownLoginPath still gives the previous value rather
    // than nothing.
    EXPECT_EQ(AgentLocator::knownLoginPath(), before) << "the last one stays known while it is read again";
    const QString after = AgentLocator::loginPath();
    EXPECT_TRUE(after.contains(home.file("second"))) << after.toStdString();
    EXPECT_FALSE(after.contains(home.file("first")));
    EXPECT_EQ(AgentLocator::knownLoginPath(), after);
}

// A login profile that sets PATH afresh, as Debian's /etc/profile does for root, still
// finds a program on this program's own PATH, after the login shell's folders.
TEST(AgentLocatorTests, AProgramOnTheOwnPathIsFoundWhenTheProfileResetsThePath)
{
    test::ScriptFolder home;
    HomeFolder guard(home.path());
    const QByteArray savedPath = qgetenv("PATH");
    // Puts PATH back and forgets the login path that was read under the test's profiles.
    struct Restore {
        QByteArray path;
        ~Restore()
        {
            qputenv("PATH", path);
            AgentLocator::forgetLoginPath();
        }
    } restore { savedPath };
    for (const char* file :
        { ".profile", ".bash_profile", ".bash_login", ".bashrc", ".zprofile", ".zshrc" }) {
        QFile profile(home.file(QString::fromLatin1(file)));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every profile replaces PATH outright with the reset folder and two system folders.
        profile.write("export PATH=" + home.file("reset").toUtf8() + ":/usr/bin:/bin\n");
    }
    const QString own = home.file("own");
    // codex exists only in own and gemini in both folders, to show that this program's own PATH is
    // still searched, but after the login folders.
    home.script(QStringLiteral("own/codex"), "true\n");
    home.script(QStringLiteral("reset/gemini"), "true\n");
    home.script(QStringLiteral("own/gemini"), "true\n");
    // own leads this program's PATH, which the resetting profile would otherwise throw away.
    qputenv("PATH", own.toUtf8() + ':' + savedPath);
    AgentLocator::forgetLoginPath();

    EXPECT_EQ(AgentLocator::find(AgentKind::Codex), own + QStringLiteral("/codex"))
        << AgentLocator::loginPath().toStdString();
    EXPECT_EQ(AgentLocator::find(AgentKind::Gemini), home.file("reset") + QStringLiteral("/gemini"))
        << "the login shell's folders come first";
    // The child's PATH keeps own as well.
    EXPECT_TRUE(AgentLocator::childEnvironment().value(QStringLiteral("PATH")).contains(own));
}

TEST(AgentLocatorTests, LoginPathTakesWhatFollowsTheFirstMarker)
{
    test::ScriptFolder folder;
    // Everything after the first __P__ marker is taken, later markers included, with trailing
    // blanks and newlines dropped and the fallback appended. No marker, blanks only, or bytes that
    // are not UTF-8 leave just the fallback. A non-zero exit status still counts.
    const struct {
        const char* name;
        QByteArray body;
        QString expected;
    } cases[] = {
        // The real command, run by a plain shell with a known PATH.
        { "greeting", "echo 'Welcome back'\nPATH=/a/bin:/b/bin\nexec /bin/sh -c \"$2\"\n",
            QStringLiteral("/a/bin:/b/bin:") + fallback() },
        { "newline after", "printf 'hello\\n__P__/a/bin:/b/bin\\n'\n",
            QStringLiteral("/a/bin:/b/bin:") + fallback() },
        { "no marker", "echo /a/bin\n", fallback() },
        { "only blanks", "printf '__P__  \\n\\n'\n", fallback() },
        { "two markers", "printf '__P__x__P__y'\n", QStringLiteral("x__P__y:") + fallback() },
        { "not UTF-8", "printf '__P__/a/\\377\\376'\n", fallback() },
        { "fails", "printf '__P__/c/bin'; exit 3\n", QStringLiteral("/c/bin:") + fallback() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same script file is rewritten for each case.
        const QString shell = folder.script(QStringLiteral("shell"), c.body);
        EXPECT_EQ(AgentLocator::readLoginPath(shell), c.expected);
    }
}

TEST(AgentLocatorTests, LoginShellGetsTheLoginFlagsAndNoInput)
{
    test::ScriptFolder folder;
    const QString shell = folder.script(QStringLiteral("shell"),
        "d=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/args\"\ncat > \"$d/input\"\n"
        "ps -o sid= -p $$ > \"$d/sid\"\necho $$ > \"$d/pid\"\n");
    EXPECT_EQ(AgentLocator::readLoginPath(shell), fallback());
    // The shell is run with -lic and a single command that prints the marker followed by PATH,
    // with no trailing newline.
    EXPECT_EQ(folder.read(QStringLiteral("args")), "-lic\nprintf '%s' \"__P__$PATH\"\n");
    EXPECT_TRUE(folder.read(QStringLiteral("input")).isEmpty());
    // A session of its own, so it can never take this program's terminal.
    EXPECT_EQ(folder.read(QStringLiteral("sid")).trimmed(), folder.read(QStringLiteral("pid")).trimmed());
}

TEST(AgentLocatorTests, AShellPastItsLimitIsKilledAtOnce)
{
    test::ScriptFolder folder;
    // Interactive shells ignore SIGTERM.
    const QString shell = folder.script(QStringLiteral("shell"),
        "echo $$ > \"$(dirname \"$0\")/pid\"\ntrap '' TERM\nprintf '__P__/late'\nwhile :; do sleep 1; "
        "done\n");
    const auto started = std::chrono::steady_clock::now();
    // With a 300 ms limit, the shell prints a marker but never exits. Its partial output is
    // discarded and only the fallback is returned.
    EXPECT_EQ(AgentLocator::readLoginPath(shell, 300ms), fallback());
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(5s));
    // The recorded group must be gone, showing the kill went past the ignored TERM.
    EXPECT_FALSE(ChildProcess::groupRuns(test::recordedGroup(folder)));
    // A shell that cannot be started also yields just the fallback.
    EXPECT_EQ(AgentLocator::readLoginPath(folder.file(QStringLiteral("missing"))), fallback());
}

TEST(AgentLocatorTests, FindsTheFirstExecutableFileInOrder)
{
    test::ScriptFolder home;
    HomeFolder guard(home.path());
    test::ScriptFolder folder;
    const QString extra = folder.path() + QStringLiteral("/extra");
    const QString onPath = folder.path() + QStringLiteral("/onpath");
    const QString plain = folder.path() + QStringLiteral("/plain");
    folder.script(QStringLiteral("extra/claude"), "true\n");
    folder.script(QStringLiteral("onpath/claude"), "true\n");
    folder.script(QStringLiteral("onpath/codex"), "true\n");
    folder.script(QStringLiteral("plain/gemini"), "true\n", QFile::ReadOwner | QFile::WriteOwner);
    QDir(folder.path()).mkpath(QStringLiteral("dir/gemini"));
    folder.script(QStringLiteral("late/gemini"), "true\n");
    // Empty entries and the relative one are skipped. plain holds a gemini without execute
    // permission and dir/gemini is a folder, so the search must go on to late.
    const QString path = QStringLiteral("::relative:") + plain + QStringLiteral(":") + folder.path()
        + QStringLiteral("/dir::") + onPath + QStringLiteral(":") + folder.path() + QStringLiteral("/late");

    // Extra folders are searched before the PATH.
    EXPECT_EQ(AgentLocator::find(AgentKind::ClaudeCode, { extra }, path), extra + QStringLiteral("/claude"));
    EXPECT_EQ(AgentLocator::find(AgentKind::ClaudeCode, {}, path), onPath + QStringLiteral("/claude"));
    EXPECT_EQ(AgentLocator::find(AgentKind::Codex, { extra }, path), onPath + QStringLiteral("/codex"));
    // Passed over: a file without execute permission and a folder of that name.
    EXPECT_EQ(
        AgentLocator::find(AgentKind::Gemini, {}, path), folder.path() + QStringLiteral("/late/gemini"));
    // With only plain on the PATH and nothing under the home yet, nothing is found.
    EXPECT_EQ(AgentLocator::find(AgentKind::Gemini, {}, plain), std::nullopt);

    // The install folders under the home folder come after the PATH.
    home.script(QStringLiteral(".npm-global/bin/gemini"), "true\n");
    EXPECT_EQ(AgentLocator::find(AgentKind::Gemini, {}, plain),
        home.path() + QStringLiteral("/.npm-global/bin/gemini"));
}

TEST(AgentLocatorTests, ChildEnvironmentSetsTheAgentsVariablesAndDropsOurSwitches)
{
    // Set just before the call and unset right after, so the environment is built while they
    // exist.
    qputenv("QUILLHAVEN_LIBRARY", "/tmp/library.sqlite");
    qputenv("NO_COLOR", "0");
    const auto environment
        = AgentLocator::childEnvironment({ { QStringLiteral("CI"), QStringLiteral("no") },
                                             { QStringLiteral("QUILLHAVEN_TOOL"), QStringLiteral("x") } },
            QStringLiteral("/a/bin"));
    qunsetenv("QUILLHAVEN_LIBRARY");
    qunsetenv("NO_COLOR");
    EXPECT_EQ(environment.value(QStringLiteral("PATH")), QStringLiteral("/a/bin"));
    EXPECT_EQ(environment.value(QStringLiteral("CI")), QStringLiteral("no"));
    // NO_COLOR is forced to 1 and TERM to dumb, whatever the parent had. QUILLHAVEN_LIBRARY from
    // the parent is dropped, while a QUILLHAVEN_TOOL passed in explicitly stays.
    EXPECT_EQ(environment.value(QStringLiteral("NO_COLOR")), QStringLiteral("1"));
    EXPECT_EQ(environment.value(QStringLiteral("TERM")), QStringLiteral("dumb"));
    EXPECT_EQ(environment.value(QStringLiteral("HOME")), qEnvironmentVariable("HOME"));
    EXPECT_FALSE(environment.contains(QStringLiteral("QUILLHAVEN_LIBRARY")));
    EXPECT_EQ(environment.value(QStringLiteral("QUILLHAVEN_TOOL")), QStringLiteral("x"));
}

} // namespace
} // namespace qh
