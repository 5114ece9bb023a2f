/*
 * Keeps one process-wide thread pool and a table of cancellation tokens for the jobs it has
 * queued. start records the token under a fresh id before it queues the job, and the worker
 * removes that entry after the job returns. stopAll, and also the shared instance's destructor at
 * exit, cancels every recorded token and then waits for the pool to drain.
 */
#include "DeckExport/ExportJobs.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>

namespace qh {

namespace {

struct RunningExports {
    QThreadPool pool;
    QMutex mutex;
    QHash<quint64, CancellationToken> tokens;
    quint64 nextId = 1;

    ~RunningExports()
    {
        for (const CancellationToken& token : std::as_const(tokens))
            token.cancel();
        pool.waitForDone();
    }

    static RunningExports& shared()
    {
        static RunningExports exports;
        return exports;
    }
};

} // namespace

void ExportJobs::start(const CancellationToken& token, std::function<void()> job)
{
    RunningExports& exports = RunningExports::shared();
    quint64 id = 0;
    {
        QMutexLocker lock(&exports.mutex);
        id = exports.nextId++;
        exports.tokens.insert(id, token);
    }
    exports.pool.start([job = std::move(job), id] {
        job();
        RunningExports& running = RunningExports::shared();
        QMutexLocker lock(&running.mutex);
        running.tokens.remove(id);
    });
}

void ExportJobs::stopAll()
{
    RunningExports& exports = RunningExports::shared();
    {
        QMutexLocker lock(&exports.mutex);
        for (const CancellationToken& token : std::as_const(exports.tokens))
            token.cancel();
    }
    // The wait happens outside the lock because each worker that finishes takes the same mutex to
    // remove its token.
    exports.pool.waitForDone();
}

} // namespace qh
