/*
 * Runs the echo search in three stages. scout gates on settings, the busy flag, cooldown and deck
 * size, then shortlists other decks' cards on the task runner. ask records the question in the
 * deck and puts the shortlist to the dealer on the task runner. place turns a yes into a card
 * beside the asked card, joined by a bridge link. scout sets DealingState's echoSearching flag and
 * ask clears it, so a new scout returns early while one is in flight.
 */
#include "Session/EchoScout.h"

#include "Dealing/Dealer.h"
#include "Dealing/EchoCandidate.h"
#include "Dealing/EchoMatch.h"
#include "Layout/CardLayout.h"
#include "Session/DealingState.h"
#include "Session/DealtCard.h"
#include "Session/EchoTrace.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Store/ProjectStore.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <QPointer>

namespace qh {

EchoScout::EchoScout(SessionSeams& seams)
    : m_seams(seams)
{
}

namespace {

// At most one model question per this many new card serials.
constexpr qint64 echoCooldown = 5;
// With no echo asked yet, since() is the newest serial plus 100. For example nextSerial 3 gives 2
// − (−100) = 102, so the cooldown never blocks a first question.
constexpr qint64 neverEchoed = -100;
constexpr qsizetype smallestEchoDeck = 6;
constexpr qsizetype echoQueryCards = 3;
constexpr int echoPoolLimit = 2000;
constexpr int echoShortlistSize = 10;
constexpr double echoThreshold = 0.06;
constexpr double echoDelay = 0.3;
const QSizeF echoProbeSize(300, 220);

QString echoQuery(const QList<Card>& path)
{
    QStringList parts;
    // Takes the title and body of the last three cards of the path. A shorter path contributes all
    // its cards.
    for (qsizetype i = std::max<qsizetype>(0, path.size() - echoQueryCards); i < path.size(); ++i)
        parts.append(path[i].title + u' ' + path[i].body);
    return parts.join(u' ');
}

} // namespace

qint64 EchoScout::since(const Project& deck)
{
    return (deck.nextSerial - 1) - deck.lastEchoSerial.value_or(neverEchoed);
}

void EchoScout::scout(const QUuid& after)
{
    const DealingSettings settings = m_seams.host().dealingSettings();
    if (m_seams.discarded() || !settings.echoes || m_seams.dealingState().echoSearching()
        || !settings.configured)
        return;
    ProjectStore* store = m_seams.host().store();
    const Project& deck = m_seams.project();
    if (!store || !deck.cards.contains(after))
        return;
    const qint64 cards = since(deck);
    // Example: with lastEchoSerial 10 and nextSerial 15, since is 4, at most 5, so the scout
    // stops. From nextSerial 17 (since 6) it goes on, provided the deck holds at least six cards.
    if (cards <= echoCooldown || deck.cards.size() < smallestEchoDeck) {
        EchoTrace::write(EchoTrace::cooldownLine(cards));
        return;
    }

    // Set before the background work starts, so scouts arriving meanwhile return at the check
    // above.
    m_seams.dealingState().setEchoSearching(true);
    const QUuid projectID = deck.id;
    const QString query = echoQuery(deck.path(after));
    // Cards already used as an echo's source are kept out of the pool.
    QSet<QUuid> excluded;
    for (const Card& card : deck.cards) {
        if (card.echo)
            excluded.insert(card.echo->cardID);
    }
    // Only the store and values cross over; the store waits on its own queue.
    m_seams.host().taskRunner().runFor(
        m_seams.open().lifetime(),
        [store, projectID, query, excluded] {
            QList<EchoFinder::Candidate> pool;
            // Passes 2000 as the limit to the store. Each surviving card is moved into the pool
            // rather than copied.
            for (InvestedCard& invested : store->investedCards(projectID, echoPoolLimit)) {
                if (!excluded.contains(invested.card.id))
                    pool.append({ invested.projectID, invested.projectName, std::move(invested.card) });
            }
            // Asks for at most 10 matches, with 0.06 as the threshold.
            QList<EchoFinder::Match> shortlist
                = EchoFinder::shortlist(query, pool, echoShortlistSize, echoThreshold);
            EchoTrace::write(EchoTrace::shortlistLine(pool.size(), shortlist));
            return shortlist;
        },
        [this, projectID, after](
            const QList<EchoFinder::Match>& shortlist) { ask(projectID, after, shortlist); });
}

void EchoScout::ask(const QUuid& projectID, const QUuid& after, const QList<EchoFinder::Match>& shortlist)
{
    // The shortlist can arrive after the deck was closed or replaced by another; then it is
    // dropped.
    if (m_seams.discarded() || m_seams.project().id != projectID)
        return;
    const Card* card = m_seams.project().cards.find(after);
    // With nothing to ask, the flag is cleared before the cooldown is recorded, so no question is
    // spent.
    if (shortlist.isEmpty() || !card) {
        m_seams.dealingState().setEchoSearching(false);
        return;
    }
    // Copied before the deck is changed below, so the question no longer depends on the pointer.
    const Card asked = *card;
    // Recorded before the question, whatever its answer: the cooldown rations questions.
    m_seams.changeWithoutUndo([](Project& deck) { deck.lastEchoSerial = deck.nextSerial - 1; });

    QList<EchoCandidate> candidates;
    for (const EchoFinder::Match& match : shortlist)
        candidates.append({ match.projectName, match.card });
    // The dealer and a snapshot of the deck are captured by value into the background call.
    const Dealer dealer = m_seams.makeDealer(false);
    const Project snapshot = m_seams.project();
    m_seams.host().taskRunner().runFor(
        m_seams.open().lifetime(),
        [dealer, snapshot, asked, candidates]() -> std::optional<EchoMatch> {
            Expected<std::optional<EchoMatch>, AIError> answer = dealer.echo(snapshot, asked, candidates);
            // A failure counts as no echo.
            return answer ? *answer : std::nullopt;
        },
        [this, projectID, after, shortlist](const std::optional<EchoMatch>& match) {
            // Checked again because the deck can close or change while the model answers.
            if (m_seams.discarded() || m_seams.project().id != projectID)
                return;
            m_seams.dealingState().setEchoSearching(false);
            const Card* near = m_seams.project().cards.find(after);
            // A missing answer, a card deleted meanwhile, or an index outside the shortlist all
            // count as a no.
            if (!match || !near || match->index < 0 || match->index >= shortlist.size()) {
                EchoTrace::write(EchoTrace::saidNoLine());
                return;
            }
            const EchoFinder::Match& chosen = shortlist[match->index];
            place(match->card, *near,
                EchoRef { chosen.projectID, chosen.projectName, chosen.card.id, chosen.card.title });
        });
}

void EchoScout::place(const GeneratedCard& generated, const Card& near, const EchoRef& ref)
{
    // Measured at its width before it is placed, so that it lands clear of the cards
    // around at its own height.
    Card card = DealtCard::make(generated, QUuid::createUuid(), CardOrigin::Echo, m_seams.clock().now(),
        m_seams.open().profile().name);
    card.branch = -1;
    card.depth = 1;
    card.echo = ref;
    card.width = echoProbeSize.width();
    card.height = echoProbeSize.height();
    m_seams.open().edits().measureEdited(card, false);
    // The target lies 200 points right of the near card's right edge and 120 above its centre. It
    // goes to placeFree with the pending rects and the near card's frame.
    const QPointF centre(near.frame().right() + 200, near.frame().center().y() - 120);
    const QPointF corner = CardLayout::placeFree(
        centre, QSizeF(card.width, card.height), m_seams.project(), m_seams.pendingRects(), { near.frame() });
    card.x = corner.x();
    card.y = corner.y();

    // Built on a copy of the deck. The serial is allocated on that copy, so card, serial and
    // bridge link land in the single commit named Echo.
    Project after = m_seams.project();
    card.serial = after.allocateSerial();
    after.cards.insert(card.id, card);
    const Link link { QUuid::createUuid(), near.id, card.id, LinkKind::Bridge };
    after.links.append(link);
    m_seams.commit(std::move(after), QStringLiteral("Echo"));

    DealingState& dealing = m_seams.dealingState();
    // The fresh entrances and links are read, extended and written back whole. clearFreshLater is
    // then handed the new card's id.
    QHash<QUuid, CardEntrance> fresh = dealing.fresh();
    fresh.insert(card.id, CardEntrance { near.center(), echoDelay, true, false, {}, 0 });
    dealing.setFresh(std::move(fresh));
    dealing.setFreshLinks(dealing.freshLinks() + QSet<QUuid> { link.id });
    m_seams.clearFreshLater({ card.id });
    // The notice's action can run after the deck closes. The QPointer goes null when the lifetime
    // object is deleted, and the reveal is then skipped.
    const QPointer<QObject> alive(m_seams.open().lifetime());
    const QUuid id = card.id;
    m_seams.notify(
        QStringLiteral("You've thought about this before — in “") + ref.projectName + QStringLiteral("”"),
        QStringLiteral("Show"), OpenDeck::noticeSeconds, [this, alive, id] {
            if (alive)
                m_seams.open().navigator().reveal(id, true);
        });
}

} // namespace qh
