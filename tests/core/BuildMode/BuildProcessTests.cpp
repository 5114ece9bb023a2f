/*
 * Tests BuildProcess, which runs a child in a folder, feeds it standard input, reports its output
 * as whole lines, and stops or kills its whole process group. Each child is /bin/sh -c with a
 * short script in a ScriptFolder. Output and exit are reported from the process's own threads, so
 * Reported guards what it collects with a mutex and wakes waitForExit through a condition variable
 * once an exit code is set. Several tests time stop, terminateNow and the exit report, and check
 * that no member of the group outlives it.
 */
#include "BuildMode/BuildProcess.h"
#include "Providers/AgentLocator.h"

#include "core/Support/ScriptFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>

namespace qh {
namespace {

using test::ScriptFolder;

// What a child reported, filled from its threads.
struct Reported {
    std::mutex lock;
    std::condition_variable changed;
    QStringList lines;
    std::optional<int> code;
    QString errors;

    // Handlers run on the process's threads; every field access takes the lock, and a line that
    // arrives after the exit report fails the test.
    BuildProcess::LineHandler onLine()
    {
        return [this](const QString& line) {
            std::lock_guard guard(lock);
            EXPECT_FALSE(code) << "a line after the exit report";
            lines.append(line);
        };
    }
    BuildProcess::ExitHandler onExit()
    {
        return [this](int exitCode, const QString& tail) {
            std::lock_guard guard(lock);
            code = exitCode;
            errors = tail;
            changed.notify_all();
        };
    }
    // Returns false if no exit report comes within the limit; the predicate also covers spurious
    // wake-ups.
    bool waitForExit(std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [this] { return code.has_value(); });
    }
};

// The input defaults to empty and reaches the child on standard input.
BuildProcess shellProcess(const QString& script, const QString& directory, QByteArray input = {})
{
    return BuildProcess(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script }, directory,
        BuildProcess::environment(), std::move(input));
}

TEST(BuildProcessTests, EnvironmentCarriesTheLoginShellsPath)
{
    // The person's real login shell, asked once for the whole run.
    const QString path = AgentLocator::loginPath();
    // The login shell's folders, the fallback folders, then those of this program's own
    // PATH that are not among them yet.
    EXPECT_TRUE(path.contains(AgentLocator::fallbackFolders().join(QLatin1Char(':'))));
    const QStringList folders = path.split(QLatin1Char(':'));
    for (const QString& own : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (own.startsWith(QLatin1Char('/'))) {
            EXPECT_TRUE(folders.contains(own)) << own.toStdString();
        }
    EXPECT_EQ(AgentLocator::knownLoginPath(), path);
    // The variable is set only around the call, so the check below shows that environment() leaves
    // out a variable of this process that it is not given, while an extra passed in explicitly is
    // kept.
    qputenv("QUILLHAVEN_SECRET_SWITCH", "1");
    const auto environment = BuildProcess::environment({ { QStringLiteral("CI"), QStringLiteral("yes") },
        { QStringLiteral("QUILLHAVEN_KEPT"), QStringLiteral("1") } });
    qunsetenv("QUILLHAVEN_SECRET_SWITCH");
    // PATH comes from the login shell; NO_COLOR and TERM are set whatever the caller passes.
    EXPECT_EQ(environment.value(QStringLiteral("PATH")), path);
    EXPECT_EQ(environment.value(QStringLiteral("CI")), QStringLiteral("yes"));
    EXPECT_EQ(environment.value(QStringLiteral("NO_COLOR")), QStringLiteral("1"));
    EXPECT_EQ(environment.value(QStringLiteral("TERM")), QStringLiteral("dumb"));
    EXPECT_FALSE(environment.contains(QStringLiteral("QUILLHAVEN_SECRET_SWITCH")));
    EXPECT_TRUE(environment.contains(QStringLiteral("QUILLHAVEN_KEPT")));
}

TEST(BuildProcessTests, LinesArriveWholeWithoutEmptyOrBrokenOnes)
{
    ScriptFolder folder;
    Reported reported;
    // Split reads, an empty line, a carriage return, bad UTF-8 and a last line without a
    // line feed; the error output is longer than its tail.
    auto process = shellProcess(QStringLiteral("printf 'fir'; sleep 0.05; printf 'st\\n\\nwin\\r\\n';"
                                               "printf 'bad \\377\\nok\\n';"
                                               "head -c 20000 /dev/zero | tr '\\0' e >&2; printf 'x' >&2;"
                                               "printf 'last'; exit 3"),
        folder.path());
    ASSERT_TRUE(process.start(reported.onLine(), reported.onExit()));
    ASSERT_TRUE(reported.waitForExit());
    EXPECT_EQ(reported.lines, (QStringList { "first", "win\r", "ok", "last" }));
    EXPECT_EQ(*reported.code, 3);
    EXPECT_EQ(reported.errors.size(), 16000);
    EXPECT_TRUE(reported.errors.endsWith(QStringLiteral("eex")));
    EXPECT_GT(process.pid(), 0);
    EXPECT_FALSE(process.wasStopped());
}

TEST(BuildProcessTests, TheSplitterCutsAnOverlongLine)
{
    // Each line is cut to 8 characters here only to keep the test's memory small.
    QStringList lines;
    BuildProcess::LineSplitter splitter([&lines](const QString& line) { lines.append(line.left(8)); });
    const QByteArray block(1024 * 1024, 'a');
    // 65 blocks of 1 MiB with no line feed, then "tail\n": the long line counts once, and "next"
    // arrives only through finish().
    for (int i = 0; i < 65; ++i)
        splitter.feed(block);
    splitter.feed("tail\nnext");
    splitter.finish();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("next"));
}

