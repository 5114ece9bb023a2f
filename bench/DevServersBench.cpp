// From a dev server's start to "running" in the registry, against the server's own time to
// print its address (the floor: the same wrapper and server run as a bare child process,
// timed when the line reaches the reader). The registry reads the address from that line,
// so the difference is only the hand-over to the GUI thread. Target: ratio <= 1.05.
#include "BuildMode/BuildProcess.h"
#include "BuildMode/DevServers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

QCoreApplication& devServersBenchApp()
{
    static int argc = 1;
    static char name[] = "quillhaven_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

QString serverCommand()
{
    return QStringLiteral("exec '%1' serve 0").arg(QStringLiteral(QH_DEV_SERVER_CHILD));
}

// The server run bare: start to its address line on the reading thread.
Clock::duration ownTimeToPrint(const QString& folder)
{
    std::atomic<Clock::time_point::rep> printed { 0 };
    std::atomic<bool> ended { false };
    qh::BuildProcess process(QStringLiteral("/bin/sh"),
        qh::DevServers::wrapperArguments(serverCommand(), QCoreApplication::applicationPid()), folder,
        qh::BuildProcess::environment());
    const Clock::time_point start = Clock::now();
    process.launch(
        [&printed](const QString& line) {
            if (printed.load() == 0 && qh::DevServerPlan::address(line))
                printed = Clock::now().time_since_epoch().count();
        },
        [&ended](int, const QString&) { ended = true; });
    while (printed.load() == 0 && !ended.load())
        QThread::usleep(50);
    const Clock::duration took = Clock::time_point(Clock::duration(printed.load())) - start;
    process.stop();
    while (!ended.load())
        QThread::msleep(5);
    return took;
}

// The same server through the registry: start to "running".
Clock::duration registryTime(const QString& folder, int& probes)
{
    qh::DevServers servers;
    const Clock::time_point start = Clock::now();
    // As the pane asks: with the address it shows, which is probed only a second later.
    servers.start(folder, qh::DevServers::Launch { serverCommand(), false, std::nullopt, {} },
        QUrl(QStringLiteral("http://localhost:1/")));
    while (servers.state(folder).kind == qh::DevServers::State::Kind::Starting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const Clock::duration took = Clock::now() - start;
    probes += servers.probesSent();
    servers.stop(folder);
    while (servers.groupOf(folder) != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return took;
}

void BM_DevServerRunningAfterItsAddress(benchmark::State& state)
{
    devServersBenchApp();
    QTemporaryDir folder;
    Clock::duration registry {};
    Clock::duration floor {};
    int probes = 0;
    int rounds = 0;
    for (auto _ : state) {
        floor += ownTimeToPrint(folder.path());
        registry += registryTime(folder.path(), probes);
        ++rounds;
    }
    const auto ms = [rounds](Clock::duration span) {
        return std::chrono::duration<double, std::milli>(span).count() / rounds;
    };
    state.counters["ratio"] = double(registry.count()) / double(floor.count());
    state.counters["runningMs"] = ms(registry);
    state.counters["ownPrintMs"] = ms(floor);
    state.counters["probesSent"] = probes;
}
BENCHMARK(BM_DevServerRunningAfterItsAddress)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
