/*
 * Carries one build request's state between the steps `BuildRequests` runs and holds the worker
 * tasks it waits on. `kill` and `finish` both go through `end`, and each checks `isFinished`
 * first, so the job ends at most once.
 */
#include "BuildSide/BuildRequestJob.h"

#include "Session/ProjectSession.h"

namespace qh {

BuildRequestJob::BuildRequestJob(BuildRequests& requests, ProjectSession& session,
    BuildRequests::Request request, std::optional<BuildRequests::Root> root, QObject* parent)
    : QObject(parent)
    , m_requests(requests)
    , m_session(&session)
    , m_request(std::move(request))
    , m_root(std::move(root))
{
}

ProjectSession* BuildRequestJob::session() const
{
    // Null once the session is destroyed or discarded.
    return m_session && !m_session->isDiscarded() ? m_session.data() : nullptr;
}

void BuildRequestJob::start()
{
    // Only a job still at Ready is started; any later call does nothing.
    if (m_step == Step::Ready)
        m_requests.step(Badge<BuildRequestJob>(), *this);
}

bool BuildRequestJob::kill()
{
    if (isFinished())
        return false;
    end(Error::Killed, QString(), std::nullopt);
    return true;
}

void BuildRequestJob::hold(Badge<BuildRequests>, TaskHandle handle)
{
    // A task handed to a job that has already ended is cancelled at once.
    if (isFinished()) {
        handle.cancel();
        return;
    }
    // Cancelled handles are pruned on each hold, so the list keeps only live ones.
    m_pending.removeIf([](const TaskHandle& held) { return held.isCancelled(); });
    m_pending.append(std::move(handle));
}

void BuildRequestJob::finish(
    Badge<BuildRequests>, Error error, const QString& text, std::optional<QUuid> cardID)
{
    if (!isFinished())
        end(error, text, cardID);
}

void BuildRequestJob::end(Error error, const QString& text, std::optional<QUuid> cardID)
{
    // A worker step still out delivers nothing now.
    for (const TaskHandle& handle : std::as_const(m_pending))
        handle.cancel();
    m_pending.clear();
    m_step = Step::Ended;
    m_error = error;
    m_errorText = text;
    m_cardID = cardID;
    Q_EMIT result(this);
    // Deleted later, not at once, so handlers of `result` can still read the job.
    deleteLater();
}

} // namespace qh
