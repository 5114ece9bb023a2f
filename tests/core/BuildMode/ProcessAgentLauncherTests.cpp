#include "BuildMode/ProcessAgentLauncher.h"
#include "Support/ThreadGuard.h"
#include "Support/ThreadPoolRunner.h"
#include "Support/TimerClock.h"
#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <thread>

namespace qh::test {

namespace {

// Whether the process the agent wrote its id to still exists (reaped ones do not).
bool agentAlive(const QString& pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(file.readAll().trimmed().toLong());
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

} // namespace

// Real agent programs started through the real manager, with the GUI thread guarded: the
// test's thread stands for the GUI thread, and every wait made on it is recorded.
class ProcessAgentLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const std::thread::id self = std::this_thread::get_id();
        ThreadGuard::install([self] { return std::this_thread::get_id() == self; });
        ThreadGuard::setViolationHook(
            [this](const char* what) { violations.append(QString::fromUtf8(what)); });
    }
    void TearDown() override
    {
        ThreadGuard::setViolationHook({});
        ThreadGuard::install({});
    }

    // An agent program: a shell script that writes its process id to `pidFile`, then `body`.
    QString agent(const QString& body, bool executable = true)
    {
        const QString path = folder.filePath(QStringLiteral("agent"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\necho $$ > '" + pidFile().toUtf8() + "'\n" + body.toUtf8() + '\n');
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
        return path;
    }
    QString pidFile() const { return folder.filePath(QStringLiteral("agent.pid")); }

    BuildManager::Job job(const QString& binary)
    {
        BuildManager::Job made = buildJob(rig, 2, folder.path());
        made.binary = binary;
        return made;
    }

    // Runs the event loop until `done` or ten seconds have passed.
    static bool until(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(test::patient(10000));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents();
        }
        return done();
    }

    QTemporaryDir folder;
    QStringList violations;
    // The manager's parts are real where it meets the system; the deck stays in memory.
    struct Rig : ManagerRig {
        ProcessAgentLauncher processes;
        TimerClock timers;
        ThreadPoolRunner pool { 2 };
        std::optional<BuildRun> finished;
        Rig()
        {
            BuildManager::Services services;
            services.deck = &deck;
            services.launcher = &processes;
            services.clock = &timers;
            services.runner = &pool;
            services.finished = [this](const QUuid&, const BuildRun& run) { finished = run; };
            manager = std::make_unique<BuildManager>(std::move(services));
        }
        ~Rig() { manager.reset(); }
    } rig;
};

TEST_F(ProcessAgentLaunch, ARunStartsItsAgentWithoutTheGuiThreadWaiting)
{
    rig.manager->enqueue(job(agent(QStringLiteral("cat > /dev/null\necho '")
        + claudeReport("Tide", "Wrote it.") + QStringLiteral("'"))));
    ASSERT_TRUE(until([this] { return rig.finished.has_value(); }));
    EXPECT_EQ(violations, QStringList());
    EXPECT_EQ(rig.finished->status, BuildRun::Status::Done);
    EXPECT_EQ(storedCard(rig, 2).title, QStringLiteral("Tide"));
    EXPECT_EQ(rig.manager->liveCount(), 0);
}

TEST_F(ProcessAgentLaunch, AProgramThatCannotStartFailsItsRunAfterTheLaunchReturned)
{
    rig.manager->enqueue(job(agent(QStringLiteral("echo never"), false)));
    ASSERT_TRUE(until([this] { return rig.finished.has_value(); }));
    EXPECT_EQ(violations, QStringList());
    EXPECT_EQ(rig.finished->status, BuildRun::Status::Failed);
    EXPECT_TRUE(rig.finished->error.value_or(QString()).contains(QStringLiteral("Couldn't start"))
        || rig.finished->errorDetail.value_or(QString()).contains(QStringLiteral("Couldn't start")))
        << rig.finished->error.value_or(QString()).toStdString();
    EXPECT_FALSE(QFile::exists(pidFile()));
}

// The stop comes as soon as the launch has returned, while the spawn is on its way: the
// child never starts or is stopped, and the run ends as stopped either way.
TEST_F(ProcessAgentLaunch, AStopWhileTheStartIsInFlightStillStopsTheChild)
{
    const BuildManager::Job started = job(agent(QStringLiteral("exec sleep 30")));
    rig.manager->enqueue(started);
    ASSERT_TRUE(until([&] {
        const LiveBuild* live = rig.manager->live(started.cardID);
        return live && live->activity.value_or(QString()).startsWith(QStringLiteral("Starting"));
    }));
    rig.manager->stop(started.cardID);
    ASSERT_TRUE(until([this] { return rig.finished.has_value(); }));
    EXPECT_EQ(violations, QStringList());
    EXPECT_EQ(rig.finished->status, BuildRun::Status::Stopped);
    EXPECT_FALSE(agentAlive(pidFile()));
}

TEST_F(ProcessAgentLaunch, ABuildProcessStoppedBeforeItsSpawnNeverLeavesAChild)
{
    // The environment is put together on the spawn thread, as the launcher has it: reading
    // the login shell's search path here would be a wait on the guarded thread.
    BuildProcess process(agent(QStringLiteral("exec sleep 30")), {}, folder.path(), {}, {},
        BuildProcess::Environment::ExtraEntries);
    std::atomic<int> code { 0 };
    process.launch({}, [&code](int exit, const QString&) { code = exit; });
    process.stop();
    ASSERT_TRUE(until([&code] { return code != 0; }));
    EXPECT_EQ(code, 128 + SIGINT);
    EXPECT_FALSE(agentAlive(pidFile()));
    EXPECT_EQ(violations, QStringList());
}

} // namespace qh::test
