#pragma once

#include "Support/CancellationToken.h"
#include "Support/TaskMailbox.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace qh {

class ProjectStore;

// The library's worker: one thread, jobs one after another in the order asked. Each
// result comes back to the GUI thread while this object lives and is handed on there.
// `stop` cancels the jobs not yet started and waits for the one running, so nothing a
// job posts back outlives its owner. GUI thread only, apart from the jobs themselves.
class LibraryJobs final : public QObject {
    Q_OBJECT
public:
    // What the jobs share, used on the worker only: the worker's own handle on the open
    // library.
    struct Worker {
        std::shared_ptr<ProjectStore> store;
    };

    explicit LibraryJobs(QObject* parent = nullptr);
    ~LibraryJobs() override;

    // Runs `work` on the worker (unless stopped), then `done` with its result back on
    // this thread while this object lives.
    template<class Work, class Done>
    void run(Work work, Done done);

    // Work counted as the library's though it runs elsewhere (a switch's save); each
    // `hold` is matched by one `release`, whose `then` runs once the work no longer
    // counts, before `workDone`.
    void hold() { ++m_working; }
    void release(const std::function<void()>& then = {});
    // Whether work asked for has not come back yet; `workDone` when it all has.
    bool isWorking() const { return m_working > 0; }
    bool isStopping() const { return m_stopping.isCancelled(); }
    // The worker's handle on the library it opened, read back here once the opening job
    // has answered.
    const std::shared_ptr<ProjectStore>& workerStore() const { return m_worker->store; }

    // Jobs not yet started never start; the one running is waited for.
    void stop();

Q_SIGNALS:
    void workDone();

private:
    CancellationToken m_stopping;
    std::shared_ptr<Worker> m_worker = std::make_shared<Worker>();
    std::shared_ptr<const TaskMailbox> m_mailbox = std::make_shared<const TaskMailbox>(this);
    int m_working = 0;
    QThreadPool m_pool;
};

template<class Work, class Done>
void LibraryJobs::run(Work work, Done done)
{
    ++m_working;
    m_pool.start([box = m_mailbox, token = m_stopping, worker = m_worker, work = std::move(work),
                     done = std::move(done), this]() mutable {
        if (token.isCancelled())
            return;
        // `stop` cancels and waits for this job, so while it runs its owner lives; an
        // answer still on its way when the owner goes is dropped with it.
        box->post([this, result = work(*worker), done = std::move(done)]() mutable {
            --m_working;
            const QPointer<LibraryJobs> self(this);
            done(std::move(result));
            if (self && m_working == 0)
                Q_EMIT workDone();
        });
    });
}

} // namespace qh
