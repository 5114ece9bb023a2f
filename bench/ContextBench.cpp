#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Context/ContextRoutes.h"
#include "Context/PolicyRevision.h"
#include "Context/StalenessCheck.h"
#include "Sources/SourceChunks.h"
#include "ThreadClock.h"

#include <benchmark/benchmark.h>

namespace qh {
namespace {

// A long source of ordinary prose: paragraphs of varied words, about 600,000 characters.
QString longSource()
{
    static const QStringList words = QStringLiteral(
        "harbour glacier orchard river lantern market theory evidence budget council timber archive "
        "meadow engine letter winter signal bridge garden ledger compass quarry festival ferry")
                                         .split(QLatin1Char(' '));
    QString text;
    text.reserve(610000);
    quint32 seed = 7;
    while (text.size() < 600000) {
        for (int sentence = 0; sentence < 6; ++sentence) {
            for (int word = 0; word < 14; ++word) {
                seed = seed * 1664525u + 1013904223u;
                text += words[(seed >> 16) % words.size()];
                text += QLatin1Char(' ');
            }
            text += QLatin1String("and so on. ");
        }
        text += QLatin1Char('\n');
    }
    return text;
}

const QString query = QStringLiteral("How does the council budget for the harbour bridge and the ferry?");

void BM_SourceChunksRelevantFirstCall(benchmark::State& state)
{
    QString text = longSource();
    // Counted across every run of the benchmark in the process (repetitions, and the
    // trial run that picks the number of iterations), so no text is ever seen twice.
    static int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New first characters give a new digest, so nothing is cached.
        int digits = version++;
        for (int i = 0; i < 4; ++i, digits /= 26)
            text[i] = QChar(u'a' + digits % 26);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SourceChunks::relevant(query, text, false, 4));
    }
}
BENCHMARK(BM_SourceChunksRelevantFirstCall)->Unit(benchmark::kMillisecond);

