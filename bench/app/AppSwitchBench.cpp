#include "App/AppModel.h"
#include "App/AppPrompts.h"
#include "BenchLibrary.h"
#include "BigDeck.h"
#include "Session/ProjectSession.h"
#include "Store/ProjectStore.h"
#include "support/KeychainInMemory.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

// Switching from a small deck to a deck of 10,000 cards in a library of 200 decks: the
// old deck's save flushed, the big one loaded and its session made. Reported; ratio
// against loading that deck from the library alone, measured in the same run.
void BM_SwitchToLargeDeck(benchmark::State& state)
{
    bench::BenchLibrary library;
    const Project big = bench::bigDeck(10'000);
    QList<Project> decks;
    for (int i = 0; i < 199; ++i) {
        decks.append(bench::bigDeck(20));
        decks.back().name = QStringLiteral("Deck %1").arg(i);
    }
    const QUuid small = decks.back().id;
    decks.append(big);
    library.seed(decks);
    std::unique_ptr<AppModel> model = library.openApp();
    AppModel& app = *model;
    const double floorSeconds = bench::BenchLibrary::loadSeconds(app, big.id);

    double switchSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::BenchLibrary::openAndWait(app, small);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        bench::BenchLibrary::openAndWait(app, big.id);
        switchSeconds += timer.nsecsElapsed() / 1e9;
    }
    switchSeconds /= double(state.iterations());
    state.counters["switch_ms"] = switchSeconds * 1e3;
    state.counters["load_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = switchSeconds / floorSeconds;
}
BENCHMARK(BM_SwitchToLargeDeck)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
