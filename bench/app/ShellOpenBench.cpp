#include "App/AppModel.h"
#include "BigDeck.h"
#include "Design/DesktopSettings.h"
#include "Session/ManualClock.h"
#include "Shell/RootView.h"
#include "SilentPrompts.h"
#include "Store/KeychainInMemory.h"
#include "Store/ProjectStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

// Opening a deck of 10,000 cards in the main window until its first frame is painted:
// the library load, the session, a fresh deck view with its layers, and one paint of the
// whole window. Reported; ratio against loading that deck from the library alone,
// measured in the same run.
void BM_OpenLargeDeckToFirstFrame(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Library.sqlite");
    const QByteArray previous = qgetenv("QUILLHAVEN_LIBRARY");
    qputenv("QUILLHAVEN_LIBRARY", path.toUtf8());
    const Project big = bench::bigDeck(10'000);
    const Project small = bench::bigDeck(20);
    {
        auto store = ProjectStore::open(path);
        (void)(*store)->save(small);
        (void)(*store)->save(big);
    }
    KeychainInMemory keychain;
    bench::SilentPrompts prompts;
    ManualClock clock;
    AppModel app(AppEnvironment { false, folder.filePath("Settings.json"), keychain, prompts, clock });
    app.setShowSplash(false);
    DesktopSettings desktop;
    RootView root(app, desktop, clock);
    root.resize(1360, 841);

    QElapsedTimer floorTimer;
    floorTimer.start();
    const int floorRounds = 5;
    for (int i = 0; i < floorRounds; ++i)
        benchmark::DoNotOptimize(app.store()->load(big.id));
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    double openSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.open(small.id);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        app.open(big.id);
        benchmark::DoNotOptimize(root.grab());
        openSeconds += timer.nsecsElapsed() / 1e9;
    }
    openSeconds /= double(state.iterations());
    state.counters["open_ms"] = openSeconds * 1e3;
    state.counters["load_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = openSeconds / floorSeconds;
    qputenv("QUILLHAVEN_LIBRARY", previous);
}
BENCHMARK(BM_OpenLargeDeckToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
