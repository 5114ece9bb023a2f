#include "BigDeck.h"
#include "BuildSide/PageVersions.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "app/Session/SessionStage.h"
#include "support/ManualClock.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

using bench::bigDeck;
using bench::someTime;

class BuildBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

// A 10,000-card deck whose every tenth card is a build card, 1,000 runs over 20 folders,
// each done with a snapshot after it and started a minute after the one before.
Project buildDeck(QList<QUuid>& builds)
{
    Project deck = bigDeck(10'000);
    const QList<QUuid> ids = deck.cards.sortedKeys();
    for (int i = 0; i < 1'000; ++i) {
        const QUuid id = ids[i * 10];
        deck.cards.update(id, [&](Card& card) {
            card.build = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/bench/site-%1").arg(i % 20),
                QStringLiteral("Build it"), BuildRun::Status::Done, someTime.addSecs(i * 60), std::nullopt,
                std::nullopt, BuildAccess::Edit);
            card.build->after = QStringLiteral("after-%1").arg(i);
        });
        builds.append(id);
    }
    return deck;
}

// The page version of all 1,000 build cards drawn after a change of the deck, against
// one pass over the 10,000 cards reading each run (the floor, measured in the same run):
// ratio <= 3.
void BM_PageVersionsOfEveryBuildCard(benchmark::State& state)
{
    QList<QUuid> builds;
    Project deck = buildDeck(builds);
    const QList<QUuid> ids = deck.cards.sortedKeys();
    PageVersions versions;

    constexpr int floorRounds = 50;
    QElapsedTimer floorTimer;
    floorTimer.start();
    for (int round = 0; round < floorRounds; ++round) {
        qint64 seen = 0;
        for (const Card& card : deck.cards)
            if (card.build && card.build->status == BuildRun::Status::Done && !card.build->folder.isEmpty())
                seen += card.build->startedAt.toSecsSinceEpoch() & 1;
        benchmark::DoNotOptimize(seen);
    }
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    int round = 0;
    qint64 shown = 0;
    qint64 drawNanos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A change of the deck: the next drawing indexes it anew.
        deck.cards.update(
            ids[1 + round % 9], [&](Card& card) { card.title = QStringLiteral("Changed %1").arg(round); });
        ++round;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (const QUuid& id : builds)
            shown += versions.version(deck, id).has_value();
        drawNanos += timer.nsecsElapsed();
    }
    benchmark::DoNotOptimize(shown);
    const double drawSeconds = drawNanos / 1e9 / double(state.iterations());
    state.counters["floor_us"] = floorSeconds * 1e6;
    state.counters["draw_us"] = drawSeconds * 1e6;
    state.counters["ratio"] = drawSeconds / floorSeconds;
}
BENCHMARK(BM_PageVersionsOfEveryBuildCard)->Iterations(50)->Unit(benchmark::kMicrosecond);

// One streamed step of a run (its page) applied to the open 10,000-card deck, against
// one card's title changed without an undo step (the floor, in the same run): ratio <= 1.5.
void BM_ApplyBuildStep(benchmark::State& state)
{
    BuildBenchHost host;
    ManualClock clock;
    QList<QUuid> builds;
    Project deck = buildDeck(builds);
    const QList<QUuid> ids = deck.cards.sortedKeys();
    ProjectSession session(std::move(deck), host, clock);
    const QUuid running = builds.front();
    SessionStage::buildWrites(session).applyBuild(
        running, false, [](Card& card) { card.build->status = BuildRun::Status::Running; });

    constexpr int floorRounds = 200;
    QElapsedTimer floorTimer;
    floorTimer.start();
    for (int i = 0; i < floorRounds; ++i)
        SessionStage::changeWithoutUndo(session, [&](Project& changed) {
            changed.cards.update(
                ids[1 + i % 9], [&](Card& card) { card.title = QStringLiteral("Floor %1").arg(i); });
        });
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    int round = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        SessionStage::buildWrites(session).applyBuild(running, false,
            [&](Card& card) { card.build->preview = QStringLiteral("page-%1.html").arg(round); });
        ++round;
    }
    const double stepSeconds = timer.nsecsElapsed() / 1e9 / double(state.iterations());
    state.counters["floor_us"] = floorSeconds * 1e6;
    state.counters["step_us"] = stepSeconds * 1e6;
    state.counters["ratio"] = stepSeconds / floorSeconds;
}
BENCHMARK(BM_ApplyBuildStep)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qh
