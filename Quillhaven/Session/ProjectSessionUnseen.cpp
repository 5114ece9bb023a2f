// ProjectSession's members for cards that landed out of sight and arrivals.
#include "Session/ProjectSession.h"

#include "Session/CameraMath.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Support/Text.h"

#include <QPointer>

namespace qh {

// Cards that land out of sight are announced and shown one at a time; the arrival of
// new cards ends a little later.

namespace {

// How long an arrived card stays in the dealing state's fresh map before clearFreshLater removes
// it.
constexpr double freshSeconds = 2;
constexpr int titleWords = 8;

} // namespace

void ProjectSession::announceUnseen(const QUuid& id, const std::optional<QString>& message, double seconds)
{
    const Card* card = m_project.cards.find(id);
    if (!card)
        return;
    // A card whose frame lies wholly inside the seen area is not announced, but only while no card
    // panel and no deck is open, since either of them covers the canvas.
    if (navigator().seenArea().contains(card->frame()) && !m_panels.openCardID() && !m_panels.deckOpen())
        return;
    const QString title = card->title;
    edits().forgetSeen();
    QList<QUuid> unseen = m_view.unseenResponses();
    // Removing the id before appending keeps each card listed once and moves a repeated one to the
    // back, so the count is of distinct cards. With three waiting, the text reads "3 new cards are
    // ready".
    unseen.removeAll(id);
    unseen.append(id);
    const qsizetype count = unseen.size();
    m_view.setUnseenResponses(std::move(unseen));
    QString text;
    if (count > 1)
        text = QStringLiteral("%1 new cards are ready").arg(count);
    else if (message)
        text = *message;
    else
        text = QStringLiteral("New card ready: “") + Text::clip(title, titleWords) + QStringLiteral("”");
    // The notice can outlive the session, so its Show action reaches the session through a
    // QPointer and does nothing once the session is gone.
    QPointer<ProjectSession> self(this);
    notify(text, QStringLiteral("Show"), seconds, [self] {
        if (self)
            self->showNextUnseen();
    });
}

void ProjectSession::showNextUnseen()
{
    edits().forgetSeen();
    if (m_view.unseenResponses().isEmpty())
        return;
    QList<QUuid> unseen = m_view.unseenResponses();
    // Cards are shown oldest first: the front of the list is taken and the rest are stored back.
    const QUuid next = unseen.takeFirst();
    const qsizetype left = unseen.size();
    m_view.setUnseenResponses(std::move(unseen));
    // The card panel and the deck are closed before the reveal so that the card is seen on the
    // canvas itself.
    m_panels.setOpenCardID(std::nullopt);
    m_panels.setDeckOpen(false);
    navigator().reveal(next, true);
    // Each Show click chains one more notice for the cards still waiting, until the list runs out.
    if (left == 0)
        return;
    QPointer<ProjectSession> self(this);
    notify(left == 1 ? QStringLiteral("1 more new card") : QStringLiteral("%1 more new cards").arg(left),
        QStringLiteral("Show"), noticeSeconds, [self] {
            if (self)
                self->showNextUnseen();
        });
}

void ProjectSession::markArrived(const QUuid& id, QPointF from)
{
    QHash<QUuid, CardEntrance> fresh = m_dealingController.state().fresh();
    // The entrance starts from `from`, with every other field zero, false or empty.
    fresh.insert(id, CardEntrance { from, 0, false, false, {}, 0 });
    m_dealingController.state().setFresh(std::move(fresh));
    clearFreshLater({ id });
}

void ProjectSession::clearFreshLater(const QList<QUuid>& ids)
{
    // The map is read when the timer fires, not when it is set, so entries added meanwhile for
    // other ids survive the removal.
    runAfter(freshSeconds, [this, ids] {
        QHash<QUuid, CardEntrance> fresh = m_dealingController.state().fresh();
        for (const QUuid& id : ids)
            fresh.remove(id);
        m_dealingController.state().setFresh(std::move(fresh));
    });
}

} // namespace qh
