/*
 * Measures three costs: parsing a Claude stream fed in small chunks against the same bytes fed
 * whole, parsing fixture lines one by one with each agent parser, and applying a parsed
 * twelve-change proposal to a 10,000-card deck. Fixture bytes come from keptOutput. buildRunStream
 * repeats them into a stream of about 20 MB. parseInChunks pushes that stream through a
 * LineSplitter whose callback hands each line to a ClaudeStreamParser.
 */
#include "AgentTools/CanvasProposals.h"
#include "BuildMode/BuildProcess.h"
#include "BuildMode/ClaudeStreamParser.h"
#include "BuildMode/CodexEventParser.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace {

using StreamClock = std::chrono::steady_clock;

// Reads a fixture from the agents folder under QH_FIXTURES_DIR. The path is the macro's literal
// joined at compile time with "/agents/", plus the name.
QByteArray keptOutput(const char* name)
{
    QFile file(QStringLiteral(QH_FIXTURES_DIR "/agents/") + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// About 20 MB of Claude Code output: the kept lines over and over, with one tool result
// of 2 MB in the middle.
QByteArray buildRunStream()
{
    const QByteArray lines = keptOutput("claude-stream.jsonl");
    const QByteArray huge
        = QJsonDocument(
              QJsonObject {
                  { "type", "user" },
                  { "message",
                      QJsonObject { { "content",
                          QJsonArray { QJsonObject { { "type", "tool_result" }, { "tool_use_id", "toolu_04" },
                              { "content", QString(2 * 1024 * 1024, u'x') } } } } } },
              })
              .toJson(QJsonDocument::Compact)
        + '\n';
    QByteArray stream;
    // Reserves 21 MB up front so the two filling loops append without repeated reallocation while
    // the stream stays under that size.
    stream.reserve(21 * 1024 * 1024);
    // Whole fixture copies are appended until the stream reaches at least 9 MB, so the 2 MB tool
    // result starts right after the last full copy.
    while (stream.size() < 9 * 1024 * 1024)
        stream += lines;
    stream += huge;
    // After the large line, more copies are appended until the stream passes 20 MB.
    while (stream.size() < 20 * 1024 * 1024)
        stream += lines;
    return stream;
}

// Splits and parses the stream in chunks of the given size; the number of events.
qsizetype parseInChunks(const QByteArray& stream, qsizetype chunk)
{
    // Each call builds a fresh parser, so the chunked pass and the whole pass start from the same
    // parser state.
    qh::ClaudeStreamParser parser(QStringLiteral("/tmp/quillhaven-build-run"));
    // One timestamp is taken for every line, so clock reads stay out of the parsing cost.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype events = 0;
    qh::BuildProcess::LineSplitter splitter(
        [&](const QString& line) { events += parser.parse(line, now).size(); });
    // With chunk 64, a 20 MB stream takes about 327,680 feeds; with chunk equal to the stream size
    // it takes one. The last mid returns whatever shorter tail remains.
    for (qsizetype start = 0; start < stream.size(); start += chunk)
        splitter.feed(stream.mid(start, chunk));
    // Called once after the last chunk, so the splitter sees the end of input.
    splitter.finish();
    return events;
}

// The stream as a pipe delivers it, 64 bytes at a time, against the same bytes in one
// piece: splitting must not cost more than the parsing it feeds. Target: ratio <= 1.3.
void BM_BuildRunStreamInSmallChunks(benchmark::State& state)
{
    const QByteArray stream = buildRunStream();
    // Both durations add up over all iterations, so the ratio compares totals rather than single
    // runs.
    StreamClock::duration small {};
    StreamClock::duration whole {};
    qsizetype lines = 0;
    for (auto _ : state) {
        const auto start = StreamClock::now();
        benchmark::DoNotOptimize(parseInChunks(stream, 64));
        const auto middle = StreamClock::now();
        benchmark::DoNotOptimize(parseInChunks(stream, stream.size()));
        const auto end = StreamClock::now();
        small += middle - start;
        whole += end - middle;
        // Newlines are counted per iteration, to be divided later by the whole-stream time alone.
        lines += stream.count('\n');
    }
    // For example, 130 ms chunked against 100 ms whole gives 1.3, the stated limit.
    state.counters["ratio"] = double(small.count()) / double(whole.count());
    state.counters["lines/s"] = double(lines) / std::chrono::duration<double>(whole).count();
    // Counts one stream per iteration, even though each iteration parses it twice.
    state.SetBytesProcessed(qint64(state.iterations()) * stream.size());
}
// Fixed at three iterations because each one parses 20 MB twice.
BENCHMARK(BM_BuildRunStreamInSmallChunks)->Unit(benchmark::kMillisecond)->Iterations(3);

// Parser must be constructible from a path string and offer parse(line, time).
template<class Parser>
void parseKeptLines(benchmark::State& state, const char* fixture)
{
    QList<QString> lines;
    // Splitting on '\n' yields an empty final piece when the fixture ends with a newline. Empty
    // pieces are dropped, so only real lines are timed.
    for (const QByteArray& line : keptOutput(fixture).split('\n')) {
        if (!line.isEmpty())
            lines.append(QString::fromUtf8(line));
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        // The parser is built inside the timed loop, so construction is counted and no state
        // carries over between passes.
        Parser parser(QStringLiteral("/tmp/quillhaven-build-run"));
        for (const QString& line : lines)
            benchmark::DoNotOptimize(parser.parse(line, now));
    }
    // kIsRate divides the total lines parsed by the elapsed time, giving lines per second.
    state.counters["lines/s"]
        = benchmark::Counter(double(lines.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ClaudeStreamParserLines(benchmark::State& state)
{
    parseKeptLines<qh::ClaudeStreamParser>(state, "claude-stream.jsonl");
}
BENCHMARK(BM_ClaudeStreamParserLines)->Unit(benchmark::kMicrosecond);

void BM_CodexEventParserLines(benchmark::State& state)
{
    parseKeptLines<qh::CodexEventParser>(state, "codex-events.jsonl");
}
BENCHMARK(BM_CodexEventParserLines)->Unit(benchmark::kMicrosecond);

// Twelve changes of every kind on a deck of 10,000 cards: applying works on a copy, so
// the cost follows the changes, not the deck.
void BM_ApplyTwelveChangesOnALargeDeck(benchmark::State& state)
{
    qh::Project deck;
    QList<QUuid> ids;
    for (qint64 serial = 0; serial < 10'000; ++serial) {
        qh::Card card;
        card.id = QUuid::createUuid();
        card.serial = serial;
        card.title = QStringLiteral("Card %1").arg(serial);
        card.body = QStringLiteral("Body of card %1").arg(serial);
        card.origin = serial == 0 ? qh::CardOrigin::Root : qh::CardOrigin::Ai;
        // Every non-root card hangs directly under card 0, so the deck is one wide level.
        if (serial > 0)
            card.parentID = ids.front();
        deck.cards.insert(card.id, card);
        ids.append(card.id);
    }
    // Set past the highest serial, 9,999.
    deck.nextSerial = 10'000;
    QJsonArray changes;
    // Three rounds of four operations make the twelve changes. They use cards 1–3, 100–102 and
    // 500–502, so no two rounds touch the same cards.
    for (int index = 0; index < 3; ++index) {
        const QString a = ids[1 + index].toString(QUuid::WithoutBraces);
        const QString b = ids[100 + index].toString(QUuid::WithoutBraces);
        const QJsonObject card { { "title", QStringLiteral("New card %1").arg(index) }, { "body", "Body" } };
        changes.append(QJsonObject { { "op", "connect" }, { "from", a }, { "to", b } });
        changes.append(QJsonObject {
            { "op", "branch" }, { "from", a }, { "door", "What comes next here?" }, { "card", card } });
        changes.append(QJsonObject { { "op", "merge" }, { "from", a }, { "cards", QJsonArray { a, b } },
            { "door", "How do these two meet?" }, { "card", card } });
        changes.append(
            QJsonObject { { "op", "archive" }, { "from", ids[500 + index].toString(QUuid::WithoutBraces) } });
    }
    // Parsed once, outside the timing, against the unchanged deck.
    const auto proposal = qh::CanvasProposals::parse(
        QJsonObject { { "summary", "Twelve changes" }, { "changes", changes } }, deck, ids[1]);
    if (!proposal) {
        state.SkipWithError("the proposal was refused");
        return;
    }
    for (auto _ : state) {
        // The copy is made inside the timed loop, so every apply starts from the same deck and the
        // copy's cost is counted as well.
        qh::Project copy = deck;
        const auto made = qh::CanvasProposals::apply(*proposal, copy);
        if (!made)
            state.SkipWithError("the proposal could not be applied");
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_ApplyTwelveChangesOnALargeDeck)->Unit(benchmark::kMicrosecond);

} // namespace