void BM_SourceChunksRelevantCachedCall(benchmark::State& state)
{
    const QString text = longSource();
    SourceChunks::relevant(query, text, false, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(SourceChunks::relevant(query, text, false, 4));
}
BENCHMARK(BM_SourceChunksRelevantCachedCall)->Unit(benchmark::kMillisecond);

// A deck grown the way a person grows one: each card dealt from a random earlier card
// through one of its doors, with a card in ten kept, one in a hundred a rule or a
// decision, and notes here and there.
struct GrownDeck {
    Project project;
    QUuid newest;
};

GrownDeck grownDeck(int size)
{
    static const QStringList words = QStringLiteral(
        "harbour glacier orchard river lantern market theory evidence budget council timber archive "
        "meadow engine letter winter signal bridge garden ledger compass quarry festival ferry stall")
                                         .split(QLatin1Char(' '));
    quint32 seed = 11;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto sentence = [&](int length) {
        QStringList picked;
        for (int i = 0; i < length; ++i)
            picked.append(words[next() % words.size()]);
        return picked.join(QLatin1Char(' '));
    };
    GrownDeck deck;
    deck.project.id = QUuid::createUuid();
    deck.project.constraints = QStringLiteral("Keep it small. Spend nothing before spring.");
    QList<QUuid> ids;
    for (int i = 0; i < size; ++i) {
        Card card;
        card.id = QUuid::createUuid();
        card.serial = i;
        card.title = sentence(6);
        card.body = sentence(45) + QLatin1Char('.');
        card.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
        card.origin = i == 0 ? CardOrigin::Root : CardOrigin::Ai;
        for (int d = 0; d < 3; ++d)
            card.doors.append(Door { QUuid::createUuid(), sentence(8) + QLatin1Char('?'), {}, false, {} });
        if (i > 0) {
            const QUuid parentID = ids[next() % ids.size()];
            const Card* parent = deck.project.cards.find(parentID);
            card.parentID = parentID;
            card.viaDoorID = parent->doors[next() % parent->doors.size()].id;
        }
        card.kept = next() % 10 == 0;
        card.decided = next() % 100 == 0;
        if (next() % 100 == 0)
            card.groundRule = true;
        if (next() % 20 == 0)
            card.notes = sentence(12);
        deck.project.cards.insert(card.id, card);
        ids.append(card.id);
    }
    deck.newest = ids.last();
    return deck;
}

// A dealing step: the newest card explored through its first door, the door's question
// as the request, with room kept for the dealer's own instructions.
ContextPacket dealingStep(const Project& project, const QUuid& cardID)
{
    const Door& door = project.cards.find(cardID)->doors.first();
    return ContextCompiler::compile(project,
        ContextRequest {
            .cardID = cardID,
            .instruction = door.label,
            .budget = 8000,
            .doorID = door.id,
            .reservedTokens = 1500,
        });
}

ContextPacket dealingStep(const GrownDeck& deck)
{
    return dealingStep(deck.project, deck.newest);
}

void BM_ContextCompile(benchmark::State& state)
{
    const GrownDeck deck = grownDeck(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(dealingStep(deck));
}
BENCHMARK(BM_ContextCompile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first step after the person changed a card: nothing worked out for the deck as it
// was can be reused for it.
void BM_ContextCompileAfterEdit(benchmark::State& state)
{
    GrownDeck deck = grownDeck(int(state.range(0)));
    const QList<QUuid> ids = deck.project.cards.keys();
    qsizetype edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        deck.project.cards.update(
            ids[(edits++ * 7919) % ids.size()], [&](Card& card) { card.body += QLatin1Char('!'); });
        state.ResumeTiming();
        benchmark::DoNotOptimize(dealingStep(deck));
    }
}
BENCHMARK(BM_ContextCompileAfterEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

using bench::threadSeconds;

double secondsPerCompile(const GrownDeck& deck, int rounds)
{
    const double start = threadSeconds();
    for (int i = 0; i < rounds; ++i)
        benchmark::DoNotOptimize(dealingStep(deck));
    return (threadSeconds() - start) / rounds;
}

// Compiling for a deck ten times larger may cost at most twelve times as much (the
// floor is the 1,000-card deck, measured in the same run): ratio <= 12.
void BM_ContextCompileGrowth(benchmark::State& state)
{
    const GrownDeck small = grownDeck(1000);
    const GrownDeck large = grownDeck(10000);
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += secondsPerCompile(small, 10);
        largeSeconds += secondsPerCompile(large, 1);
    }
    state.counters["ms_1000"] = 1000 * smallSeconds / double(state.iterations());
    state.counters["ms_10000"] = 1000 * largeSeconds / double(state.iterations());
    state.counters["ratio"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_ContextCompileGrowth)->Unit(benchmark::kMillisecond);

// Every card but the root carries the receipt of the step that dealt it: its parent
// explored through the door it came by.
Project withReceipts(const GrownDeck& deck)
{
    Project project = deck.project;
    const DeckIndex index(deck.project);
    for (const Card& card : deck.project.cards) {
        if (!card.parentID)
            continue;
        ContextReceipt receipt;
        receipt.operation = ContextOperation::Explore;
        receipt.inputCardIDs = { *card.parentID };
        receipt.inputDoorID = card.viaDoorID;
        for (const Card* ancestor : ContextRoutes::lineage(index, receipt.inputCardIDs))
            receipt.dependencies.append(ContextDependency { ancestor->id, CardRevision::of(*ancestor) });
        receipt.policyRevision
            = PolicyRevision::of(index, receipt.inputCardIDs, receipt.operation, card.viaDoorID);
        receipt.promptVersion = ContextCompiler::version();
        receipt.createdAt = card.createdAt;
        project.cards.update(card.id, [&](Card& changed) { changed.contextReceipt = receipt; });
    }
    return project;
}

// What the session does after each change: edit one card, then judge every card of the
// 10,000-card deck against its receipt. Revisions of the unchanged cards are not
// digested again.
void BM_StalenessOfEveryCard(benchmark::State& state)
{
    Project project = withReceipts(grownDeck(10000));
    const QList<QUuid> ids = project.cards.keys();
    qsizetype edits = 0;
    qsizetype stale = 0;
    for (auto _ : state) {
        project.cards.update(
            ids[(edits++ * 7919) % ids.size()], [&](Card& card) { card.body += QLatin1Char('!'); });
        StalenessCheck check(project);
        for (const Card& card : project.cards)
            stale += check.of(card).size();
    }
    benchmark::DoNotOptimize(stale);
    state.counters["cards"] = double(project.cards.size());
}
BENCHMARK(BM_StalenessOfEveryCard)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
