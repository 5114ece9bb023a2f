// ProjectSession's members the source import asks for (SourceImportHost).
#include "Session/ProjectSession.h"

namespace qh {

// What the source import asks of the deck: its work off the GUI thread lands on the
// import while the session lives.

namespace {

std::function<void(ProjectSession&)> landOnImport(SourceImportHost::Landing then)
{
    if (!then)
        return {};
    return [then = std::move(then)](ProjectSession& session) { then(session.sources()); };
}

} // namespace

void ProjectSession::readOffThread(std::function<Landing()> work)
{
    runOffThread([work = std::move(work)] { return landOnImport(work()); });
}

void ProjectSession::trackSourceSlots(
    const QList<QUuid>& slotIDs, std::function<Landing(const CancellationToken&)> job)
{
    trackSlots(
        slotIDs, [job = std::move(job)](const CancellationToken& token) { return landOnImport(job(token)); });
}

void ProjectSession::focusOn(const QUuid& cardID)
{
    m_view.setFocusID(cardID);
    m_view.setSelection({ cardID });
}

} // namespace qh
