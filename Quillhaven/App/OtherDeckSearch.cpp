/*
 * Each search first cancels the one before it, then runs the query on the library worker. The hits
 * come back only if no newer search was asked, nothing cancelled this one and the receiver still
 * lives.
 */
#include "App/OtherDeckSearch.h"

#include "App/LibraryJobs.h"
#include "Store/ProjectStore.h"

#include <QPointer>

namespace qh {

OtherDeckSearch::OtherDeckSearch(LibraryJobs& jobs)
    : m_jobs(jobs)
{
}

void OtherDeckSearch::search(const QString& query, const QUuid& excluding, int limit, QObject* receiver,
    std::function<void(const QList<CardSearchHit>&)> done)
{
    cancel();
    if (query.trimmed().isEmpty())
        return;
    const quint64 count = ++m_count;
    CancellationToken cancelled = m_searching;
    QPointer<QObject> listener(receiver);
    m_jobs.run(
        [query, excluding, limit, cancelled](LibraryJobs::Worker& worker) -> QList<CardSearchHit> {
            // With no store open on the worker, or a search already stopped, the answer is an
            // empty list.
            if (!worker.store || cancelled.isCancelled())
                return {};
            return worker.store->search(query, limit, excluding, cancelled);
        },
        [this, count, cancelled, listener, done = std::move(done)](const QList<CardSearchHit>& hits) {
            if (count != m_count || cancelled.isCancelled() || !listener)
                return;
            done(hits);
        });
}

void OtherDeckSearch::cancel()
{
    m_searching.cancel();
    m_searching = CancellationToken();
}

} // namespace qh
