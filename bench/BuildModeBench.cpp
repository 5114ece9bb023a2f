/*
 * Times one snapshot of a 10,000-file folder after a single file changes, against a floor of
 * writing the same file into a plain git repository of identical files and running `git status
 * --porcelain` there. Both folders are filled the same way and the plain one is committed before
 * timing, so its status reports only the new change. A first snapshot of the work folder becomes
 * `previous`. Each round then changes d7/f7.txt in both folders, snapshots the work folder, times
 * the floor, and lists the changes from `previous` to the new snapshot, which must be exactly one.
 * After the loop, one pass each times a prune and the change stamp.
 */
#include "BuildMode/GitRunner.h"
#include "BuildMode/Snapshots.h"
#include "BuildMode/WorkspaceAccess.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Spread as 100 files in each of 100 folders by fillWorkspace.
constexpr int workspaceFiles = 10000;

// A failed open is not checked; the write then has no effect and the file is left as it was.
void writeBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// 10,000 small files in 100 folders.
void fillWorkspace(const QString& root)
{
    for (int folder = 0; folder < 100; ++folder) {
        const QString dir = QStringLiteral("%1/d%2").arg(root).arg(folder);
        QDir().mkpath(dir);
        // Contents differ per file: folder * 1000 + file, so d7/f7.txt first holds "file 7007".
        for (int file = 0; file < workspaceFiles / 100; ++file)
            writeBenchFile(QStringLiteral("%1/f%2.txt").arg(dir).arg(file),
                QByteArray("file ") + QByteArray::number(folder * 1000 + file) + '\n');
    }
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A snapshot of a 10,000-file folder after one file changed, against the least git needs
// to notice that change: writing the file and a bare `git status --porcelain` in a plain
// repository of the same files (the floor, measured in the same run). Target: ratio <= 5.
// Also reported: the first snapshot, listing the changes, a prune of 100 references to 80
// and the folder's change stamp.
void BM_SnapshotAfterOneChange(benchmark::State& state)
{
    // Without a git program nothing can be measured, so the benchmark is skipped.
    const auto& git = qh::GitRunner::located();
    if (!git) {
        state.SkipWithError("no git program");
        return;
    }
    QTemporaryDir work;
    QTemporaryDir plain;
    QTemporaryDir storeRoot;
    fillWorkspace(work.path());
    fillWorkspace(plain.path());
    const qh::GitRunner runner(git);
    const QString plainGit = plain.filePath(QStringLiteral(".git"));
    // init, add and commit leave the plain repository clean, so each round's status has exactly
    // one change to find.
    runner.run({ "init", "-q" }, plainGit, plain.path());
    runner.run({ "add", "-A", "." }, plainGit, plain.path());
    runner.run({ "commit", "-q", "-m", "files" }, plainGit, plain.path());

    const qh::Snapshots snapshots(storeRoot.filePath(QStringLiteral("Snapshots")));
    Clock::time_point start = Clock::now();
    // The first snapshot is timed on its own; on failure `previous` falls back to an empty string.
    QString previous = snapshots.snapshot(work.path()).valueOr(QString());
    const double firstSnapshot = millisecondsSince(start);

    Clock::duration snapshotTime {};
    Clock::duration floorTime {};
    double changesTime = 0;
    int round = 0;
    for (auto _ : state) {
        // The round number makes each write differ from the last one, so every round is a real
        // change. It also counts the rounds that divide the totals below.
        const QByteArray bytes = "changed " + QByteArray::number(++round) + '\n';
        start = Clock::now();
        writeBenchFile(work.filePath(QStringLiteral("d7/f7.txt")), bytes);
        const auto id = snapshots.snapshot(work.path());
        snapshotTime += Clock::now() - start;
        benchmark::DoNotOptimize(id);

        start = Clock::now();
        writeBenchFile(plain.filePath(QStringLiteral("d7/f7.txt")), bytes);
        const auto status = runner.run({ "status", "--porcelain" }, plainGit, plain.path());
        floorTime += Clock::now() - start;
        benchmark::DoNotOptimize(status);

        start = Clock::now();
        // If the new snapshot failed, `previous` is compared with itself, and the size check below
        // then reports an error.
        const auto changes = snapshots.changes(work.path(), previous, id.valueOr(previous));
        changesTime += millisecondsSince(start);
        if (!changes || changes->size() != 1)
            state.SkipWithError("the change list is wrong");
        previous = id.valueOr(previous);
    }
    // Both totals are in the same clock ticks, so the ratio needs no unit conversion.
    state.counters["ratio"] = double(snapshotTime.count()) / double(floorTime.count());
    state.counters["firstSnapshotMs"] = firstSnapshot;
    state.counters["snapshotMs"] = std::chrono::duration<double, std::milli>(snapshotTime).count() / round;
    state.counters["floorMs"] = std::chrono::duration<double, std::milli>(floorTime).count() / round;
    state.counters["changesMs"] = changesTime / round;

    // References up to 100, then pruned to 80.
    const QString head = previous;
    const qh::Snapshots::Result<QString> headRef = snapshots.run({ "rev-parse", "HEAD" }, work.path());
    // Each name comes from referenceName with the head ID replaced by the index, so 100 distinct
    // references all point at the head snapshot; the prune then cuts them to 80.
    for (int i = 0; i < 100; ++i)
        snapshots.data(
            { "update-ref", qh::Snapshots::referenceName(1.0e15 + i, head).replace(head, QString::number(i)),
                head },
            work.path());
    start = Clock::now();
    snapshots.prune(work.path(), {}, 80);
    state.counters["pruneMs"] = millisecondsSince(start);

    start = Clock::now();
    benchmark::DoNotOptimize(qh::WorkspaceAccess::changeStamp(work.path()));
    state.counters["changeStampMs"] = millisecondsSince(start);
    benchmark::DoNotOptimize(headRef);
}
// Eight rounds, so `round` ends at 8 and each per-round counter averages eight measurements.
BENCHMARK(BM_SnapshotAfterOneChange)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
