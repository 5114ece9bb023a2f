#include "App/AppModel.h"
#include "App/AppPrompts.h"
#include "BigDeck.h"
#include "Session/ManualClock.h"
#include "Session/ProjectSession.h"
#include "SilentPrompts.h"
#include "Store/KeychainInMemory.h"
#include "Store/ProjectStore.h"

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
    QTemporaryDir folder;
    const QString path = folder.filePath("Library.sqlite");
    const QByteArray previous = qgetenv("QUILLHAVEN_LIBRARY");
    qputenv("QUILLHAVEN_LIBRARY", path.toUtf8());
    const Project big = bench::bigDeck(10'000);
    QUuid small;
    {
        auto store = ProjectStore::open(path);
        for (int i = 0; i < 199; ++i) {
            Project deck = bench::bigDeck(20);
            deck.name = QStringLiteral("Deck %1").arg(i);
            (void)(*store)->save(deck);
            small = deck.id;
        }
        (void)(*store)->save(big);
    }
    KeychainInMemory keychain;
    bench::SilentPrompts prompts;
    ManualClock clock;
    AppModel app(AppEnvironment { false, folder.filePath("Settings.json"), keychain, prompts, clock });

    QElapsedTimer floorTimer;
    floorTimer.start();
    const int floorRounds = 5;
    for (int i = 0; i < floorRounds; ++i)
        benchmark::DoNotOptimize(app.store()->load(big.id));
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    double switchSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.open(small);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        app.open(big.id);
        switchSeconds += timer.nsecsElapsed() / 1e9;
    }
    switchSeconds /= double(state.iterations());
    state.counters["switch_ms"] = switchSeconds * 1e3;
    state.counters["load_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = switchSeconds / floorSeconds;
    qputenv("QUILLHAVEN_LIBRARY", previous);
}
BENCHMARK(BM_SwitchToLargeDeck)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
