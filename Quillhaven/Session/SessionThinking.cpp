#include "Session/SessionThinking.h"

#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"
#include "Layout/CardLayout.h"
#include "Session/DealingState.h"
#include "Session/DeckDealing.h"
#include "Session/PanelState.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <algorithm>

namespace qh {

SessionThinking::SessionThinking(SessionSeams& seams)
    : m_seams(seams)
{
}

// The thinking panel's state and its long steps, the Context page (scope and revised
// decisions) and the Review page. Each other page's operations are in a file of its own:
// SessionThinkingMemory.cpp, SessionThinkingWaypoints.cpp, SessionThinkingCompare.cpp and
// SessionThinkingGoal.cpp.

namespace {

const QString revisitDoorText
    = QStringLiteral("Revisit this answer using my current decisions and corrections. Explain what changes.");

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// MARK: Panel state

void SessionThinking::showHarness(std::optional<HarnessPanel> page)
{
    m_seams.panelState().setShowHarness(page);
}

std::optional<Card> SessionThinking::harnessCard() const
{
    std::optional<QUuid> id = m_seams.panelState().openCardID();
    if (!id)
        id = m_seams.viewState().focusID();
    if (id) {
        if (const Card* card = m_seams.project().cards.find(*id))
            return *card;
    }
    // An open card that left the deck falls through to the root, not to the focus.
    return m_seams.project().root();
}

void SessionThinking::cancelHarnessWork()
{
    if (m_harnessTask)
        m_harnessTask->cancel();
    m_seams.dealingState().setHarnessBusy(false);
    m_seams.dealingState().setHarnessError(std::nullopt);
    m_seams.notify(QStringLiteral("Stopped this step. Your cards are still here."));
}

void SessionThinking::cancelStep()
{
    if (m_harnessTask)
        m_harnessTask->cancel();
    m_harnessTask.reset();
}

void SessionThinking::clearHarnessError()
{
    m_seams.dealingState().setHarnessError(std::nullopt);
}

CancellationToken SessionThinking::beginHarnessStep()
{
    m_seams.dealingState().setHarnessBusy(true);
    m_seams.dealingState().setHarnessError(std::nullopt);
    // A step still held is replaced, not cancelled: its result lands as any other would.
    CancellationToken token;
    m_harnessTask = token;
    return token;
}

void SessionThinking::runHarnessStep(const CancellationToken& token, Step work)
{
    m_seams.host().taskRunner().runFor(
        m_seams.open().lifetime(), [token, work = std::move(work)] { return work(token); },
        [this, token](const std::function<void(SessionThinking&)>& then) {
            if (token.isCancelled() || m_seams.discarded() || !then)
                return;
            then(*this);
        });
}

QList<QString> SessionThinking::cleanedEntries(const QList<QString>& entries)
{
    QList<QString> kept;
    for (const QString& entry : entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept;
}

void SessionThinking::placeUnder(Card& card, const Card& parent)
{
    card.parentID = parent.id;
    card.branch = parent.branch;
    card.depth = parent.depth + 1;
    card.width = CardGeometry::width;
    m_seams.open().edits().measureEdited(card, false);
    const QPointF at = CardLayout::placeChild(
        parent, QSizeF(CardGeometry::width, card.height), parent.branch, m_seams.project(), {}, std::nullopt);
    card.x = at.x();
    card.y = at.y();
}

// MARK: Scope and revision

void SessionThinking::setContextScope(const ContextScope& scope, const QUuid& cardID)
{
    if (!m_seams.project().cards.contains(cardID))
        return;
    // Registered even when the scope stays the same: the stamp changes.
    m_seams.change(QStringLiteral("Change Context Scope"),
        [&](Project& deck) { deck.cards.update(cardID, [&](Card& card) { card.contextScope = scope; }); });
}

void SessionThinking::reviseDecision(const QUuid& cardID, const QString& title, const QString& body)
{
    const Card* found = m_seams.project().cards.find(cardID);
    if (!found || isBlank(title))
        return;
    const Card old = *found;
    const QDateTime now = m_seams.clock().now();
    Card card;
    card.id = QUuid::createUuid();
    card.kind = CardKind::Decision;
    card.origin = CardOrigin::User;
    card.title = title;
    card.body = body;
    card.kept = true;
    card.keptAt = now;
    card.decided = true;
    card.createdAt = now;
    card.contextScope = old.contextScope;
    card.supersedes = old.id;
    placeUnder(card, old);
    m_seams.change(QStringLiteral("Revise Decision"), [&](Project& deck) {
        card.serial = deck.allocateSerial();
        deck.cards.update(old.id, [](Card& c) {
            c.decided = false;
            c.groundRule = std::nullopt;
        });
        deck.cards.insert(card.id, card);
    });
    m_seams.open().navigator().reveal(card.id, true);
}

// MARK: Review of changed context

QList<QUuid> SessionThinking::cardsNeedingReview() const
{
    // Only cards with a receipt are judged; one check indexes the deck once for every
    // receipt.
    QList<const Card*> judged;
    for (const Card& card : m_seams.project().cards) {
        if (StalenessCheck::receiptOf(card))
            judged.append(&card);
    }
    QList<QUuid> list;
    if (judged.isEmpty())
        return list;
    std::sort(judged.begin(), judged.end(), [](const Card* a, const Card* b) {
        return a->serial != b->serial ? a->serial < b->serial : a->id.toString() < b->id.toString();
    });
    StalenessCheck check(m_seams.project());
    for (const Card* card : std::as_const(judged)) {
        if (!check.of(*StalenessCheck::receiptOf(*card)).isEmpty())
            list.append(card->id);
    }
    return list;
}

void SessionThinking::revisitCard(const QUuid& cardID)
{
    if (m_seams.panelState().showHarness())
        showHarness(std::nullopt);
    QSet<QUuid> before;
    if (const Card* card = m_seams.project().cards.find(cardID)) {
        for (const Door& door : card->doors)
            before.insert(door.id);
    }
    m_seams.open().edits().addDoor(revisitDoorText, cardID);
    // Only the door just added is walked again, and only where walking it twice starts
    // nothing new: a card waiting on an agent took the text as its answer and gained no
    // door, and a build card already continued its build with it.
    const Card* card = m_seams.project().cards.find(cardID);
    if (!card || card->isBuild())
        return;
    for (const Door& door : card->doors) {
        if (!before.contains(door.id)) {
            m_seams.open().deals().choose(door.id, cardID, false, false);
            return;
        }
    }
}

void SessionThinking::markReviewed(const QUuid& cardID)
{
    if (!m_seams.project().cards.contains(cardID))
        return;
    ContextRequest request;
    request.operation = ContextOperation::Memory;
    request.cardID = cardID;
    request.instruction = QStringLiteral("The person reviewed this card against the current context.");
    request.budget = 8000;
    const ContextPacket packet = ContextCompiler::compile(m_seams.project(), request);
    m_seams.change(QStringLiteral("Review Card"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& card) {
            card.reviewedReceipt = packet.receipt;
            card.staleDependencies = std::nullopt;
        });
    });
    m_seams.notify(
        QStringLiteral("Reviewed against your current context. Its original receipt is preserved."));
}

} // namespace qh
