// SessionThinking's members for the Memory page: thinking brought in from other decks,
// and the reuse door of an echo card.
#include "Session/SessionThinking.h"

#include "Session/PanelState.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Store/ProjectStore.h"
#include "Store/ProjectSummary.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

namespace qh {

namespace {

// The single door every brought card gets, in place of the other card's doors.
const QString memoryDoorText = QStringLiteral("How does this apply to what I'm exploring?");

} // namespace

// Copies the other card's kind, text, notes, web sources and source document into a new kept card
// of User origin, with an echo reference back to its deck and card; other fields keep their
// defaults. Nothing happens without a panel card.
void SessionThinking::bringMemory(const Card& other, const ProjectSummary& from, bool asDecision)
{
    const std::optional<Card> parent = harnessCard();
    if (!parent)
        return;
    const QDateTime now = m_seams.clock().now();
    Card card;
    card.id = QUuid::createUuid();
    card.kind = other.kind;
    card.origin = CardOrigin::User;
    card.title = other.title;
    card.body = other.body;
    card.notes = other.notes;
    card.source = QStringLiteral("From “") + from.name + QStringLiteral("”");
    card.doors = { Door { QUuid::createUuid(), memoryDoorText, std::nullopt, true, std::nullopt } };
    card.kept = true;
    card.keptAt = now;
    card.createdAt = now;
    card.decided = asDecision;
    const QList<WebSource> sources = other.allWebSources();
    // webSources stays unset rather than empty when the other card has none.
    if (!sources.isEmpty())
        card.webSources = sources;
    card.sourceDoc = other.sourceDoc;
    card.echo = EchoRef { from.id, from.name, other.id, other.title };
    card.contextScope = ContextScope::path(parent->id);
    placeUnder(card, *parent);
    m_seams.change(
        asDecision ? QStringLiteral("Adopt Memory") : QStringLiteral("Bring Memory"), [&](Project& deck) {
            card.serial = deck.allocateSerial();
            deck.cards.insert(card.id, card);
        });
    if (m_seams.panelState().showHarness())
        showHarness(std::nullopt);
    m_seams.open().navigator().reveal(card.id, true);
    m_seams.notify(asDecision
            ? QStringLiteral("Brought here as your decision for this path.")
            : QStringLiteral("Brought here as material to consider. Its old rules weren't imported."));
}

void SessionThinking::loadOtherDeck(const QUuid& projectID, std::function<void(std::optional<Project>)> done)
{
    // Raised before anything else, so even the store-less return below makes every older pending
    // answer stale.
    const quint64 request = ++m_otherDeckRequest;
    ProjectStore* store = m_seams.host().store();
    if (!store) {
        // Without a store `done` runs at once, on the calling thread, with none.
        if (done)
            done(std::nullopt);
        return;
    }
    // The load runs off the GUI thread; its answer is dropped when the session's lifetime object
    // is gone, when a newer request was made, or when the session was discarded.
    m_seams.host().taskRunner().runFor(
        m_seams.open().lifetime(), [store, projectID] { return store->load(projectID); },
        [this, request, done = std::move(done)](std::optional<Project> loaded) {
            // A later choice replaced this one.
            if (request != m_otherDeckRequest || m_seams.discarded() || !done)
                return;
            done(std::move(loaded));
        });
}

void SessionThinking::reuseEcho(const Card& echoCard, const Door& door, bool deep, bool web)
{
    // Copied into values because the callback runs after the load, when echoCard and door may no
    // longer exist.
    const EchoRef echo = *echoCard.echo;
    const QUuid cardID = echoCard.id;
    const QUuid doorID = door.id;
    // A newer loadOtherDeck drops this callback whole: the card is neither brought nor the door
    // walked.
    loadOtherDeck(echo.projectID, [this, echo, cardID, doorID, deep, web](std::optional<Project> other) {
        const Card* found = other ? other->cards.find(echo.cardID) : nullptr;
        std::optional<ProjectSummary> summary;
        for (const ProjectSummary& row : m_seams.host().projectSummaries()) {
            if (row.id == echo.projectID) {
                summary = row;
                break;
            }
        }
        // Both are needed: the summary gives bringMemory the deck's name and id. A deck gone from
        // the summaries, or a card gone from the deck, falls back to walking the door.
        if (found && summary) {
            bringMemory(*found, *summary, false);
            return;
        }
        m_seams.walkDoor(doorID, cardID, deep, web);
    });
}

} // namespace qh
