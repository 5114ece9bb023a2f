#include "Layout/CardLayout.h"
#include "Layout/TidyLayout.h"
#include "Model/Project.h"
#include "ThreadClock.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using qh::Card;
using qh::CardOrigin;
using qh::Project;

// A fixed pseudo-random sequence, so that every run measures the same decks.
class Sequence {
public:
    explicit Sequence(quint32 seed = 12345)
        : m_state(seed)
    {
    }

    quint32 next(quint32 below)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % below;
    }

private:
    quint32 m_state;
};

QUuid idFor(int n, ushort deck = 0)
{
    return QUuid(uint(n), deck, 2, 3, 4, 5, 6, 7, 8, 9, 10);
}

Card makeCard(int n, double x, double y, std::optional<int> parent, ushort deck = 0)
{
    Card card;
    card.id = idFor(n, deck);
    card.serial = n;
    card.origin = n == 0 ? CardOrigin::Root : CardOrigin::Ai;
    if (parent)
        card.parentID = idFor(*parent, deck);
    card.branch = n == 0 ? -1 : n % 4;
    card.x = x;
    card.y = y;
    return card;
}

// Cards on a square grid with 40-point gaps, about one slot in six left empty, the root in
// the middle: every placement has to look past many neighbours.
Project denseDeck(int count)
{
    Project project;
    Sequence random;
    const int side = int(std::ceil(std::sqrt(count * 1.2)));
    int n = 0;
    for (int row = 0; row < side && n < count; ++row) {
        for (int col = 0; col < side && n < count; ++col) {
            if (random.next(6) == 0)
                continue;
            const double x = (col - side / 2) * 340.0;
            const double y = (row - side / 2) * 260.0;
            const Card card = makeCard(n, x, y, n == 0 ? std::nullopt : std::optional<int>(random.next(n)));
            project.cards.insert(card.id, card);
            ++n;
        }
    }
    return project;
}

// A tree of count cards where each card hangs under a random earlier one; each deck
// number gives another tree, with ids of its own.
Project treeDeck(int count, ushort deck = 0)
{
    Project project;
    Sequence random(12345 + deck);
    for (int n = 0; n < count; ++n) {
        const Card card = makeCard(n, 0, 0, n == 0 ? std::nullopt : std::optional<int>(random.next(n)), deck);
        project.cards.insert(card.id, card);
    }
    return project;
}

void BM_PlaceChildInDenseDeck(benchmark::State& state)
{
    const Project project = denseDeck(int(state.range(0)));
    const Card parent = *project.cards.find(idFor(int(state.range(0)) / 2));
    qint64 branch = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            qh::CardLayout::placeChild(parent, { 300, 236 }, branch++ % 4, project, {}, {}));
}
BENCHMARK(BM_PlaceChildInDenseDeck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindFreeSpotInDenseDeck(benchmark::State& state)
{
    const Project project = denseDeck(int(state.range(0)));
    const qh::CardLayout::Obstacles grid(project, {}, {});
    const QRectF from = project.cards.find(idFor(0))->frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            qh::CardLayout::findFreeSpot(from.center(), { 300, 220 }, grid, from, idFor(0)));
}
BENCHMARK(BM_FindFreeSpotInDenseDeck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

using qh::bench::threadSeconds;

// The mean time of a tidy layout of the decks, laid out in turn.
double secondsPerTidyLayout(const std::vector<Project>& decks, int rounds)
{
    const double start = threadSeconds();
    for (int i = 0; i < rounds; ++i) {
        for (const Project& deck : decks) {
            auto positions = qh::TidyLayout::positions(deck, {});
            benchmark::DoNotOptimize(positions);
        }
    }
    return (threadSeconds() - start) / double(rounds * qsizetype(decks.size()));
}

void BM_TidyLayout1000(benchmark::State& state)
{
    const Project project = treeDeck(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(qh::TidyLayout::positions(project, {}));
}
BENCHMARK(BM_TidyLayout1000)->Unit(benchmark::kMicrosecond);

// Floor: the tidy layout of a 1,000-card tree, taken over ten different trees laid out
// in turn. Target: ten times the cards cost at most twelve times as much (ratio <= 12),
// so the layout stays close to linear.
//
// The ten trees make the two figures comparable: between two layouts of one tree, 10,000
// cards pass through the processor's caches at both sizes, as they would when the tidy
// pass runs after other work. One 1,000-card tree laid out over and over keeps all it
// touches in the core's own cache, and the processor learns its branches, which a
// 10,000-card tree cannot; hotRatio is the figure against that floor.
void BM_TidyLayout10000(benchmark::State& state)
{
    const Project project = treeDeck(10000);
    std::vector<Project> smallDecks;
    for (ushort deck = 1; deck <= 10; ++deck)
        smallDecks.push_back(treeDeck(1000, deck));
    const double floor = secondsPerTidyLayout(smallDecks, 20);
    const double hotFloor = secondsPerTidyLayout({ treeDeck(1000) }, 200);
    double total = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        auto positions = qh::TidyLayout::positions(project, {});
        benchmark::DoNotOptimize(positions);
        const double seconds = threadSeconds() - start;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double mean = total / double(state.iterations());
    state.counters["ratio"] = mean / floor;
    state.counters["hotRatio"] = mean / hotFloor;
}
BENCHMARK(BM_TidyLayout10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1,000 cards in 10 columns, each card overlapping the one above by 120 points.
void BM_Settle1000OverlappingCards(benchmark::State& state)
{
    Project overlapping;
    for (int n = 0; n < 1000; ++n) {
        const Card card = makeCard(n + 1, (n % 10) * 400.0, (n / 10) * 100.0, std::nullopt);
        overlapping.cards.insert(card.id, card);
    }
    for (auto _ : state) {
        Project project = overlapping;
        qh::CardLayout::settle(project, 22, 8);
        benchmark::DoNotOptimize(project);
    }
}
BENCHMARK(BM_Settle1000OverlappingCards)->Unit(benchmark::kMillisecond);

} // namespace
