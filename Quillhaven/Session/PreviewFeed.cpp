/*
 * Forwards the cards of a streaming reply from the dealer's worker to the session's pending slots,
 * gathering updates so the GUI thread sees only the newest.
 */
#include "Session/PreviewFeed.h"

#include "Session/ProjectSession.h"

#include <QMutexLocker>

namespace qh {

PreviewFeed::PreviewFeed(ProjectSession& session, QList<QUuid> slotIDs)
    : m_session(session)
    , m_box(&session, CancellationToken())
    , m_slotIDs(std::move(slotIDs))
{
}

std::shared_ptr<PreviewFeed> PreviewFeed::make(ProjectSession& session, QList<QUuid> slotIDs)
{
    return std::make_shared<PreviewFeed>(session, std::move(slotIDs));
}

PartialTextCallback PreviewFeed::callback()
{
    return [feed = shared_from_this()](const QString& textSoFar) { feed->read(textSoFar); };
}

void PreviewFeed::read(const QString& textSoFar)
{
    m_reader.read(textSoFar);
    QList<PartialCard> cards = m_reader.cards();
    // Cards beyond the slot count are dropped; unchanged cards post nothing.
    if (cards.size() > m_slotIDs.size())
        cards.resize(m_slotIDs.size());
    if (cards == m_read)
        return;
    m_read = cards;
    bool postNow = false;
    {
        QMutexLocker locked(&m_lock);
        m_latest = std::move(cards);
        // Only the first change since the last take posts; later ones just replace m_latest, which
        // that posting's take then reads.
        postNow = !std::exchange(m_waiting, true);
    }
    if (postNow)
        post();
}

void PreviewFeed::post()
{
    // The posting holds the feed alive until it runs.
    m_box.post([feed = shared_from_this()] {
        const QList<PartialCard> cards = feed->take();
        feed->m_session.showPreviews(feed->m_slotIDs, cards);
    });
}

QList<PartialCard> PreviewFeed::take()
{
    QMutexLocker locked(&m_lock);
    m_waiting = false;
    return m_latest;
}

} // namespace qh
