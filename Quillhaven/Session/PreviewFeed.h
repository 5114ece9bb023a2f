#pragma once

#include "Dealing/PartialCard.h"
#include "Dealing/PartialReplyReader.h"
#include "Providers/AIProvider.h"
#include "Support/TaskMailbox.h"

#include <QList>
#include <QMutex>
#include <QUuid>

#include <memory>

namespace qh {

class ProjectSession;

// Carries the cards of a reply as it streams from the worker that reads it to the slots
// waiting for them: card i to slot i. The worker hands over the text received so far; a
// change in what the cards show is posted to the GUI thread, with at most one posting
// waiting at a time, and the session takes the newest cards when it runs.
class PreviewFeed : public std::enable_shared_from_this<PreviewFeed> {
public:
    PreviewFeed(ProjectSession& session, QList<QUuid> slotIDs);

    static std::shared_ptr<PreviewFeed> make(ProjectSession& session, QList<QUuid> slotIDs);

    // For the dealer: reads the text so far, on the worker's thread.
    PartialTextCallback callback();
    void read(const QString& textSoFar);

    // The newest cards not yet taken, on the GUI thread.
    QList<PartialCard> take();

private:
    void post();

    ProjectSession& m_session; // read on the GUI thread only, while m_box delivers
    const TaskMailbox m_box; // to the session's thread, while it lives
    const QList<QUuid> m_slotIDs;
    PartialReplyReader m_reader; // the worker's
    QList<PartialCard> m_read; // the worker's: what the cards showed at the last change
    QMutex m_lock;
    QList<PartialCard> m_latest; // under m_lock
    bool m_waiting = false; // under m_lock: a posting is on its way
};

} // namespace qh
