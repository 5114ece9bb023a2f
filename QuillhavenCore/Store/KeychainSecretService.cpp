/*
 * Carries out Keychain's read, write and delete through QtKeychain jobs. Each call builds a job
 * factory that captures the service and account, and KeychainWorker::run posts it to one shared
 * thread. There, start creates the job, connects its finished signal and starts it. Meanwhile the
 * caller blocks on a PendingJob until the signal fills it or the timeout passes. QtKeychain error
 * codes become ItemStatus values through statusOf.
 */
#include "Store/KeychainSecretService.h"

#include "Support/TaskMailbox.h"

#include <qt6keychain/keychain.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>

namespace qh {

namespace {

using ItemStatus = Keychain::ItemStatus;

// Denials become Refused and a missing backend becomes Unavailable, so the person reads the
// matching sentence; a failed delete and any other error become Failed.
ItemStatus statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return ItemStatus::Ok;
    case QKeychain::EntryNotFound:
        return ItemStatus::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return ItemStatus::Refused;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return ItemStatus::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return ItemStatus::Failed;
}

// One job's outcome, filled on the worker thread and read by the waiting caller.
struct PendingJob {
    QMutex mutex;
    QWaitCondition finished;
    // The waiter loops until this is true, so a wakeup without a result is never taken for one.
    bool done = false;
    Keychain::ItemRead result;

    void finish(Keychain::ItemRead outcome)
    {
        QMutexLocker lock(&mutex);
        result = std::move(outcome);
        done = true;
        finished.wakeAll();
    }
};

using JobFactory = std::function<QKeychain::Job*()>;

// QtKeychain queues its jobs through one executor object that belongs to the thread
// that first started a job. Running every job on this one long-lived thread keeps that
// executor's queue moving for the life of the process.
class KeychainWorker {
public:
    static KeychainWorker& shared()
    {
        // Built on first use and destroyed at program exit, when its destructor quits the thread
        // and waits for it.
        static KeychainWorker worker;
        return worker;
    }

    Keychain::ItemRead run(JobFactory makeJob, std::chrono::milliseconds timeout)
    {
        // Shared, so the finished handler can still write into it after a timed-out caller has
        // returned.
        auto pending = std::make_shared<PendingJob>();
        // Once the thread has ended nothing starts, and the wait runs out.
        m_inbox.post([pending, makeJob = std::move(makeJob)] { start(pending, makeJob); });

        QMutexLocker lock(&pending->mutex);
        // One deadline for every wait, so repeated wakeups never stretch the total past the
        // timeout; with the default two minutes, a store left locked that long reads as
        // Unavailable.
        QDeadlineTimer deadline(timeout);
        while (!pending->done) {
            if (!pending->finished.wait(&pending->mutex, deadline))
                return { ItemStatus::Unavailable, {} };
        }
        return pending->result;
    }

private:
    KeychainWorker()
        : m_context(new QObject)
        , m_inbox(m_context)
    {
        m_thread.setObjectName(QStringLiteral("quillhaven-keychain"));
        m_context->moveToThread(&m_thread);
        // The context object is deleted on its own thread once that thread's event loop has
        // finished.
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }

    ~KeychainWorker()
    {
        m_thread.quit();
        m_thread.wait();
    }

    static void start(const std::shared_ptr<PendingJob>& pending, const JobFactory& makeJob)
    {
        QKeychain::Job* job = makeJob();
        // The job frees itself after it finishes, so nothing here keeps it; with the insecure
        // fallback off, QtKeychain does not put the key in a plain file.
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, [pending](QKeychain::Job* finishedJob) {
            Keychain::ItemRead outcome { statusOf(finishedJob->error()), {} };
            // Only read jobs carry data; write and delete outcomes keep an empty array.
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finishedJob))
                outcome.data = read->binaryData();
            pending->finish(std::move(outcome));
        });
        job->start();
    }

    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    const TaskMailbox m_inbox;
};

} // namespace

KeychainSecretService::KeychainSecretService(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service))
    , m_timeout(timeout)
{
}

Keychain::ItemRead KeychainSecretService::readItem(const QString& account)
{
    return KeychainWorker::shared().run(
        [service = m_service, account] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        },
        m_timeout);
}

Keychain::ItemStatus KeychainSecretService::writeItem(
    const QString& account, const QByteArray& data, const QString& /*label*/)
{
    // QtKeychain labels the item with the service name; it takes no label of ours.
    return KeychainWorker::shared()
        .run(
            [service = m_service, account, data] {
                auto* job = new QKeychain::WritePasswordJob(service);
                job->setKey(account);
                // The bytes come from QString::toUtf8 in Keychain::set, so decoding them gives
                // back the same text.
                job->setTextData(QString::fromUtf8(data));
                return job;
            },
            m_timeout)
        .status;
}

Keychain::ItemStatus KeychainSecretService::deleteItem(const QString& account)
{
    return KeychainWorker::shared()
        .run(
            [service = m_service, account] {
                auto* job = new QKeychain::DeletePasswordJob(service);
                job->setKey(account);
                return job;
            },
            m_timeout)
        .status;
}

} // namespace qh
