#include "App/AppModel.h"
#include "App/Preferences.h"
#include "BenchLibrary.h"
#include "BigDeck.h"
#include "BuildMode/AgentLauncher.h"
#include "BuildMode/BuildManager.h"
#include "BuildSide/BuildController.h"
#include "Session/ProjectSession.h"
#include "StallWatch.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>

namespace qh {
namespace {

// Agents that start at once and end when stopped; counts the launches.
class CountingLauncher final : public AgentLauncher {
public:
    class Run final : public Process {
    public:
        explicit Run(BuildProcess::ExitHandler exit)
            : m_exit(std::move(exit))
        {
        }
        void stop() override { end(); }
        void terminateNow() override { end(); }

    private:
        void end()
        {
            if (auto exit = std::exchange(m_exit, {}))
                exit(-1, QString());
        }
        BuildProcess::ExitHandler m_exit;
    };

    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand&, const QString&,
        BuildProcess::LineHandler, BuildProcess::ExitHandler exit) override
    {
        ++(*launches);
        return std::shared_ptr<Process>(std::make_shared<Run>(std::move(exit)));
    }

    std::shared_ptr<int> launches = std::make_shared<int>(0);
};

// The program with one deck of `count` cards open, its workspace a folder of its own,
// Claude Code installed and consent given, and the build side over a counting launcher.
struct BuildDesk {
    explicit BuildDesk(int count)
    {
        Project deck = bench::bigDeck(count);
        deck.workspace = workspace.path();
        for (const QUuid& id : deck.cards.keys())
            deck.cards.update(id, [](Card& card) {
                card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
                card.metrics = Card::currentMetrics;
                card.userPositioned = card.origin != CardOrigin::Root;
            });
        ids = deck.cards.keys();
        library.seed({ deck });
        AgentPrograms agents = AgentPrograms::none();
        agents.find = [](AgentKind kind) -> std::optional<QString> {
            if (kind != AgentKind::ClaudeCode)
                return std::nullopt;
            return QStringLiteral("/opt/agents/claude");
        };
        app = library.openApp(true, agents);
        app->prefs().setBuildConsented(true);
        app->prefs().setBuildAccess(BuildAccess::Edit);
        auto counting = std::make_unique<CountingLauncher>();
        launches = counting->launches;
        builds = std::make_unique<BuildController>(*app, std::move(counting));
    }

    // "Build this" on the next card until its agent launched; the time the GUI thread was
    // busy over that stretch, its idle waits for events left out, in seconds.
    double start(bench::StallWatch& watch)
    {
        const int before = *launches;
        const QUuid card = ids[next++ % ids.size()];
        watch.span(QStringLiteral("Build this"), [&] { app->session()->buildThis(card); });
        watch.runUntil([&] { return *launches > before; });
        return watch.busyMs() / 1000;
    }
    // Stops the run and waits until it is gone.
    void stop()
    {
        for (const LiveBuild& live : builds->manager().running())
            builds->manager().stop(live.id);
        bench::BenchLibrary::waitFor([&] { return builds->manager().liveCount() == 0; });
    }

    bench::BenchLibrary library;
    QTemporaryDir workspace;
    QList<QUuid> ids;
    int next = 1;
    std::unique_ptr<AppModel> app;
    std::shared_ptr<int> launches;
    std::unique_ptr<BuildController> builds;
};

// Starting a build from a card of a deck of 10,000 cards, from the command to the agent's
// launch: the time the GUI thread was busy (the least of the runs) against the same on a
// deck of 12 cards, measured
// in the same run (`ratio`), and the longest stretch the GUI thread was busy without a
// break over that time (`longest_stall_ms`; what fills a stretch longer than a frame goes
// to standard error). Each run is stopped, and gone, before the next starts.
void BM_StartBuildOnLargeDeck(benchmark::State& state)
{
    BuildDesk small(12);
    BuildDesk large(10'000);
    // The least of each over the runs: what the start costs, with the least of the
    // machine's other work in it.
    double smallSeconds = std::numeric_limits<double>::max();
    double largeSeconds = std::numeric_limits<double>::max();
    double longest = 0;
    for (auto _ : state) {
        {
            bench::StallWatch floorWatch;
            smallSeconds = std::min(smallSeconds, small.start(floorWatch));
        }
        small.stop();
        {
            bench::StallWatch watch;
            largeSeconds = std::min(largeSeconds, large.start(watch));
            longest = std::max(longest, watch.longestMs());
            QTextStream(stderr) << "starting a build on 10,000 cards: longest GUI-thread stall "
                                << QString::number(watch.longestMs(), 'f', 1) << " ms\n"
                                << watch.report();
        }
        large.stop();
    }
    state.counters["gui_ms_12"] = smallSeconds * 1000;
    state.counters["gui_ms_10000"] = largeSeconds * 1000;
    state.counters["ratio"] = largeSeconds / smallSeconds;
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_StartBuildOnLargeDeck)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
