/*
 * Works the thinking panel and context features against the current deck. A harness step is begun
 * with beginHarnessStep, whose token m_harnessTask holds. That token goes to runHarnessStep, and
 * its result lands only if not cancelled and the session isn't discarded. reviseDecision and
 * bringMemory build a card, place it under a parent with placeUnder, and insert it with a serial
 * allocated inside one change. Review finds stale receipts, revisits a card through a new door, or
 * records a fresh receipt. loadOtherDeck numbers each request so only the latest lands; reuseEcho
 * builds on it.
 */
#include "Session/ProjectSession.h"

#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"
#include "Layout/CardLayout.h"
#include "Store/ProjectStore.h"

#include <QCoreApplication>

#include <QPointer>
#include <algorithm>

namespace qh {

// The thinking panel's state and context operations, the review of changed context and
// thinking brought in from other decks.

namespace {

// Door text that revisitCard adds and then walks.
const QString revisitDoorText
    = QStringLiteral("Revisit this answer using my current decisions and corrections. Explain what changes.");
// The single door every brought memory card starts with.
const QString memoryDoorText = QStringLiteral("How does this apply to what I'm exploring?");

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// MARK: Panel state

void ProjectSession::showHarness(std::optional<HarnessPanel> page)
{
    m_panels.setShowHarness(page);
}

std::optional<Card> ProjectSession::harnessCard() const
{
    // The open card wins, then the focused card, then the root.
    std::optional<QUuid> id = m_panels.openCardID();
    if (!id)
        id = m_view.focusID();
    if (id) {
        if (const Card* card = m_project.cards.find(*id))
            return *card;
    }
    // An open card that left the deck falls through to the root, not to the focus.
    return m_project.root();
}

void ProjectSession::cancelHarnessWork()
{
    // Busy and error are cleared at once, without waiting for the cancelled work to return.
    if (m_harnessTask)
        m_harnessTask->cancel();
    m_dealingState.setHarnessBusy(false);
    m_dealingState.setHarnessError(std::nullopt);
    notify(QStringLiteral("Stopped this step. Your cards are still here."));
}

void ProjectSession::clearHarnessError()
{
    m_dealingState.setHarnessError(std::nullopt);
}

// Must come before runHarnessStep, which takes the token returned here.
CancellationToken ProjectSession::beginHarnessStep()
{
    m_dealingState.setHarnessBusy(true);
    m_dealingState.setHarnessError(std::nullopt);
    // A step still held is replaced, not cancelled: its result lands as any other would.
    CancellationToken token;
    m_harnessTask = token;
    return token;
}

void ProjectSession::runHarnessStep(const CancellationToken& token,
    std::function<std::function<void(ProjectSession&)>(const CancellationToken&)> work)
{
    // The work runs off the GUI thread with the token. Its landing is skipped when the token was
    // cancelled, the session discarded, or the work returned nothing.
    runOffThread([token, work = std::move(work)]() -> std::function<void(ProjectSession&)> {
        std::function<void(ProjectSession&)> then = work(token);
        return [token, then = std::move(then)](ProjectSession& session) {
            if (token.isCancelled() || session.m_discarded || !then)
                return;
            then(session);
        };
    });
}

void ProjectSession::placeUnder(Card& card, const Card& parent)
{
    // Takes the parent's branch one level deeper at standard width. The card is measured for its
    // height before a spot is chosen beside the parent in the current deck.
    card.parentID = parent.id;
    card.branch = parent.branch;
    card.depth = parent.depth + 1;
    card.width = CardGeometry::width;
    measureEdited(card, false);
    const QPointF at = CardLayout::placeChild(
        parent, QSizeF(CardGeometry::width, card.height), parent.branch, m_project, {}, std::nullopt);
    card.x = at.x();
    card.y = at.y();
}

// MARK: Scope and revision

void ProjectSession::setContextScope(const ContextScope& scope, const QUuid& cardID)
{
    // An unknown card changes nothing.
    if (!m_project.cards.contains(cardID))
        return;
    // Registered even when the scope stays the same: the stamp changes.
    change(QStringLiteral("Change Context Scope"),
        [&](Project& deck) { deck.cards.update(cardID, [&](Card& card) { card.contextScope = scope; }); });
}

void ProjectSession::reviseDecision(const QUuid& cardID, const QString& title, const QString& body)
{
    const Card* found = m_project.cards.find(cardID);
    // A title of only whitespace counts as blank and is ignored.
    if (!found || isBlank(title))
        return;
    const Card old = *found;
    const QDateTime now = m_clock.now();
    // The revision is a new kept, decided card with the old card's scope. It supersedes the old
    // card and sits beneath it.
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
    // The serial comes from the deck being changed. In the same undo step the old card stops being
    // decided and loses its ground rule.
    change(QStringLiteral("Revise Decision"), [&](Project& deck) {
        card.serial = deck.allocateSerial();
        deck.cards.update(old.id, [](Card& c) {
            c.decided = false;
            c.groundRule = std::nullopt;
        });
        deck.cards.insert(card.id, card);
    });
    reveal(card.id, true);
}

// MARK: Review of changed context

QList<QUuid> ProjectSession::cardsNeedingReview() const
{
    // Only cards with a receipt are judged; one check indexes the deck once for every
    // receipt.
    QList<const Card*> judged;
    for (const Card& card : m_project.cards) {
        if (StalenessCheck::receiptOf(card))
            judged.append(&card);
    }
    QList<QUuid> list;
    if (judged.isEmpty())
        return list;
    // Sorted by serial, then by id text when serials tie, so the list comes out in a stable order.
    std::sort(judged.begin(), judged.end(), [](const Card* a, const Card* b) {
        return a->serial != b->serial ? a->serial < b->serial : a->id.toString() < b->id.toString();
    });
    StalenessCheck check(m_project);
    for (const Card* card : std::as_const(judged)) {
        // A non-empty result means something the card's receipt relied on has changed.
        if (!check.of(*StalenessCheck::receiptOf(*card)).isEmpty())
            list.append(card->id);
    }
    return list;
}

void ProjectSession::revisitCard(const QUuid& cardID)
{
    // The harness panel is closed first.
    if (m_panels.showHarness())
        showHarness(std::nullopt);
    // Door ids before the add, so the new door can be found by difference.
    QSet<QUuid> before;
    if (const Card* card = m_project.cards.find(cardID)) {
        for (const Door& door : card->doors)
            before.insert(door.id);
    }
    addDoor(revisitDoorText, cardID);
    // Only the door just added is walked again, and only where walking it twice starts
    // nothing new: a card waiting on an agent took the text as its answer and gained no
    // door, and a build card already continued its build with it.
    const Card* card = m_project.cards.find(cardID);
    if (!card || card->isBuild())
        return;
    for (const Door& door : card->doors) {
        if (!before.contains(door.id)) {
            choose(door.id, cardID, false, false);
            return;
        }
    }
}

void ProjectSession::markReviewed(const QUuid& cardID)
{
    if (!m_project.cards.contains(cardID))
        return;
    // Compiles a memory context for the card with a budget of 8000. Its receipt becomes the
    // reviewed receipt, and the stale dependencies are cleared.
    ContextRequest request;
    request.operation = ContextOperation::Memory;
    request.cardID = cardID;
    request.instruction = QStringLiteral("The person reviewed this card against the current context.");
    request.budget = 8000;
    const ContextPacket packet = ContextCompiler::compile(m_project, request);
    change(QStringLiteral("Review Card"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& card) {
            card.reviewedReceipt = packet.receipt;
            card.staleDependencies = std::nullopt;
        });
    });
    notify(QStringLiteral("Reviewed against your current context. Its original receipt is preserved."));
}

