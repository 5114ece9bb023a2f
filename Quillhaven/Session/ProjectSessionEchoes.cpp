/*
 * Offers one card from the person's other decks that echoes the current line of thought. scoutEcho
 * checks the settings, a serial cooldown and the deck size, then raises the echoSearching flag.
 * Off the GUI thread, it shortlists invested cards by likeness to the last few cards on the path.
 * askForEcho records the serial and asks the dealer off thread whether any shortlisted card helps.
 * On a valid answer, placeEcho inserts the generated card with a bridge link and a notice. The
 * echoSearching flag keeps a second scout from starting while one runs.
 */
#include "Session/ProjectSession.h"

#include "Dealing/EchoCandidate.h"
#include "Dealing/EchoMatch.h"
#include "Session/DealtCard.h"
#include "Session/EchoTrace.h"
#include "Store/ProjectStore.h"

#include <QPointer>

namespace qh {

// Echoes: after a walked door, the person's kept thinking in other decks is shortlisted
// by word likeness off the GUI thread, one model question decides whether any of it
// helps, and on a yes an echo card joins the new card. Quiet throughout: nothing reports
// a failure, only the trace lines say why a scout stopped.

namespace {

// At most one model question per this many new card serials.
constexpr qint64 echoCooldown = 5;
// Used when the deck has never echoed. With nextSerial 8, echoSince is 7 − (−100) = 107, far past
// the cooldown.
constexpr qint64 neverEchoed = -100;
// Decks of fewer than six cards are never scouted.
constexpr qsizetype smallestEchoDeck = 6;
constexpr qsizetype echoQueryCards = 3;
// Passed to the store as the most invested cards to load.
constexpr int echoPoolLimit = 2000;
constexpr int echoShortlistSize = 10;
constexpr double echoThreshold = 0.06;
// Entrance delay for the echo card's fresh animation.
constexpr double echoDelay = 0.3;
// The width sets the placed card's width; the height only sizes the probe used for placement.
const QSizeF echoProbeSize(300, 220);

// Joins title and body of the last three cards on the path. A path of five uses cards 2 to 4; a
// path of two uses both.
QString echoQuery(const QList<Card>& path)
{
    QStringList parts;
    for (qsizetype i = std::max<qsizetype>(0, path.size() - echoQueryCards); i < path.size(); ++i)
        parts.append(path[i].title + u' ' + path[i].body);
    return parts.join(u' ');
}

} // namespace

// Serials dealt since the last echo question. With nextSerial 21 and lastEchoSerial 14, the result
// is 20 − 14 = 6, which passes a cooldown of 5; at nextSerial 20 it is 5 and the scout stops.
qint64 ProjectSession::echoSince(const Project& deck)
{
    return (deck.nextSerial - 1) - deck.lastEchoSerial.value_or(neverEchoed);
}

void ProjectSession::scoutEcho(const QUuid& after)
{
    const DealingSettings settings = m_host.dealingSettings();
    if (m_discarded || !settings.echoes || m_dealingController.state().echoSearching()
        || !settings.configured)
        return;
    ProjectStore* store = m_host.store();
    if (!store || !m_project.cards.contains(after))
        return;
    const qint64 since = echoSince(m_project);
    // A short deck and a recent echo both write the cooldown trace line.
    if (since <= echoCooldown || m_project.cards.size() < smallestEchoDeck) {
        EchoTrace::write(EchoTrace::cooldownLine(since));
        return;
    }

    // Cleared in askForEcho on an empty shortlist or a vanished card, or when the dealer's answer
    // comes back.
    m_dealingController.state().setEchoSearching(true);
    const QUuid projectID = m_project.id;
    const QString query = echoQuery(m_project.path(after));
    // Cards already echoed into this deck are left out so the same source is not offered twice.
    QSet<QUuid> excluded;
    for (const Card& card : m_project.cards) {
        if (card.echo)
            excluded.insert(card.echo->cardID);
    }
    // Only the store and values cross over; the store waits on its own queue.
    runOffThread([store, projectID, after, query, excluded]() -> std::function<void(ProjectSession&)> {
        QList<EchoFinder::Candidate> pool;
        // Each invested card is moved into the pool, since the returned list is not used again.
        for (InvestedCard& invested : store->investedCards(projectID, echoPoolLimit)) {
            if (!excluded.contains(invested.card.id))
                pool.append({ invested.projectID, invested.projectName, std::move(invested.card) });
        }
        QList<EchoFinder::Match> shortlist
            = EchoFinder::shortlist(query, pool, echoShortlistSize, echoThreshold);
        EchoTrace::write(EchoTrace::shortlistLine(pool.size(), shortlist));
        return [projectID, after, shortlist](
                   ProjectSession& session) { session.askForEcho(projectID, after, shortlist); };
    });
}

void ProjectSession::askForEcho(
    const QUuid& projectID, const QUuid& after, const QList<EchoFinder::Match>& shortlist)
{
    // The session may have been discarded or switched to another deck while the shortlist was
    // made.
    if (m_discarded || m_project.id != projectID)
        return;
    const Card* card = m_project.cards.find(after);
    if (shortlist.isEmpty() || !card) {
        m_dealingController.state().setEchoSearching(false);
        return;
    }
    // Recorded before the question, whatever its answer: the cooldown rations questions.
    changeWithoutUndo([](Project& deck) { deck.lastEchoSerial = deck.nextSerial - 1; });

    QList<EchoCandidate> candidates;
    for (const EchoFinder::Match& match : shortlist)
        candidates.append({ match.projectName, match.card });
    const Dealer dealer = makeDealer(false);
    const Project snapshot = m_project;
    // Copied because the pointer into the deck is not kept across the change and the worker
    // thread.
    const Card asked = *card;
    runOffThread([dealer, snapshot, asked, candidates, projectID, after,
                     shortlist]() -> std::function<void(ProjectSession&)> {
        Expected<std::optional<EchoMatch>, AIError> answer = dealer.echo(snapshot, asked, candidates);
        // A failure counts as no echo.
        std::optional<EchoMatch> match = answer ? *answer : std::nullopt;
        return [projectID, after, shortlist, match](ProjectSession& session) {
            if (session.m_discarded || session.m_project.id != projectID)
                return;
            session.m_dealingController.state().setEchoSearching(false);
            const Card* near = session.m_project.cards.find(after);
            // The model answers with an index into the shortlist; one out of range counts as a no,
            // like a missing card or no match.
            if (!match || !near || match->index < 0 || match->index >= shortlist.size()) {
                EchoTrace::write(EchoTrace::saidNoLine());
                return;
            }
            const EchoFinder::Match& chosen = shortlist[match->index];
            session.placeEcho(match->card, *near,
                EchoRef { chosen.projectID, chosen.projectName, chosen.card.id, chosen.card.title });
        };
    });
}

void ProjectSession::placeEcho(const GeneratedCard& generated, const Card& near, const EchoRef& ref)
{
    // A throwaway probe is measured at the echo width to learn its height, so placement can
    // reserve the right space before the real card exists.
    Card probe;
    probe.id = QUuid::createUuid();
    probe.kind = generated.kind;
    probe.origin = CardOrigin::Echo;
    probe.title = generated.title;
    probe.body = generated.body;
    probe.doors = generated.doors;
    probe.branch = -1;
    probe.width = echoProbeSize.width();
    probe.height = echoProbeSize.height();
    probe.echo = ref;
    edits().measureEdited(probe, false);
    // Aims 200 right of the near card's right edge and 120 above its centre; placeFree then keeps
    // clear of the near card's frame.
    const QPointF centre(near.frame().right() + 200, near.frame().center().y() - 120);
    const QPointF corner = CardLayout::placeFree(centre, QSizeF(echoProbeSize.width(), probe.height),
        m_project, m_dealingController.pendingRects(), { near.frame() });

    Card card
        = DealtCard::make(generated, QUuid::createUuid(), CardOrigin::Echo, m_clock.now(), profile().name);
    card.branch = -1;
    card.depth = 1;
    card.echo = ref;
    card.x = corner.x();
    card.y = corner.y();
    card.width = echoProbeSize.width();
    edits().measureEdited(card, false);

    Project after = m_project;
    // The serial is taken from the copy that becomes the deck, so it matches the inserted card.
    card.serial = after.allocateSerial();
    after.cards.insert(card.id, card);
    // A bridge link joins the near card to the echo.
    const Link link { QUuid::createUuid(), near.id, card.id, LinkKind::Bridge };
    after.links.append(link);
    changeTo(std::move(after), QStringLiteral("Echo"));

    QHash<QUuid, CardEntrance> fresh = m_dealingController.state().fresh();
    // The echo card enters from the near card's centre after echoDelay, and its link is marked
    // fresh too; clearFreshLater removes the card's fresh mark.
    fresh.insert(card.id, CardEntrance { near.center(), echoDelay, true, false, {}, 0 });
    m_dealingController.state().setFresh(std::move(fresh));
    m_dealingController.state().setFreshLinks(
        m_dealingController.state().freshLinks() + QSet<QUuid> { link.id });
    clearFreshLater({ card.id });
    QPointer<ProjectSession> self(this);
    const QUuid id = card.id;
    notify(QStringLiteral("You've thought about this before — in “") + ref.projectName + QStringLiteral("”"),
        QStringLiteral("Show"), noticeSeconds, [self, id] {
            if (self)
                self->navigator().reveal(id, true);
        });
}

} // namespace qh
