#include "Markdown/MarkdownLayout.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr qsizetype textLength = 20000;

// Plain words, as long as the hostile text.
QString plainWords()
{
    QString text;
    while (text.size() < textLength)
        text += QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do ");
    return text.left(textLength);
}

// Delimiters that match nothing: closers with no opener before them, then openers with
// no closer after them, with backtick runs of every length from 1 to 60, each length once.
QString unmatchedDelimiters()
{
    QString text;
    int ticks = 1;
    while (text.size() < textLength / 2) {
        text += QStringLiteral("w* w_ w] w** ");
        if (ticks <= 30)
            text += QString(ticks++, u'`') + u' ';
    }
    while (text.size() < textLength) {
        text += QStringLiteral("*w _w [w **w [[w ");
        if (ticks <= 60)
            text += QString(ticks++, u'`') + u' ';
    }
    return text.left(textLength);
}

double parseAndLayOut(const QString& text)
{
    const auto start = std::chrono::steady_clock::now();
    const qh::MarkdownLayout laid(qh::MarkdownBlocks(text), qh::DeckTheme::paperLight(), 13, 320);
    benchmark::DoNotOptimize(laid.height());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Floor: parsing and laying out 20,000 characters of plain words. Target: as many
// characters of unmatched "*", "_", "[" and backticks cost at most 4 times that (ratio <= 4),
// so inline parsing never rescans the text for each delimiter.
void BM_MarkdownUnmatchedDelimiters(benchmark::State& state)
{
    const QString plain = plainWords();
    const QString hostile = unmatchedDelimiters();
    parseAndLayOut(plain); // fonts and shaping caches warm
    double floor = 0;
    double measured = 0;
    for (auto _ : state) {
        floor += parseAndLayOut(plain);
        const double seconds = parseAndLayOut(hostile);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = measured / floor;
    state.counters["floorMs"] = floor / double(state.iterations()) * 1000;
}
BENCHMARK(BM_MarkdownUnmatchedDelimiters)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