// MARK: Thinking from other decks

void ProjectSession::bringMemory(const Card& other, const ProjectSummary& from, bool asDecision)
{
    // The parent is the open card, the focused card, or the root; with none, nothing is brought.
    const std::optional<Card> parent = harnessCard();
    if (!parent)
        return;
    const QDateTime now = m_clock.now();
    Card card;
    card.id = QUuid::createUuid();
    card.kind = other.kind;
    card.origin = CardOrigin::User;
    card.title = other.title;
    card.body = other.body;
    card.notes = other.notes;
    // For example, a card from a deck named Garden gets the source From “Garden”.
    card.source = QStringLiteral("From “") + from.name + QStringLiteral("”");
    card.doors = { Door { QUuid::createUuid(), memoryDoorText, std::nullopt, true, std::nullopt } };
    card.kept = true;
    card.keptAt = now;
    card.createdAt = now;
    // Kept either way; asDecision only decides whether it is marked decided.
    card.decided = asDecision;
    const QList<WebSource> sources = other.allWebSources();
    // Web sources are set only when the other card has any.
    if (!sources.isEmpty())
        card.webSources = sources;
    card.sourceDoc = other.sourceDoc;
    card.echo = EchoRef { from.id, from.name, other.id, other.title };
    // Scoped to the path of the card it lands under.
    card.contextScope = ContextScope::path(parent->id);
    placeUnder(card, *parent);
    change(asDecision ? QStringLiteral("Adopt Memory") : QStringLiteral("Bring Memory"), [&](Project& deck) {
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
    });
    if (m_panels.showHarness())
        showHarness(std::nullopt);
    reveal(card.id, true);
    notify(asDecision
            ? QStringLiteral("Brought here as your decision for this path.")
            : QStringLiteral("Brought here as material to consider. Its old rules weren't imported."));
}

void ProjectSession::loadOtherDeck(const QUuid& projectID, std::function<void(std::optional<Project>)> done)
{
    // Every call bumps the counter, even without a store, so an older request still in flight no
    // longer lands.
    const quint64 request = ++m_otherDeckRequest;
    ProjectStore* store = m_host.store();
    if (!store) {
        if (done)
            done(std::nullopt);
        return;
    }
    runOffThread(
        [store, projectID, request, done = std::move(done)]() -> std::function<void(ProjectSession&)> {
            // The deck is loaded on the worker thread; the result is handed to done on the
            // session.
            std::optional<Project> loaded = store->load(projectID);
            return [request, done, loaded = std::move(loaded)](ProjectSession& session) {
                // A later choice replaced this one.
                if (request != session.m_otherDeckRequest || session.m_discarded || !done)
                    return;
                done(loaded);
            };
        });
}

void ProjectSession::reuseEcho(const Card& echoCard, const Door& door, bool deep, bool web)
{
    // The card must carry an echo; it is dereferenced without a check.
    const EchoRef echo = *echoCard.echo;
    const QUuid cardID = echoCard.id;
    const QUuid doorID = door.id;
    loadOtherDeck(echo.projectID, [this, echo, cardID, doorID, deep, web](std::optional<Project> other) {
        const Card* found = other ? other->cards.find(echo.cardID) : nullptr;
        std::optional<ProjectSummary> summary;
        for (const ProjectSummary& row : m_host.projectSummaries()) {
            if (row.id == echo.projectID) {
                summary = row;
                break;
            }
        }
        // The original card is brought back as material only when both it and its deck's summary
        // are found; otherwise the door is walked as usual.
        if (found && summary) {
            bringMemory(*found, *summary, false);
            return;
        }
        walkDoor(doorID, cardID, deep, web);
    });
}

} // namespace qh
