// ProjectSession's members for a new starting thought or dealer, and those its owners'
// edits continue into (SessionSeams): a new starting thought, an agent's answer, an own
// door walked, a hand-made card asked about.
#include "Session/ProjectSession.h"

#include "Layout/CardLayout.h"
#include "Session/BuildCommands.h"
#include "Session/CardEdits.h"
#include "Session/OwnCard.h"
#include "Session/RootBranch.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace qh {

// MARK: Seams

void ProjectSession::changeStartingThought(const QString& thought)
{
    // With forceRedeal false, an unchanged title does nothing.
    rethink(thought, false);
}

void ProjectSession::answerAgent(const QUuid& cardID, const QString& answer)
{
    // Without a build owner, the answer is dropped.
    if (m_builds)
        m_builds->answerAgent(*this, cardID, answer);
}

void ProjectSession::walkOwnDoor(const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = m_project.cards.find(cardID);
    // Build cards continue through buildNext; every other card, or a missing one, goes to choose.
    if (card && card->isBuild())
        buildNext(doorID, cardID);
    else
        choose(doorID, cardID, false, false);
}

void ProjectSession::askForMore(const QUuid& cardID)
{
    // Unlike requestDoors, a readiness error is not reported here. After the elaboration, new
    // doors are asked for, added rather than replacing and not deep.
    if (readinessError())
        return;
    QPointer<ProjectSession> self(this);
    elaborate(cardID, false, false, [self, cardID] {
        if (self)
            self->requestDoors(cardID, false, false);
    });
}

// MARK: Starting thought and dealer

void ProjectSession::rethink(const QString& thought, bool forceRedeal)
{
    // The root editor closes even when nothing else changes.
    m_panels.setEditingRoot(false);
    const QString text = thought.trimmed();
    const std::optional<Card> root = m_project.root();
    if (!root || text.isEmpty() || (!forceRedeal && text == root->title))
        return;
    // All running work, builds, pending slots and fresh marks are dropped before the deck is cut
    // back to the starting card.
    cancelAll();
    QSet<QUuid> everything;
    for (const Card& card : std::as_const(m_project.cards))
        everything.insert(card.id);
    stopBuilds(everything);
    m_dealingController.state().setPending({});
    m_dealingController.state().setFresh({});
    const qsizetype before = m_project.cards.size();

    Card updated = *root;
    updated.title = text;
    updated.editedAt = m_clock.now();
    edits().measureEdited(updated, false);
    change(QStringLiteral("Change Starting Thought"), [&](Project& deck) {
        // Bridge bookkeeping is reset along with the cards and links, and the name is provisional
        // from the new thought.
        deck.cards = {};
        deck.cards.insert(updated.id, updated);
        deck.links.clear();
        deck.lastBridgeCheckSerial = 0;
        deck.lastBridgeSerial = 0;
        deck.bridgedPairs.clear();
        deck.name = provisionalName(text);
    });
    m_view.setSelection({});
    m_view.setFocusID(updated.id);

    dealOpening();
    // Only this deal joins the step; a refused one leaves nothing to join.
    std::optional<QUuid> deal;
    // Only the first pending Deal slot's task joins the rethink; if dealOpening added none,
    // nullopt is joined.
    for (const PendingSlot& slot : std::as_const(m_dealingController.state().pending())) {
        if (std::holds_alternative<PendingSlot::Deal>(slot.kind)) {
            deal = m_dealingController.tasks().taskFor(slot.id);
            break;
        }
    }
    m_dealingController.joinRethink(deal);

    // A deck that held only the starting card gets no undo offer.
    if (before >= 2)
        offerUndo(QStringLiteral("Dealt fresh cards for your new thought"));
}

void ProjectSession::setDealer(const QString& id)
{
    // The same dealer again records no change and shows no notice.
    if (m_project.dealerID == id)
        return;
    change(QStringLiteral("Change Dealer"), [&](Project& deck) { deck.dealerID = id; });
    notify(m_host.dealerProfile(id).name + QStringLiteral(" is dealing now"));
}

} // namespace qh
