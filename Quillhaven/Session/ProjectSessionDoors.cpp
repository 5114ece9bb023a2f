// ProjectSession's members for a card's doors: asking for them, removing one, the own-door
// draft and a free draft.
#include "Session/ProjectSession.h"

#include "Context/StalenessCheck.h"
#include "Layout/CardLayout.h"
#include "Session/DoorMerge.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"

#include <QPointer>

namespace qh {

// New doors for a card from the dealer, doors taken off, the own-door text, and free
// drafts of the person's own cards.

namespace {

// Size of a free draft: the card width from CardGeometry and a fixed height of 150, passed to
// CardLayout::placeFree and used as the draft's rectangle.
const QSizeF draftSize { CardGeometry::width, 150 };
// Shown when the dealer's answer carries a receipt that StalenessCheck finds out of date against
// the deck as it is when the answer arrives.
const QString contextChangedForDoors
    = QStringLiteral("The context changed while finding doors. Try again with your current thinking.");

} // namespace

// Nothing happens for a missing card, a card that asks, or a card whose doors are already being
// found. A readiness error is reported and, for a missing key, also opens the model settings.
// Otherwise the card is marked busy and the dealer works on a snapshot. Its continuation runs
// against the live session and merges the doors into the current deck.
void ProjectSession::requestDoors(const QUuid& cardID, bool replacing, bool deep)
{
    const Card* card = m_project.cards.find(cardID);
    if (!card || card->asks || m_dealingController.state().busyCards().contains(cardID))
        return;
    if (const std::optional<AIError> readiness = readinessError()) {
        reactToError(*readiness, false);
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_host.openSettings(SessionHost::SettingsPage::Model);
        return;
    }
    // The busy set is copied, changed and set back as a whole.
    QSet<QUuid> busy = m_dealingController.state().busyCards();
    busy.insert(cardID);
    m_dealingController.state().setBusyCards(std::move(busy));

    const Dealer dealer = makeDealer(deep);
    // The worker sees the deck as it was when the doors were asked for; the continuation re-checks
    // the card and the receipt against the live deck.
    const Project snapshot = m_project;
    // Stored under the card's id, so that cancelAll reaches it; no slot waits for it.
    trackSlotsWithID(cardID, {},
        [dealer, snapshot, cardID, replacing, deep](
            const CancellationToken& token) -> std::function<void(ProjectSession&)> {
            Expected<NewDoors, AIError> offered = dealer.doors(snapshot, cardID, replacing, token);
            return [cardID, replacing, deep, offered](ProjectSession& session) {
                // The busy mark is lifted before any outcome is looked at, cancellation included,
                // so the card can be asked again.
                QSet<QUuid> busy = session.m_dealingController.state().busyCards();
                busy.remove(cardID);
                session.m_dealingController.state().setBusyCards(std::move(busy));
                if (!offered) {
                    const AIError& error = offered.error();
                    if (error.kind() == AIError::Kind::Cancelled)
                        return;
                    // The Retry action can fire after the session is gone, so it holds a QPointer;
                    // a retry always asks without deep.
                    QPointer<ProjectSession> self(&session);
                    session.notify(
                        QStringLiteral("Couldn't find doors — ") + error.headline().toLower() + u'.',
                        QStringLiteral("Retry"), noticeSeconds, [self, cardID, replacing] {
                            if (self)
                                self->requestDoors(cardID, replacing, false);
                        });
                    return;
                }
                // The card may have been deleted while the dealer worked.
                const Card* card = session.m_project.cards.find(cardID);
                if (!card)
                    return;
                if (offered->receipt && !StalenessCheck(session.m_project).of(*offered->receipt).isEmpty()) {
                    session.notify(contextChangedForDoors);
                    return;
                }
                const bool rootRow = card->origin == CardOrigin::Root;
                // Built on the current deck, not the snapshot, so edits made during the wait
                // survive.
                Project after = session.m_project;
                after.cards.update(cardID, [&](Card& c) {
                    c.doors = DoorMerge::merged(c.doors, offered->doors, replacing);
                    // Deep is only ever set, never cleared, here.
                    if (deep)
                        c.deep = true;
                    session.edits().measureEdited(c, rootRow);
                });
                // Only a replacing request names its undo step: "Think Harder" when deep, "New
                // Doors" otherwise. Added doors pass no name.
                std::optional<QString> undoName;
                if (replacing)
                    undoName = deep ? QStringLiteral("Think Harder") : QStringLiteral("New Doors");
                session.changeTo(std::move(after), undoName);
                session.edits().resolveGrowth(cardID);
            };
        });
}

void ProjectSession::removeDoor(const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = m_project.cards.find(cardID);
    if (!card)
        return;
    const bool rootRow = card->origin == CardOrigin::Root;
    change(QStringLiteral("Remove Door"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& c) {
            // An id matching no door leaves the list as it was.
            c.doors.removeIf([&](const Door& door) { return door.id == doorID; });
            edits().measureEdited(c, rootRow);
        });
    });
}

void ProjectSession::setDoorDraft(const QUuid& cardID, const QString& text)
{
    // An empty text removes the entry instead of storing it, so only non-empty drafts are kept.
    if (text.isEmpty())
        m_doorDrafts.remove(cardID);
    else
        m_doorDrafts.insert(cardID, text);
}

void ProjectSession::beginDraft(QPointF at)
{
    // Any open draft is committed first, because setDraft replaces the single draft held by the
    // panels.
    edits().commitDraft();
    const QPointF corner
        = CardLayout::placeFree(at, draftSize, m_project, m_dealingController.pendingRects(), {});
    m_panels.setDraft(
        Draft { QUuid::createUuid(), std::nullopt, QRectF(corner, draftSize), QString(), QString() });
    // Selection and focus are cleared so the new empty draft is the only thing in play.
    m_view.setSelection({});
    m_view.setFocusID(std::nullopt);
}

} // namespace qh