TEST(BuildProcessTests, TheMessageComesOnStandardInput)
{
    ScriptFolder folder;
    Reported reported;
    // The message starts like an option, but cat echoes it back, so it arrived as input, not as an
    // argument; pwd shows the child's working folder.
    auto process = shellProcess(QStringLiteral("cat; pwd"), folder.path(), "-p looks like an option\n");
    ASSERT_TRUE(process.start(reported.onLine(), reported.onExit()));
    ASSERT_TRUE(reported.waitForExit());
    EXPECT_EQ(reported.lines,
        (QStringList { "-p looks like an option", QFileInfo(folder.path()).canonicalFilePath() }));
}

TEST(BuildProcessTests, StopInterruptsTheGroupAndReportsTheSignal)
{
    ScriptFolder folder;
    Reported reported;
    // The shell notes SIGINT, goes on, and ends through SIGTERM; its output still arrives.
    auto process = shellProcess(QStringLiteral("trap 'echo interrupted' INT; echo ready; "
                                               "while :; do sleep 0.02; done"),
        folder.path());
    ASSERT_TRUE(process.start(reported.onLine(), reported.onExit()));
    // Waiting for "ready" makes sure the trap is in place before stop.
    ASSERT_TRUE(test::waitFor([&] {
        std::lock_guard guard(reported.lock);
        return !reported.lines.isEmpty();
    }));
    process.stop();
    ASSERT_TRUE(reported.waitForExit());
    EXPECT_TRUE(process.wasStopped());
    // 143 is 128 plus SIGTERM's 15: the interrupt was caught and the run ended on the terminate
    // signal.
    EXPECT_EQ(*reported.code, 143);
}

