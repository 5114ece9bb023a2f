#include "Sources/SourceChunks.h"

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
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new first character gives a new digest, so nothing is cached.
        text[0] = QChar(u'A' + (version++ % 26));
        text[1] = QChar(u'a' + (version / 26 % 26));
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

} // namespace
} // namespace qh
