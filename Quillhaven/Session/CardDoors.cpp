/*
 * Asks the dealer for a card's doors as a deal tracked under the card's id and writes the reply
 * back as a merged edit of the card. It also removes a single door and keeps per-card draft text.
 * The card sits in the dealing state's busy set from the request until the reply arrives, so
 * another request for that card is dropped meanwhile. The reply is checked against the deck as it
 * is then, and a card gone or a receipt flagged stale ends it unchanged.
 */
#include "Session/CardDoors.h"

#include "Context/StalenessCheck.h"
#include "Dealing/Dealer.h"
#include "Session/DealingState.h"
#include "Session/DoorMerge.h"
#include "Session/SessionEdits.h"
#include "Session/SessionSeams.h"

#include <QPointer>

namespace qh {

namespace {

const QString contextChangedForDoors
    = QStringLiteral("The context changed while finding doors. Try again with your current thinking.");

} // namespace

CardDoors::CardDoors(SessionSeams& seams)
    : m_seams(seams)
{
}

void CardDoors::request(const QUuid& cardID, bool replacing, bool deep)
{
    const Card* card = m_seams.project().cards.find(cardID);
    // Asking cards, cards not in the deck and cards already waiting on a deal are all ignored.
    if (!card || card->asks || m_seams.dealingState().busyCards().contains(cardID))
        return;
    if (m_seams.refuseUnready())
        return;
    QSet<QUuid> busy = m_seams.dealingState().busyCards();
    busy.insert(cardID);
    m_seams.dealingState().setBusyCards(std::move(busy));

    const Dealer dealer = m_seams.makeDealer(deep);
    // The dealer works on this copy, so edits made meanwhile are weighed only when the reply is
    // checked.
    const Project snapshot = m_seams.project();
    // Stored under the card's id, so that cancelAll reaches it; no slot waits for it.
    m_seams.trackDeal(cardID, {},
        [this, dealer, snapshot, cardID, replacing, deep](
            const CancellationToken& token) -> std::function<void()> {
            Expected<NewDoors, AIError> offered = dealer.doors(snapshot, cardID, replacing, token);
            // The returned function is the reply. It takes the card out of the busy set first,
            // whatever the outcome, so a failed deal never leaves the card locked.
            return [this, cardID, replacing, deep, offered] {
                QSet<QUuid> busy = m_seams.dealingState().busyCards();
                busy.remove(cardID);
                m_seams.dealingState().setBusyCards(std::move(busy));
                if (!offered) {
                    const AIError& error = offered.error();
                    if (error.kind() == AIError::Kind::Cancelled)
                        return;
                    // The Retry action requests again without the deep flag, and only while the
                    // deck is still open.
                    const QPointer<QObject> alive(m_seams.open().lifetime());
                    m_seams.notify(
                        QStringLiteral("Couldn't find doors — ") + error.headline().toLower() + u'.',
                        QStringLiteral("Retry"), OpenDeck::noticeSeconds, [this, alive, cardID, replacing] {
                            if (alive)
                                request(cardID, replacing, false);
                        });
                    return;
                }
                const Project& deck = m_seams.project();
                const Card* card = deck.cards.find(cardID);
                if (!card)
                    return;
                // A receipt the staleness check finds anything in means the dealer saw an older
                // context; the doors are dropped with a notice.
                if (offered->receipt && !StalenessCheck(deck).of(*offered->receipt).isEmpty()) {
                    m_seams.notify(contextChangedForDoors);
                    return;
                }
                const bool rootRow = card->origin == CardOrigin::Root;
                Project after = deck;
                after.cards.update(cardID, [&](Card& c) {
                    c.doors = DoorMerge::merged(c.doors, offered->doors, replacing);
                    // Once set, deep stays on; nothing here clears it.
                    if (deep)
                        c.deep = true;
                    // The doors change the card's height, so it is measured again inside the same
                    // edit.
                    m_seams.open().edits().measureEdited(c, rootRow);
                });
                // Only replacing gets an undo step. More doors added are committed without one.
                std::optional<QString> undoName;
                if (replacing)
                    undoName = deep ? QStringLiteral("Think Harder") : QStringLiteral("New Doors");
                m_seams.commit(std::move(after), undoName);
                m_seams.open().edits().resolveGrowth(cardID);
            };
        });
}

void CardDoors::remove(const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = m_seams.project().cards.find(cardID);
    if (!card)
        return;
    const bool rootRow = card->origin == CardOrigin::Root;
    // A door id not on the card leaves the doors as they were, though the step is still recorded.
    m_seams.change(QStringLiteral("Remove Door"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& c) {
            c.doors.removeIf([&](const Door& door) { return door.id == doorID; });
            m_seams.open().edits().measureEdited(c, rootRow);
        });
    });
}

void CardDoors::setDraft(const QUuid& cardID, const QString& text)
{
    // Removing the empty text lets draft() return a default empty QString for the card.
    if (text.isEmpty())
        m_drafts.remove(cardID);
    else
        m_drafts.insert(cardID, text);
}

} // namespace qh