TEST(BuildProcessTests, AStopBeforeTheStartMeansNoChildAndAnInterruptedReport)
{
    // Signalled in its first milliseconds, a shell may catch the interrupt and lose it;
    // so a stopped run is never spawned. Repeated, since the old race hit one run in sixty.
    for (int round = 0; round < 20; ++round) {
        ScriptFolder folder;
        Reported reported;
        auto process = shellProcess(QStringLiteral("exec sleep 30"), folder.path());
        // stop before start: start still succeeds and reports an interrupted exit (128 plus
        // SIGINT) with pid 0 and no child.
        process.stop();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(process.start(reported.onLine(), reported.onExit()));
        ASSERT_TRUE(reported.waitForExit());
        EXPECT_EQ(*reported.code, 128 + SIGINT);
        EXPECT_EQ(process.pid(), 0);
        EXPECT_TRUE(process.wasStopped());
        EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(std::chrono::seconds(5)));
    }
}

TEST(BuildProcessTests, TheExitReportWaitsForTheGroup)
{
    ScriptFolder folder;
    Reported reported;
    // A background sleeper that ignores SIGTERM is killed three seconds after the shell's exit.
    auto process = shellProcess(
        QStringLiteral("(trap '' TERM; echo $$ > pid; exec sleep 30) </dev/null >/dev/null 2>&1 &"
                       " while [ ! -s pid ]; do sleep 0.01; done; echo started"),
        folder.path());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(process.start(reported.onLine(), reported.onExit()));
    ASSERT_TRUE(reported.waitForExit());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(*reported.code, 0);
    // At least 2900 ms, allowing for timer slack in the three-second wait before the kill.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_FALSE(ChildProcess::groupRuns(process.pid()));
}

TEST(BuildProcessTests, TerminateNowEndsAGroupThatIgnoresSignals)
{
    ScriptFolder folder;
    Reported reported;
    // The shell and its background sleeper ignore SIGINT and SIGTERM: only the kill that
    // follows within moments ends them, without the 4 s and 3 s waits of a stop.
    auto process = shellProcess(QStringLiteral("trap '' INT TERM; sleep 30 & echo ready; "
                                               "while :; do sleep 0.02; done"),
        folder.path());
    ASSERT_TRUE(process.start(reported.onLine(), reported.onExit()));
    ASSERT_TRUE(test::waitFor([&] {
        std::lock_guard guard(reported.lock);
        return !reported.lines.isEmpty();
    }));
    const auto started = std::chrono::steady_clock::now();
    // terminateNow itself must return within 3 s, and the exit report must follow by 3.5 s, both
    // well short of a stop's waits.
    process.terminateNow();
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(std::chrono::seconds(3)));
    ASSERT_TRUE(reported.waitForExit());
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(std::chrono::milliseconds(3500)));
    EXPECT_TRUE(process.wasStopped());
    EXPECT_EQ(*reported.code, 128 + SIGKILL);
    EXPECT_FALSE(ChildProcess::groupRuns(process.pid()));
}

TEST(BuildProcessTests, TerminateNowBeforeTheSpawnLeavesNothingRunning)
{
    ScriptFolder folder;
    Reported reported;
    auto process = shellProcess(QStringLiteral("exec sleep 30"), folder.path());
    process.terminateNow();
    const auto started = std::chrono::steady_clock::now();
    // Either outcome of start is allowed; the only requirements are a stopped process and no
    // running group.
    if (process.start(reported.onLine(), reported.onExit())) {
        ASSERT_TRUE(reported.waitForExit());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(std::chrono::seconds(3)));
    EXPECT_TRUE(process.wasStopped());
    EXPECT_TRUE(process.pid() <= 0 || !ChildProcess::groupRuns(process.pid()));
}

TEST(BuildProcessTests, AMissingFolderFailsToStart)
{
    ScriptFolder folder;
    bool called = false;
    auto process = shellProcess(QStringLiteral("echo hi"), folder.file(QStringLiteral("gone")));
    // Both handlers set called, so it stays false only if a failed start reports through its
    // return value alone.
    const auto started
        = process.start([&](const QString&) { called = true; }, [&](int, const QString&) { called = true; });
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message(), QStringLiteral("Couldn't start: No such file or directory"));
    EXPECT_FALSE(called);
}

} // namespace
} // namespace qh
