/*
 * Tests ChildProcess, which starts a program with a given argument list, environment and folder in
 * its own process group. A child is either run to the end under a time limit, a cancellation token
 * and an output sink, or kept open and fed through a pipe. The cases cover exit and signal
 * statuses, start errors given as system text, descriptor inheritance, writing input while reading
 * output, the kept tail of standard error, the output size cap, and making sure no process of the
 * group outlives the call.
 */
#include "Support/ChildProcess.h"

#include "core/Support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <QSet>

#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

namespace qh {
namespace {

using namespace std::chrono_literals;
using Clock = ChildProcess::Clock;

// Gives a fixed PATH and no other variables, so every test sees the same environment; HOME is left
// unset, as the first test checks.
ChildProcess::Spec specFor(const QString& program, QStringList arguments = {})
{
    ChildProcess::Spec spec;
    spec.program = program;
    spec.arguments = std::move(arguments);
    spec.environment = { { QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin") } };
    return spec;
}

// Marks the test failed when run returns an error and then hands back an empty Result, so the
// caller's field checks still run.
ChildProcess::Result runToEnd(const ChildProcess::Spec& spec, Clock::duration limit = 10s,
    const CancellationToken& token = CancellationToken::none(), const ChildProcess::OutputSink& sink = {})
{
    auto result = ChildProcess::run(spec, limit, token, sink);
    EXPECT_TRUE(result) << qPrintable(result ? QString() : result.error());
    return result ? *result : ChildProcess::Result {};
}

// Upper bounds only tell "at once" from waiting on a 10 or 30 second sleep, so they leave
// a loaded machine seconds of room.
constexpr double slack = 5.0;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(ChildProcessTests, RunsByPathWithArgumentsEnvironmentAndFolder)
{
    test::ScriptFolder folder;
    // The script prints each argument between bars, then FOO and HOME, then its working folder.
    const QString program = folder.script(QStringLiteral("show"),
        "i=0; for a in \"$@\"; do printf '%s|' \"$a\"; done; echo\n"
        "echo \"FOO=$FOO HOME=${HOME-unset}\"\npwd\n");
    auto spec = specFor(
        program, { QStringLiteral("-x"), QString(), QStringLiteral("two words"), QStringLiteral("é") });
    spec.environment.insert(QStringLiteral("FOO"), QStringLiteral("bar"));
    spec.directory = folder.path();

    const auto result = runToEnd(spec);
    EXPECT_EQ(result.end, ChildProcess::End::Exited);
    EXPECT_EQ(result.exitStatus, 0);
    // The empty argument shows up as an empty field, "two words" stays one argument, é passes
    // through as UTF-8, and pwd is compared with the folder's canonical path.
    EXPECT_EQ(QString::fromUtf8(result.output),
        QStringLiteral("-x||two words|é|\nFOO=bar HOME=unset\n%1\n")
            .arg(QDir(folder.path()).canonicalPath()));
}

TEST(ChildProcessTests, ExitStatusAndSignalBecomeTheStatus)
{
    test::ScriptFolder folder;
    const struct {
        const char* body;
        int status;
    } cases[]
        = { { "exit 3\n", 3 }, { "kill -TERM $$\n", 143 }, { "kill -KILL $$\n", 137 }, { "true\n", 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(runToEnd(specFor(folder.script(QStringLiteral("s"), c.body))).exitStatus, c.status);
    }
}

TEST(ChildProcessTests, StartFailuresGiveTheSystemText)
{
    test::ScriptFolder folder;
    // A missing program and a missing working folder both give the system's text for the error
    // number.
    auto missing = ChildProcess::start(specFor(folder.file(QStringLiteral("nothing"))));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), QStringLiteral("No such file or directory"));

    auto spec = specFor(folder.script(QStringLiteral("s"), "true\n"));
    spec.directory = folder.file(QStringLiteral("no-such-folder"));
    auto noFolder = ChildProcess::start(spec);
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error(), QStringLiteral("No such file or directory"));

    // The script has only read and write permission for its owner and no execute bit, so starting
    // it fails with permission denied.
    const QString plain
        = folder.script(QStringLiteral("plain"), "true\n", QFile::ReadOwner | QFile::WriteOwner);
    auto notExecutable = ChildProcess::start(specFor(plain));
    ASSERT_FALSE(notExecutable);
    EXPECT_EQ(notExecutable.error(), QStringLiteral("Permission denied"));
}

TEST(ChildProcessTests, InheritsOnlyTheThreeStandardDescriptors)
{
    // A descriptor this program opened without close-on-exec must not reach the child.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // The descriptor must be above 0 to 2, otherwise it would be one of the standard descriptors
    // and the check would prove nothing.
    ASSERT_GE(leaked, 3);
    const auto result = runToEnd(specFor(QStringLiteral("/bin/ls"), { QStringLiteral("/proc/self/fd") }));
    ::close(leaked);
    // ls itself holds one more descriptor: the folder it lists.
    const QList<QByteArray> fds = result.output.trimmed().split('\n');
    // The leaked descriptor is not listed: only 0, 1, 2 and the descriptor ls opens for the
    // folder.
    EXPECT_EQ(fds, (QList<QByteArray> { "0", "1", "2", "3" }));
}

TEST(ChildProcessTests, WritesInputWhileReadingOutput)
{
    // The child answers a megabyte before it reads its megabyte of input: reading and
    // writing from one loop keeps both sides moving.
    test::ScriptFolder folder;
    auto spec = specFor(folder.script(QStringLiteral("s"), "head -c 1048576 /dev/zero\nwc -c\n"));
    spec.input = ChildProcess::Input::Bytes;
    spec.inputBytes = QByteArray(1024 * 1024, 'x');
    const auto result = runToEnd(spec);
    // The output is 1 MiB of zero bytes plus 8 bytes from wc: the seven digits of 1048576 and a
    // newline.
    EXPECT_EQ(result.output.size(), 1024 * 1024 + 8);
    EXPECT_EQ(result.output.sliced(1024 * 1024).trimmed(), "1048576");
}

TEST(ChildProcessTests, InputTheChildNeverReadsIsDropped)
{
    test::ScriptFolder folder;
    // The script closes its standard input at once, so none of the 4 MiB can be delivered; the run
    // must still succeed instead of failing on the closed pipe.
    auto spec = specFor(folder.script(QStringLiteral("s"), "exec 0<&-\necho gone\n"));
    spec.input = ChildProcess::Input::Bytes;
    spec.inputBytes = QByteArray(4 * 1024 * 1024, 'x');
    const auto result = runToEnd(spec);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "gone\n");
}

TEST(ChildProcessTests, KeepsTheEndOfStandardErrorOrNothing)
{
    test::ScriptFolder folder;
    auto spec = specFor(folder.script(
        QStringLiteral("s"), "head -c 100000 /dev/zero | tr '\\0' a >&2\nprintf 'END' >&2\necho out\n"));
    // Without keepErrors, standard error is read but not kept.
    EXPECT_TRUE(runToEnd(spec).errors.isEmpty());
    spec.keepErrors = true;
    const auto kept = runToEnd(spec);
    // The script writes 100,003 bytes to standard error, but only the last 64 KiB (65,536 bytes)
    // are kept, so the final END is among them.
    EXPECT_EQ(kept.errors.size(), 64 * 1024);
    EXPECT_TRUE(kept.errors.endsWith("aaaEND"));
    EXPECT_EQ(kept.output, "out\n");
}

// Nothing of the child's group runs once the call returns: at the time limit, and after
// a normal exit for whatever the child left behind.
TEST(ChildProcessTests, NothingOfTheGroupOutlivesTheRun)
{
    test::ScriptFolder folder;
    const struct {
        const char* name;
        QByteArray body;
        ChildProcess::End end;
        double atLeast;
    } cases[] = {
        { "sleeper", "echo $$ > pid\nsleep 30 & sleep 30\n", ChildProcess::End::TimedOut, 0.3 },
        // Ignores SIGTERM: SIGKILL follows a second later.
        { "stubborn", "echo $$ > pid\ntrap '' TERM\nsleep 30 & while :; do sleep 1; done\n",
            ChildProcess::End::TimedOut, 1.3 },
        { "background", "echo $$ > pid\nsleep 30 &\necho done\n", ChildProcess::End::Exited, 0.0 },
        // A grandchild that ignores SIGTERM and keeps the output open: reading ends a
        // second after the exit and SIGKILL ends it.
        { "holder",
            "echo $$ > pid\nmkfifo held\n(trap '' TERM; echo > held; while :; do sleep 1; done) &\n"
            "read x < held\necho done\n",
            ChildProcess::End::Exited, 1.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four scripts share the folder and each rewrites the pid file, so every case reads
        // its own group.
        auto spec = specFor(folder.script(QString::fromLatin1(c.name), c.body));
        spec.directory = folder.path();
        const Clock::time_point started = Clock::now();
        // Runs that end of themselves get a limit no loaded machine reaches.
        const bool timesOut = c.end == ChildProcess::End::TimedOut;
        // The 300 ms limit gives a lower bound that slack still separates from the 30-second
        // sleeps.
        const auto result = runToEnd(spec, timesOut ? Clock::duration(300ms) : Clock::duration(20s));
        const double took = secondsSince(started);
        EXPECT_EQ(result.end, c.end);
        if (c.end == ChildProcess::End::Exited) {
            EXPECT_EQ(result.output, "done\n");
        }
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.atLeast + slack);
        // Each script writes its own pid, which is also its group, to a file named pid;
        // recordedGroup reads it, so this checks that no member of that group still runs.
        EXPECT_FALSE(ChildProcess::groupRuns(test::recordedGroup(folder)));
    }
}

TEST(ChildProcessTests, CancellingStopsTheGroupAtOnce)
{
    test::ScriptFolder folder;
    auto spec
        = specFor(folder.script(QStringLiteral("s"), "echo $$ > pid\necho ready\nsleep 30 & sleep 30\n"));
    spec.directory = folder.path();
    CancellationToken token;
    std::promise<void> ready;
    // The canceller waits for the first output, so the cancel lands while both sleeps are running
    // and not before the script has started.
    std::thread canceller([&] {
        ready.get_future().wait();
        token.cancel();
    });
    bool signalled = false;
    const Clock::time_point started = Clock::now();
    const auto result = runToEnd(spec, 10s, token, [&](const QByteArray&) {
        // exchange makes sure set_value is called only once, because a second call on the same
        // promise throws.
        if (!std::exchange(signalled, true))
            ready.set_value();
    });
    canceller.join();
    EXPECT_EQ(result.end, ChildProcess::End::Cancelled);
    EXPECT_LT(secondsSince(started), slack);
    EXPECT_FALSE(ChildProcess::groupRuns(test::recordedGroup(folder)));
}

TEST(ChildProcessTests, TooMuchOutputStopsTheChild)
{
    test::ScriptFolder folder;
    // 73,400,320 bytes is 70 MiB, more than the 64 MiB the test then allows.
    const auto spec = specFor(folder.script(QStringLiteral("s"), "head -c 73400320 /dev/zero\n"));
    qsizetype delivered = 0;
    const auto result = runToEnd(
        spec, 10s, CancellationToken::none(), [&](const QByteArray& chunk) { delivered += chunk.size(); });
    EXPECT_EQ(result.end, ChildProcess::End::OutputTooLarge);
    // Even when the run is stopped for too much output, the sink has received no more than 64 MiB.
    EXPECT_LE(delivered, 64 * 1024 * 1024);
}

TEST(ChildProcessTests, TalksThroughAnOpenPipe)
{
    auto spec = specFor(QStringLiteral("/bin/cat"));
    spec.input = ChildProcess::Input::Pipe;
    auto child = ChildProcess::start(spec);
    ASSERT_TRUE(child);
    ChildProcess& cat = **child;
    const Clock::time_point deadline = Clock::now() + test::patient(10s);
    cat.send("one\n");
    ASSERT_EQ(cat.waitForOutput(deadline), ChildProcess::Wait::Output);
    EXPECT_EQ(cat.takeOutput(), "one\n");
    // cat only echoes what it is sent, so with nothing new to echo the short wait must time out.
    EXPECT_EQ(cat.waitForOutput(Clock::now() + 50ms), ChildProcess::Wait::TimedOut);
    cat.send("two");
    // Closing input lets cat reach end of file and exit, which ends the output; "two" arrives even
    // without a newline.
    cat.closeInput();
    QByteArray rest;
    while (!cat.outputEnded()) {
        ASSERT_EQ(cat.waitForOutput(deadline), ChildProcess::Wait::Output);
        rest += cat.takeOutput();
    }
    EXPECT_EQ(rest, "two");
}

TEST(ChildProcessTests, AWaitEndsWhenTheTokenIsCancelled)
{
    auto spec = specFor(QStringLiteral("/bin/cat"));
    spec.input = ChildProcess::Input::Pipe;
    CancellationToken token;
    // Passing the token to start ties this child's waits to it.
    auto child = ChildProcess::start(spec, token);
    ASSERT_TRUE(child);
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        token.cancel();
    });
    const Clock::time_point started = Clock::now();
    // cat writes nothing without input, so only the cancel can end this wait before the deadline.
    EXPECT_EQ((*child)->waitForOutput(Clock::now() + test::patient(10s)), ChildProcess::Wait::Cancelled);
    EXPECT_LT(secondsSince(started), slack);
    canceller.join();
}

