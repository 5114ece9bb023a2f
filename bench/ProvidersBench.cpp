#include "Providers/ChatStreamReader.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// A 4,000-token streamed reply as a service sends it: one event per token.
QByteArray streamedReply()
{
    QByteArray stream = ": OPENROUTER PROCESSING\n\n";
    for (int token = 0; token < 4000; ++token) {
        stream
            += R"(data: {"id":"gen-1","object":"chat.completion.chunk","model":"m/one","choices":[{"index":0,)"
               R"("delta":{"role":"assistant","content":"w)"
            + QByteArray::number(token % 97) + R"( "},"finish_reason":null}]})" + "\n\n";
    }
    return stream + "data: [DONE]\n\n";
}

qsizetype read(const QByteArray& stream, qsizetype chunk)
{
    qh::CitationBox citations;
    qh::ChatStreamReader reader(citations);
    qsizetype calls = 0;
    const auto onText = [&](const QString&) { ++calls; };
    for (qsizetype offset = 0; offset < stream.size(); offset += chunk)
        reader.feed(QByteArrayView(stream).sliced(offset, std::min(chunk, stream.size() - offset)), onText);
    reader.finish(onText);
    return reader.text().size() + calls;
}

// Reading the stream in 8-byte chunks against reading it in one piece (the floor): the
// line splitting must not rescan what it has already seen. Target: ratio <= 3.
void BM_StreamedReplyInSmallChunks(benchmark::State& state)
{
    const QByteArray stream = streamedReply();
    using Clock = std::chrono::steady_clock;
    Clock::duration chunked {};
    Clock::duration whole {};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(read(stream, 8));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(read(stream, stream.size()));
        const auto end = Clock::now();
        chunked += middle - start;
        whole += end - middle;
    }
    state.counters["ratio"] = double(chunked.count()) / double(whole.count());
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_StreamedReplyInSmallChunks)->Unit(benchmark::kMillisecond);

} // namespace
