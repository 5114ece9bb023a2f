#include "Dealing/BridgeScout.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace qh {
namespace {

// A deck of 10,000 cards on eight branches, two levels below the root and deeper.
Project branchedDeck(int count)
{
    Project deck
        = Project::create(QUuid::createUuid(), QStringLiteral("Branches"), QDateTime::currentDateTimeUtc());
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i) {
        Card card;
        card.id = QUuid::createUuid();
        card.serial = i;
        card.origin = i == 0 ? CardOrigin::Root : CardOrigin::Ai;
        card.branch = i == 0 ? -1 : (i - 1) % 8;
        card.depth = i == 0 ? 0 : 1 + (i - 1) / 8 % 6;
        if (i > 0)
            card.parentID = ids[i > 8 ? i - 8 : 0];
        ids.append(card.id);
        deck.cards.insert(card.id, card);
    }
    deck.nextSerial = count;
    return deck;
}

// The candidates of a forced look on 10,000 cards. Floor, measured in the same run: one
// pass over the cards reading the fields the scout reads. Reported, no target.
void BM_BridgeCandidatesOnTenThousandCards(benchmark::State& state)
{
    const Project deck = branchedDeck(10'000);
    constexpr int floorRounds = 50;
    QElapsedTimer floorTimer;
    floorTimer.start();
    for (int i = 0; i < floorRounds; ++i) {
        qint64 sum = 0;
        for (const Card& card : deck.cards)
            sum += card.branch + card.depth + (card.parentID ? 1 : 0);
        benchmark::DoNotOptimize(sum);
    }
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        auto found = BridgeScout::candidates(deck, BridgeScout::Frequency::Occasional, true);
        benchmark::DoNotOptimize(found);
    }
    const double seconds = timer.nsecsElapsed() / 1e9 / double(state.iterations());
    state.counters["floor_us"] = floorSeconds * 1e6;
    state.counters["ratio"] = seconds / floorSeconds;
}
BENCHMARK(BM_BridgeCandidatesOnTenThousandCards)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qh
