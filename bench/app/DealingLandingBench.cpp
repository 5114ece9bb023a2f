#include "BigDeck.h"
#include "Dealing/MockProvider.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Support/ManualClock.h"
#include "Support/OnDemandRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

using bench::bigDeck;

// No library; the offline model answers when the benchmark runs the work.
class LandingHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    QList<RunningBuild> runningBuilds() const override { return {}; }
    void stopBuild(const QUuid&) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return provider; }
    TaskRunner& taskRunner() const override { return runner; }

    std::shared_ptr<const AIProvider> provider = std::make_shared<MockProvider>(
        0, [](std::chrono::nanoseconds, const CancellationToken&) { return true; });
    mutable OnDemandRunner runner;
};

// Cards whose stored value is no longer the one shared with `before`.
int copiedCards(const Project& before, const Project& after)
{
    int copied = 0;
    for (auto it = before.cards.begin(); it != before.cards.end(); ++it) {
        if (after.cards.find(it.key()) != &*it)
            ++copied;
    }
    return copied;
}

// Landing the answer of a deal in a 10,000-card deck, from the moment it reaches the GUI
// thread until it is placed (the model's work is not timed). Reported with the cards
// copied besides the new ones: 0 for a hand, 1 (the parent whose door was walked) for an
// explored card. Floor, in the same run: copying the deck and inserting three cards.
template<class Start>
void landOn(benchmark::State& state, Start start, int newCards)
{
    LandingHost host;
    ManualClock clock;
    // A settled deck: measured and placed by hand, so neither measuring nor the tidy
    // touches it while the answer lands.
    Project deck = bigDeck(10'000);
    for (const QUuid& id : deck.cards.keys()) {
        deck.cards.update(id, [](Card& card) {
            card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
            card.metrics = Card::currentMetrics;
            card.userPositioned = card.origin != CardOrigin::Root;
        });
    }
    ProjectSession session(std::move(deck), host, clock);
    QCoreApplication::processEvents();

    QElapsedTimer floorTimer;
    floorTimer.start();
    constexpr int floorRounds = 50;
    for (int i = 0; i < floorRounds; ++i) {
        Project copy = session.project();
        for (int c = 0; c < newCards; ++c) {
            Card card;
            card.id = QUuid::createUuid();
            copy.cards.insert(card.id, card);
        }
        benchmark::DoNotOptimize(copy);
    }
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    double landed = 0;
    int copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        start(session);
        host.runner.runAll();
        const Project before = session.project();
        QElapsedTimer timer;
        state.ResumeTiming();
        timer.start();
        QCoreApplication::processEvents();
        landed += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        copied = copiedCards(before, session.project());
        host.runner.runAll(); // follow-up work (doors, bridges) out of the timing
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double seconds = landed / double(state.iterations());
    state.counters["land_ms"] = seconds * 1e3;
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["copied_cards"] = copied;
    state.counters["ratio"] = seconds / floorSeconds;
}

void BM_LandAHandInTenThousandCards(benchmark::State& state)
{
    landOn(
        state, [](ProjectSession& session) { session.dealOpening(); }, 3);
}
BENCHMARK(BM_LandAHandInTenThousandCards)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LandAnExploredCardInTenThousandCards(benchmark::State& state)
{
    landOn(
        state,
        [](ProjectSession& session) {
            // A door not walked yet, on the newest card.
            const QList<Card> cards = session.project().sortedCards();
            for (auto it = cards.crbegin(); it != cards.crend(); ++it) {
                for (const Door& door : it->doors) {
                    if (!door.isExplored()) {
                        session.choose(door.id, it->id, false, false);
                        return;
                    }
                }
            }
        },
        1);
}
BENCHMARK(BM_LandAnExploredCardInTenThousandCards)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
