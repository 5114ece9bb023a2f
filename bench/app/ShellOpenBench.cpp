#include "App/AppModel.h"
#include "BenchLibrary.h"
#include "BigDeck.h"
#include "Canvas/CanvasWidget.h"
#include "Desktop/DesktopSettings.h"
#include "Shell/RootView.h"
#include "Shell/SessionView.h"
#include "Store/ProjectStore.h"
#include "support/KeychainInMemory.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

// Opening a deck of 10,000 cards in the main window until its first frame is painted:
// the library load, the session, a fresh deck view with its layers, the table's scene
// (built on a worker for a deck this large), and one paint of the whole window with the
// cards. Reported; ratio against loading that deck from the library alone, measured in
// the same run.
void BM_OpenLargeDeckToFirstFrame(benchmark::State& state)
{
    bench::BenchLibrary library;
    const Project big = bench::bigDeck(10'000);
    const Project small = bench::bigDeck(20);
    library.seed({ small, big });
    std::unique_ptr<AppModel> model = library.openApp();
    AppModel& app = *model;
    app.setShowSplash(false);
    DesktopSettings desktop;
    RootView root(app, desktop, library.clock);
    root.resize(1360, 841);

    const double floorSeconds = bench::BenchLibrary::loadSeconds(app, big.id);

    double openSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::BenchLibrary::openAndWait(app, small.id);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        bench::BenchLibrary::openAndWait(app, big.id);
        if (auto* canvas = root.sessionView() ? root.sessionView()->findChild<CanvasWidget*>() : nullptr) {
            while (canvas->sceneAway())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        benchmark::DoNotOptimize(root.grab());
        openSeconds += timer.nsecsElapsed() / 1e9;
    }
    openSeconds /= double(state.iterations());
    state.counters["open_ms"] = openSeconds * 1e3;
    state.counters["load_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = openSeconds / floorSeconds;
}
BENCHMARK(BM_OpenLargeDeckToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
