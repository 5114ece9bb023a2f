#include "Providers/AgentCLIProvider.h"
#include "Providers/ClaudeCardStream.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// An agent program that prints its reply and ends at once.
QString writeReplyingAgent(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("gemini"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nprintf '%s\\n' '{\"response\":\"{\\\"cards\\\":[]}\"}'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Spawning the script, reading its output to the end and reaping it: the least any run
// of it costs.
qsizetype spawnDirectly(const QByteArray& program)
{
    int output[2];
    if (::pipe(output) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    char* argv[] = { const_cast<char*>(program.constData()), nullptr };
    pid_t pid = 0;
    ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    char buffer[4096];
    qsizetype total = 0;
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        total += got;
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return total;
}

// A card request through an agent program that answers at once, against spawning and
// reaping the same program directly (the floor): the card writer notices the end by an
// event, never by polling. Target: ratio <= 1.5.
void BM_AgentCompleteAgainstSpawn(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString program = writeReplyingAgent(folder);
    qh::AgentCLIProvider provider(qh::AgentKind::Gemini, program, std::nullopt, QStringLiteral("low"));
    provider.setEnvironment({ { QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin") } });
    const qh::AIRequest request(QStringLiteral("System."), QStringLiteral("User."), QStringLiteral("deal"),
        QJsonObject { { QStringLiteral("type"), QStringLiteral("object") } }, 100, 0);
    const QByteArray direct = QFile::encodeName(program);
    Clock::duration throughProvider {};
    Clock::duration floor {};
    for (auto _ : state) {
        const auto start = Clock::now();
        auto reply = provider.complete(request);
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(spawnDirectly(direct));
        const auto end = Clock::now();
        if (!reply)
            state.SkipWithError("the agent failed");
        throughProvider += middle - start;
        floor += end - middle;
    }
    state.counters["ratio"] = double(throughProvider.count()) / double(floor.count());
}
BENCHMARK(BM_AgentCompleteAgainstSpawn)->Unit(benchmark::kMillisecond)->Iterations(60);

// A megabyte of Claude Code's stream-json output: a structured-output tool call growing
// one small piece per event.
QByteArray claudeStream()
{
    QByteArray stream
        = R"({"type":"stream_event","event":{"type":"content_block_start","index":0,"content_block":{"type":"tool_use","name":"StructuredOutput"}}})"
          "\n";
    for (int piece = 0; stream.size() < 1024 * 1024; ++piece)
        stream
            += R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"w)"
            + QByteArray::number(piece % 97) + R"( "}}})" + "\n";
    return stream;
}

qsizetype readStream(const QByteArray& stream, qsizetype chunk)
{
    qh::ClaudeCardStream reader;
    qsizetype reported = 0;
    const qh::PartialTextCallback onPartial = [&](const QString& text) { reported += text.size() > 0; };
    for (qsizetype offset = 0; offset < stream.size(); offset += chunk)
        reader.append(
            QByteArrayView(stream).sliced(offset, std::min(chunk, stream.size() - offset)), onPartial);
    reader.finish(onPartial);
    return reported;
}

// The stream in 8-byte chunks against one chunk (the floor): lines are found without
// rescanning what was seen. Target: ratio <= 2.
void BM_ClaudeStreamInSmallChunks(benchmark::State& state)
{
    const QByteArray stream = claudeStream();
    Clock::duration chunked {};
    Clock::duration whole {};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(readStream(stream, 8));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(readStream(stream, stream.size()));
        const auto end = Clock::now();
        chunked += middle - start;
        whole += end - middle;
    }
    state.counters["ratio"] = double(chunked.count()) / double(whole.count());
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_ClaudeStreamInSmallChunks)->Unit(benchmark::kMillisecond);

} // namespace
