#include "BuildMode/FolderCopy.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>

namespace {

using CopyClock = std::chrono::steady_clock;

constexpr int copiedFiles = 2000;

// 2,000 files in 40 folders, from a few bytes to 32 KB, as a small web project has them.
void fillCopiedFolder(const QString& root)
{
    for (int n = 0; n < copiedFiles; ++n) {
        const QString dir = QStringLiteral("%1/part%2").arg(root).arg(n % 40);
        QDir().mkpath(dir);
        QFile file(QStringLiteral("%1/file%2.js").arg(dir).arg(n));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray((n * 7919) % 32768 + 16, char('a' + n % 26)));
    }
}

// The copies for three ways of a 2,000-file folder (three folder copies, one after
// another, as the ways are made), against one `cp -a --reflink=auto` of the same folder
// (the floor, measured in the same run). Target: ratio <= 3.5. Also reported: the bytes
// the three copies wrote (clones write none) and the files' size.
void BM_ThreeWaysCopies(benchmark::State& state)
{
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    if (cp.isEmpty()) {
        state.SkipWithError("no cp program");
        return;
    }
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("site"));
    fillCopiedFolder(source);
    CopyClock::duration copyTime {};
    CopyClock::duration floorTime {};
    qint64 written = 0;
    qint64 bytes = 0;
    int round = 0;
    for (auto _ : state) {
        const QString group = work.filePath(QStringLiteral("Variations/%1").arg(++round));
        CopyClock::time_point start = CopyClock::now();
        for (int way = 1; way <= 3; ++way) {
            const auto copied = qh::FolderCopy::copy(source, QStringLiteral("%1/%2").arg(group).arg(way));
            if (!copied) {
                state.SkipWithError(qPrintable(qh::FolderCopy::message(copied.error())));
                return;
            }
            written += copied->written;
            bytes += copied->bytes;
        }
        copyTime += CopyClock::now() - start;

        const QString floor = work.filePath(QStringLiteral("cp/%1").arg(round));
        QDir().mkpath(floor);
        start = CopyClock::now();
        const int code = QProcess::execute(
            cp, { QStringLiteral("-a"), QStringLiteral("--reflink=auto"), source, floor });
        floorTime += CopyClock::now() - start;
        if (code != 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.PauseTiming();
        qh::FolderCopy::remove(group);
        qh::FolderCopy::remove(floor);
        state.ResumeTiming();
    }
    state.counters["ratio"] = double(copyTime.count()) / double(floorTime.count());
    state.counters["threeCopiesMs"] = std::chrono::duration<double, std::milli>(copyTime).count() / round;
    state.counters["cpMs"] = std::chrono::duration<double, std::milli>(floorTime).count() / round;
    state.counters["bytesWritten"] = double(written) / round;
    state.counters["bytesCopied"] = double(bytes) / round;
}

} // namespace

BENCHMARK(BM_ThreeWaysCopies)->Unit(benchmark::kMillisecond)->Iterations(8);