TEST(ChildProcessTests, StopEndsAChildThatIgnoresTerm)
{
    test::ScriptFolder folder;
    auto spec
        = specFor(folder.script(QStringLiteral("s"), "trap '' TERM\necho up\nwhile :; do sleep 1; done\n"));
    auto child = ChildProcess::start(spec);
    ASSERT_TRUE(child);
    const pid_t group = (*child)->pid();
    ASSERT_EQ((*child)->waitForOutput(Clock::now() + test::patient(10s)), ChildProcess::Wait::Output);
    const Clock::time_point started = Clock::now();
    (*child)->stop();
    EXPECT_GE(secondsSince(started), 1.0);
    EXPECT_LT(secondsSince(started), 1.0 + slack);
    EXPECT_FALSE(ChildProcess::groupRuns(group));
    (*child)->stop();

    // With no grace the group is killed at once.
    auto again = ChildProcess::start(spec);
    ASSERT_TRUE(again);
    ASSERT_EQ((*again)->waitForOutput(Clock::now() + test::patient(10s)), ChildProcess::Wait::Output);
    const Clock::time_point killed = Clock::now();
    (*again)->stop(0ms);
    // Zero grace means no SIGTERM wait, so stop returns well under the one-second grace.
    EXPECT_LT(secondsSince(killed), 0.5);
}

} // namespace
} // namespace qh
