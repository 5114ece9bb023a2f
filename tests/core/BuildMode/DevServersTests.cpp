/*
 * Tests DevServers, which runs one dev server per folder and reports its state kind, text, address
 * and process group. Each test starts real shell commands, some of which run the helper program at
 * QH_DEV_SERVER_CHILD, then polls with test::waitFor until the state settles. The tests cover how
 * an ending becomes a failure, how a printed address or a probe answer makes a server Running, how
 * a stop escalates to a kill about four seconds later, and how servers end with the program that
 * started them. Helpers pick free ports, read /proc to tell live processes from zombies, and build
 * shell servers that write their own process id.
 */
#include "BuildMode/DevServers.h"

#include "BuildMode/BuildProcess.h"
#include "Support/ChildProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace qh {
namespace {

using Kind = DevServers::State::Kind;

QString child()
{
    // The tests run this helper in its serve, quiet, mute and hold modes.
    return QStringLiteral(QH_DEV_SERVER_CHILD);
}

QString quoted(const QString& text)
{
    // Each embedded ' becomes '\'' (close the quote, add an escaped quote, reopen it), so it's
    // turns into 'it'\''s' for sh.
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// A port nothing listens on right now.
quint16 freePort()
{
    // Port 0 lets the system choose; the probe closes on return, which leaves the port free.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// A process that runs and isn't a zombie waiting for its parent.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter comes one space after the last ')' of the command name, hence close + 2;
    // the last ')' is searched because the name itself may hold one. A zombie counts as dead, and
    // so does a process whose stat file is gone.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

// The process id a server wrote into `file` in the folder.
qint64 pidIn(const QTemporaryDir& folder, const char* file)
{
    qint64 pid = 0;
    EXPECT_TRUE(test::waitFor(
        [&] {
            QFile written(folder.filePath(QString::fromLatin1(file)));
            if (written.open(QIODevice::ReadOnly))
                pid = written.readAll().trimmed().toLongLong();
            return pid > 0;
        },
        15000));
    return pid;
}

// A shell server that writes its process id, ignores TERM when asked, and sleeps on.
QString sleeper(const char* file, bool ignoresTerm)
{
    // In sh -c, $$ is the shell's own id, and that shell stays in the loop; trap "" INT TERM makes
    // it ignore both signals, so only a kill ends it.
    return QStringLiteral("sh -c '%1echo $$ > %2; while :; do sleep 0.1; done'")
        .arg(ignoresTerm ? QStringLiteral("trap \"\" INT TERM; ") : QString(), QString::fromLatin1(file));
}

DevServers::Launch launch(const QString& command)
{
    // Only the command is set; setting the second field true makes the first text "Installing
    // packages…".
    return DevServers::Launch { command, false, std::nullopt, {} };
}

// The first start of a test program reads the login shell's PATH, which may take seconds.
bool settles(const DevServers& servers, const QString& folder, Kind kind, int ms = 15000)
{
    return test::waitFor([&] { return servers.state(folder).kind == kind; }, ms);
}

TEST(DevServers, HowEachServerEnds)
{
    const struct {
        const char* name;
        QString command;
        Kind kind;
        QString text;
    } cases[] = {
        { "three error lines show the last two",
            QStringLiteral("echo one >&2; echo '  two\t' >&2; echo three >&2; exit 1"), Kind::Failed,
            QStringLiteral("two three") },
        { "a silent failure gives its code", QStringLiteral("exit 1"), Kind::Failed,
            QStringLiteral("It exited with code 1.") },
        { "an end on its own is a failure too", QStringLiteral("echo done"), Kind::Failed,
            QStringLiteral("It exited with code 0.") },
        { "a missing program", QStringLiteral("no-such-dev-server-here"), Kind::Failed, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        DevServers servers;
        servers.start(folder.path(), launch(c.command), std::nullopt);
        // The state is Starting as soon as start returns.
        EXPECT_EQ(servers.state(folder.path()).kind, Kind::Starting);
        ASSERT_TRUE(settles(servers, folder.path(), c.kind));
        if (!c.text.isEmpty())
            EXPECT_EQ(servers.state(folder.path()).text, c.text);
        else
            EXPECT_TRUE(servers.state(folder.path()).text.contains(QLatin1String("not found")))
                << servers.state(folder.path()).text.toStdString();
        // Once the process has ended, the folder has no group.
        EXPECT_EQ(servers.groupOf(folder.path()), 0);
    }
}

TEST(DevServers, TheFirstPrintedAddressMakesItRunningWithoutAProbe)
{
    QTemporaryDir folder;
    DevServers servers;
    // Progress lines come first, their colours and spaces gone; an install says so at once.
    const QString command
        = QStringLiteral("printf '\\033[2mbundling\\033[0m   the   app\\n'; sleep 0.3; exec %1 serve 0")
              .arg(quoted(child()));
    // The folder written with "/./" names the same server as the plain path.
    servers.start(folder.path() + QStringLiteral("/./"),
        DevServers::Launch { command, true, std::nullopt, {} }, std::nullopt);
    EXPECT_EQ(servers.state(folder.path()).text, QStringLiteral("Installing packages…"));
    ASSERT_TRUE(test::waitFor(
        [&] { return servers.state(folder.path()).text == QLatin1String("bundling the app"); }));
    ASSERT_TRUE(settles(servers, folder.path(), Kind::Running));
    const QUrl address = servers.state(folder.path()).address;
    EXPECT_EQ(address.host(), QStringLiteral("localhost"));
    EXPECT_GT(address.port(), 0);
    // The address came from the output, so no probe was sent.
    EXPECT_EQ(servers.probesSent(), 0);
    EXPECT_EQ(servers.command(folder.path()), command);

    // One server per folder, whichever way the folder is written.
    const qint64 group = servers.groupOf(folder.path());
    // The folder written as "x/.." is the same folder, and a start while one runs is ignored: same
    // group, still Running.
    servers.start(
        QDir(folder.path()).filePath(QStringLiteral("x/..")), launch(QStringLiteral("exit 3")), std::nullopt);
    EXPECT_EQ(servers.groupOf(folder.path()), group);
    EXPECT_EQ(servers.state(folder.path()).kind, Kind::Running);

    // A stop is idle at once, and stays so when the exit comes; a start before the old
    // server has gone is ignored.
    servers.stop(folder.path());
    EXPECT_EQ(servers.state(folder.path()).kind, Kind::Idle);
    // This "exit 3" never runs, because the old group is still there.
    servers.start(folder.path(), launch(QStringLiteral("exit 3")), std::nullopt);
    EXPECT_EQ(servers.groupOf(folder.path()), group);
    ASSERT_TRUE(test::waitFor([&] { return servers.groupOf(folder.path()) == 0; }));
    EXPECT_EQ(servers.state(folder.path()).kind, Kind::Idle);
    EXPECT_FALSE(ChildProcess::groupRuns(pid_t(group)));
}

TEST(DevServers, AProbeAnswerMakesItRunningAtTheExpectedAddress)
{
    QTemporaryDir folder;
    // The third field caps the tries, as the later three-try case shows.
    DevServers servers(
        DevServers::Probing { std::chrono::milliseconds(100), std::chrono::milliseconds(500), 50 });
    const quint16 port = freePort();
    const QUrl expected(QStringLiteral("http://localhost:%1/index.html").arg(port));
    servers.start(folder.path(),
        launch(QStringLiteral("sleep 0.3; exec %1 quiet %2").arg(quoted(child())).arg(port)), expected);
    ASSERT_TRUE(settles(servers, folder.path(), Kind::Running));
    // The address is the expected URL in full, path included, not one rebuilt from the port.
    EXPECT_EQ(servers.state(folder.path()).address, expected);
    EXPECT_GE(servers.probesSent(), 1);
    servers.stop(folder.path());
    // Waiting until the group is gone ends the server before its folder is removed at scope end.
    ASSERT_TRUE(test::waitFor([&] { return servers.groupOf(folder.path()) == 0; }));
}

TEST(DevServers, AServerThatNeverAnswersIsGivenUpWithItsLastLine)
{
    QTemporaryDir folder;
    // The tries start once the server's process exists, and are spread enough for its
    // first line to arrive before the last one.
    DevServers servers(
        DevServers::Probing { std::chrono::milliseconds(250), std::chrono::milliseconds(200), 3 });
    const quint16 port = freePort();
    servers.start(folder.path(),
        launch(
            QStringLiteral("echo waiting for the bundler; exec %1 mute %2").arg(quoted(child())).arg(port)),
        QUrl(QStringLiteral("http://localhost:%1/").arg(port)));
    ASSERT_TRUE(settles(servers, folder.path(), Kind::Failed));
    const DevServers::State state = servers.state(folder.path());
    // The failure text names the host, port and try count and ends with the server's last output
    // line.
    EXPECT_TRUE(state.unanswered);
    EXPECT_EQ(state.text,
        QStringLiteral(
            "It didn't answer at localhost:%1 after 3 tries. Its last line: waiting for the bundler")
            .arg(port));
    EXPECT_EQ(servers.probesSent(), 3);
    const qint64 first = servers.groupOf(folder.path());
    // Giving up leaves the silent server's group running.
    EXPECT_GT(first, 0);

    // Probing is over: nothing more is sent.
    QTest::qWait(400);
    EXPECT_EQ(servers.probesSent(), 3);

    // Starting it again ends the silent one and starts a new one.
    servers.start(folder.path(), launch(sleeper("pid", false)), std::nullopt);
    EXPECT_EQ(servers.state(folder.path()).kind, Kind::Starting);
    ASSERT_TRUE(test::waitFor([&] {
        const qint64 group = servers.groupOf(folder.path());
        return group > 0 && group != first;
    }));
    EXPECT_FALSE(ChildProcess::groupRuns(pid_t(first)));
    const qint64 server = pidIn(folder, "pid");
    servers.stop(folder.path());
    ASSERT_TRUE(test::waitFor([&] { return !alive(server); }));
}

TEST(DevServers, AStoppedServerThatIgnoresTermIsKilledFourSecondsLater)
{
    QTemporaryDir folder;
    DevServers servers;
    servers.start(folder.path(), launch(sleeper("pid", true)), std::nullopt);
    const qint64 server = pidIn(folder, "pid");
    QElapsedTimer clock;
    clock.start();
    servers.stop(folder.path());
    EXPECT_EQ(servers.state(folder.path()).kind, Kind::Idle);
    QTest::qWait(3000);
    // TERM was ignored, so the server is still alive after three seconds and dies only after the
    // kill, at least 3.9 seconds after the stop.
    EXPECT_TRUE(alive(server));
    ASSERT_TRUE(test::waitFor([&] { return !alive(server); }, 3000));
    EXPECT_GE(clock.elapsed(), 3900);
    ASSERT_TRUE(test::waitFor([&] { return servers.groupOf(folder.path()) == 0; }));
    EXPECT_EQ(servers.state(folder.path()).kind, Kind::Idle);
}

TEST(DevServers, StopAllReturnsAtOnceAndEndsEveryServer)
{
    QTemporaryDir one;
    QTemporaryDir two;
    DevServers servers;
    servers.start(one.path(), launch(sleeper("pid", false)), std::nullopt);
    servers.start(two.path(), launch(sleeper("pid", true)), std::nullopt);
    const qint64 polite = pidIn(one, "pid");
    const qint64 stubborn = pidIn(two, "pid");
    QElapsedTimer clock;
    clock.start();
    servers.stopAll();
    // stopAll does not wait for exits; the process that ignores TERM dies only after the later
    // kill.
    EXPECT_LT(clock.elapsed(), 50);
    ASSERT_TRUE(test::waitFor([&] { return !alive(polite); }, 1000));
    ASSERT_TRUE(test::waitFor([&] { return !alive(stubborn); }, 6000));
    ASSERT_TRUE(test::waitFor(
        [&] { return servers.groupOf(one.path()) == 0 && servers.groupOf(two.path()) == 0; }, 8000));
    EXPECT_EQ(servers.state(one.path()).kind, Kind::Idle);
    EXPECT_EQ(servers.state(two.path()).kind, Kind::Idle);
}

TEST(DevServers, TheServerEndsWithTheProgramThatStartedIt)
{
    QTemporaryDir folder;
    QProcess program;
    // The helper, given a folder and a command, starts a server and prints "group N"; mid(6) skips
    // "group ".
    program.start(child(), { QStringLiteral("hold"), folder.path(), sleeper("pid", false) });
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(test::waitFor([&] { return program.canReadLine(); }, 20000));
    const QByteArray line = program.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("group ")) << line.toStdString();
    const pid_t group = pid_t(line.mid(6).toLongLong());
    const qint64 server = pidIn(folder, "pid");
    ASSERT_TRUE(alive(server));

    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::waitFor([&] { return !alive(server); }, 1500));
    EXPECT_LT(clock.elapsed(), test::patient(1500));
    ASSERT_TRUE(test::waitFor([&] { return !ChildProcess::groupRuns(group); }, 6000));
}

TEST(DevServers, TheWrapperIsNotFooledByAReusedProcessID)
{
    // The wrapper is told that the program is process 1, which lives but isn't its parent:
    // as a crashed program's reused process id would be. It ends its server within a second.
    QTemporaryDir folder;
    // The wrapped command runs under /bin/sh -c in the folder with BuildProcess's environment.
    BuildProcess wrapper(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), DevServers::watched(sleeper("pid", false), 1) }, folder.path(),
        BuildProcess::environment());
    // Atomic because the launch callback writes it while the polling lambda reads it.
    std::atomic<bool> ended = false;
    wrapper.launch({}, [&ended](int, const QString&) { ended = true; });
    const qint64 server = pidIn(folder, "pid");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::waitFor([&] { return !alive(server); }, 2000));
    EXPECT_LT(clock.elapsed(), test::patient(2000));
    // The wrapper itself exits once its server has ended.
    ASSERT_TRUE(test::waitFor([&] { return ended.load(); }, 8000));
}

} // namespace
} // namespace qh
