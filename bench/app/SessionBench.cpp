#include "BigDeck.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Store/ProjectStore.h"
#include "Support/TimerClock.h"
#include "app/Session/SessionStage.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>

namespace qh {
namespace {

using bench::bigDeck;
using bench::someTime;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

class BenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return library; }
    void setSummaries(QList<ProjectSummary> list) override
    {
        summaries = std::move(list);
        ++summaryUpdates;
    }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }

    ProjectStore* library = nullptr;
    QList<ProjectSummary> summaries;
    int summaryUpdates = 0;
};

void retitle(ProjectSession& session, const QUuid& id, int round)
{
    SessionStage::change(session, QStringLiteral("Edit Card"), [&](Project& deck) {
        deck.cards.update(id, [&](Card& card) { card.title = QStringLiteral("Edited %1").arg(round); });
    });
}

// Undo keeps a whole deck per step, sharing every card it did not change: the heap
// that 60 steps of a 10,000-card deck hold, one edit each, over what one deck holds
// (the floor, measured in the same run): ratio <= 3.
void BM_UndoSnapshots(benchmark::State& state)
{
    BenchHost host;
    ManualClock clock;
    for (auto _ : state) {
        const size_t empty = heapInUse();
        Project deck = bigDeck(10'000);
        const size_t deckBytes = heapInUse() - empty;
        const QList<QUuid> ids = deck.cards.sortedKeys();
        ProjectSession session(std::move(deck), host, clock);
        const size_t opened = heapInUse();
        for (int i = 0; i < ProjectSession::undoLimit; ++i)
            retitle(session, ids[i * 97], i);
        const size_t snapshotBytes = heapInUse() - opened;
        state.counters["deck_MB"] = deckBytes / 1e6;
        state.counters["snapshots_MB"] = snapshotBytes / 1e6;
        state.counters["ratio"] = double(snapshotBytes) / double(deckBytes);
    }
}
BENCHMARK(BM_UndoSnapshots)->Iterations(1)->Unit(benchmark::kMillisecond);

// One edit through the funnel (copy, stale test, stamp, assignment, undo step, save
// and tidy scheduled) on 10,000 cards; the floor is copying the deck and changing
// one card, measured in the same run.
void BM_EditThroughFunnel(benchmark::State& state)
{
    BenchHost host;
    ManualClock clock;
    Project deck = bigDeck(10'000);
    const QList<QUuid> ids = deck.cards.sortedKeys();
    ProjectSession session(deck, host, clock);

    constexpr int floorRounds = 200;
    QElapsedTimer floorTimer;
    floorTimer.start();
    for (int i = 0; i < floorRounds; ++i) {
        Project copy = deck;
        copy.cards.update(
            ids[i % ids.size()], [&](Card& card) { card.title = QStringLiteral("Floor %1").arg(i); });
        benchmark::DoNotOptimize(copy);
        deck = std::move(copy);
    }
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    int round = 0;
    QElapsedTimer editTimer;
    editTimer.start();
    for (auto _ : state) {
        retitle(session, ids[round % ids.size()], round);
        ++round;
    }
    const double editSeconds = editTimer.nsecsElapsed() / 1e9 / double(state.iterations());
    state.counters["floor_us"] = floorSeconds * 1e6;
    state.counters["edit_us"] = editSeconds * 1e6;
    state.counters["ratio"] = editSeconds / floorSeconds;
}
BENCHMARK(BM_EditThroughFunnel)->Unit(benchmark::kMicrosecond);

// The longest gap between the ticks of a 1 ms timer on the GUI thread, counting the
// gaps that end once `from` holds, until `until` holds.
template<class From, class Until>
double longestGapMs(From from, Until until)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (from())
            longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(1);
    while (!until())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return longest / 1e6;
}

// The debounced save of a 10,000-card deck, from the edit until its completion and the
// project list are applied, must not stall the GUI thread: the longest gap of a 1 ms
// timer under 8 ms; ratio against the loop idling as long.
void BM_SaveStall(benchmark::State& state)
{
    QTemporaryDir folder;
    auto opened = ProjectStore::open(folder.filePath(QStringLiteral("Library.sqlite")));
    if (!opened) {
        state.SkipWithError("no library");
        return;
    }
    std::unique_ptr<ProjectStore> store = std::move(*opened);
    BenchHost host;
    host.library = store.get();
    TimerClock clock;
    Project deck = bigDeck(10'000);
    const QList<QUuid> ids = deck.cards.sortedKeys();
    ProjectSession session(std::move(deck), host, clock);
    // The first write of the whole deck, before measuring.
    const auto always = [] { return true; };
    longestGapMs(always, [&] { return host.summaryUpdates > 0; });

    double stall = 0;
    double idle = 0;
    int round = 0;
    for (auto _ : state) {
        const int updates = host.summaryUpdates;
        const qint64 generation = session.saveGeneration();
        retitle(session, ids[round * 31 % ids.size()], round);
        ++round;
        QElapsedTimer took;
        took.start();
        stall = std::max(stall,
            longestGapMs([&] { return session.saveGeneration() > generation; },
                [&] { return host.summaryUpdates > updates; }));
        const qint64 span = took.elapsed();
        QElapsedTimer waited;
        waited.start();
        idle = std::max(idle, longestGapMs(always, [&] { return waited.elapsed() >= span; }));
    }
    state.counters["stall_ms"] = stall;
    state.counters["idle_ms"] = idle;
    state.counters["ratio"] = stall / idle;
}
BENCHMARK(BM_SaveStall)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
