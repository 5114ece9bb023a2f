#include "App/AppModel.h"
#include "App/Preferences.h"
#include "BuildSide/BuildState.h"
#include "BuildUI/BuildPanel.h"
#include "BuildUI/RunList.h"
#include "BuildUI/RunTick.h"
#include "Session/ProjectSession.h"
#include "Support/TimerClock.h"

#include "../ThreadClock.h"
#include "BenchLibrary.h"
#include "BigDeck.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace qh {
namespace {

QList<LiveBuild> liveBuilds(int count, BuildRun::Status status, const QDateTime& now)
{
    QList<LiveBuild> builds;
    for (int i = 0; i < count; ++i) {
        LiveBuild build;
        build.id = QUuid::createUuid();
        build.projectID = QUuid::createUuid();
        build.deckName = QStringLiteral("Deck %1").arg(i % 7);
        build.label = QStringLiteral("Build the tide page, take %1").arg(i);
        build.run.status = status;
        build.run.startedAt = now.addSecs(-(i * 37 % 4000));
        builds.append(build);
    }
    return builds;
}

// Processor seconds of this thread for the pill's popover list over `builds`, from its
// opening until `seconds` later, the event loop running meanwhile.
double popoverSeconds(const QList<LiveBuild>& runs, RunTick& tick, int seconds)
{
    BuildState builds;
    builds.setRuns(runs);
    const double start = bench::threadSeconds();
    QWidget window;
    auto* list = new RunList(builds, DeckTheme::paperLight(), tick, {}, {}, &window);
    list->setFixedWidth(302);
    window.resize(330, list->sizeHint().height() + 28);
    list->move(14, 14);
    window.show();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return bench::threadSeconds() - start;
}

// The pill's popover with 50 running builds, each clock following the one shared
// second hand and each dot pulsing on the shared beat, for 10 seconds, against the same
// popover with 50 queued builds, which show no clock and no pulse. ratio = the running
// list's processor time / the queued list's, both counted from the opening; at most 1.3.
// still_cpu_s is the running list with its dots still (Reduce Motion), for comparison.
void BM_BuildingPillClocks(benchmark::State& state)
{
    TimerClock clock;
    RunTick tick(clock);
    RunTick stillTick(clock);
    stillTick.setReduceMotion(true);
    const int seconds = int(state.range(0));
    double running = 0;
    double queued = 0;
    double still = 0;
    // One short opening first, so that neither list pays for the first drawing of its
    // fonts and styles.
    popoverSeconds(liveBuilds(50, BuildRun::Status::Running, clock.now()), tick, 1);
    for (auto _ : state) {
        queued = popoverSeconds(liveBuilds(50, BuildRun::Status::Queued, clock.now()), tick, seconds);
        running = popoverSeconds(liveBuilds(50, BuildRun::Status::Running, clock.now()), tick, seconds);
        still = popoverSeconds(liveBuilds(50, BuildRun::Status::Running, clock.now()), stillTick, seconds);
    }
    state.counters["running_cpu_s"] = running;
    state.counters["queued_cpu_s"] = queued;
    state.counters["still_cpu_s"] = still;
    state.counters["ratio"] = queued > 0 ? running / queued : 0;
}
BENCHMARK(BM_BuildingPillClocks)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the build panel (made, laid out and drawn) on a deck of 10,000 cards against a
// deck of one card: the panel reads the deck's starting card and the focus, never every
// card. ratio = the median opening on the big deck / the median on the small one; at
// most 1.2.
void BM_BuildPanelOpenOnABigDeck(benchmark::State& state)
{
    bench::BenchLibrary library;
    const Project big = bench::bigDeck(10'000);
    const Project small = bench::bigDeck(1);
    library.seed({ big, small });
    AgentPrograms agents = AgentPrograms::none();
    agents.find = [](AgentKind kind) -> std::optional<QString> {
        if (kind == AgentKind::ClaudeCode)
            return QStringLiteral("/usr/local/bin/claude");
        return std::nullopt;
    };
    std::unique_ptr<AppModel> app = library.openApp(true, agents);
    for (const AgentKind kind : Preferences::builders())
        app->prefs().seekBuildPath(kind);
    bench::BenchLibrary::waitFor([&] {
        return std::all_of(Preferences::builders().cbegin(), Preferences::builders().cend(),
            [&](AgentKind kind) { return app->prefs().knownBuildPath(kind).has_value(); });
    });
    RunTick tick(library.clock);
    BuildState builds;
    const auto openings = [&](const Project& deck) {
        bench::BenchLibrary::openAndWait(*app, deck.id);
        QList<double> times;
        for (int i = 0; i < 15; ++i) {
            const double start = bench::threadSeconds();
            BuildPanel panel(
                *app->session(), app->prefs(), builds, tick, DeckTheme::paperLight(), {}, {}, [] {});
            panel.adjustSize();
            benchmark::DoNotOptimize(panel.grab());
            times.append(bench::threadSeconds() - start);
        }
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    double onBig = 0;
    double onSmall = 0;
    for (auto _ : state) {
        onSmall = openings(small);
        onBig = openings(big);
    }
    state.counters["big_ms"] = onBig * 1000;
    state.counters["small_ms"] = onSmall * 1000;
    state.counters["ratio"] = onSmall > 0 ? onBig / onSmall : 0;
}
BENCHMARK(BM_BuildPanelOpenOnABigDeck)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace qh
