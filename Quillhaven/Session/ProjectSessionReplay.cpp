/*
 * Replays how the deck was built by chaining timed steps held in one ReplayRun in m_replay.
 * startReplay shows only the root and waits firstPause. replayNextCard then frames the next card
 * in run.order. If the card came through a door, it first points the door cursor at that door.
 * replayShowCard makes the card visible and marks it fresh. replayAfterPause clears that mark,
 * advances run.next and loops. After the last card, replayClose restores the normal table. Each
 * step treats a non-empty m_replayVisible as the sign that the replay is still on screen.
 */
#include "Session/ProjectSession.h"

#include "Session/ReplayShot.h"

#include <QPointer>

namespace qh {

// The on-canvas replay: the table cleared down to the starting card, then every other
// card appearing in the order it was made, the camera framing each with its hand. Each
// pause is a wait of the session's clock owned by the run, so stopping the replay (which
// drops the run) ends the pause at once and nothing after it happens.

namespace {

using namespace std::chrono_literals;

// How long the root stays alone before the first other card is framed.
constexpr auto firstPause = 900ms;
constexpr auto doorPause = 380ms;
constexpr auto closingPause = 500ms;
// The camera is aimed this far below the root's middle (y grows downward).
constexpr double rootBelowMiddle = 80;

} // namespace

void ProjectSession::startReplay()
{
    const std::optional<Card> root = m_project.root();
    // With fewer than two cards there is nothing past the root to show, so no state is touched.
    if (!root || m_project.cards.size() < 2)
        return;
    // Ends any earlier run first, so its lit card loses its fresh entry and its pending wait is
    // dropped.
    stopReplay();

    setOpenCardID(std::nullopt);
    setDeckOpen(false);
    commitDraft();
    setAddingDoorTo(std::nullopt);
    setSelection({});
    setFocusID(std::nullopt);

    auto run = std::make_unique<ReplayRun>();
    run->order = ReplayShot::order(m_project);
    // Only the root is visible at first; replayShowCard adds each card to this set.
    setReplayVisible(QSet<QUuid> { root->id });
    moveCamera({ root->x + root->width * 0.5, root->y + root->height * 0.5 + rootBelowMiddle, 1 }, true);
    // The Stop action may be pressed after the session is gone, so it goes through a QPointer.
    QPointer<ProjectSession> self(this);
    notify(QStringLiteral("Replaying how you got here"), QStringLiteral("Stop"), noticeSeconds, [self] {
        if (self)
            self->stopReplay();
    });
    run->wait = m_clock.after(firstPause, [this] { replayNextCard(); });
    m_replay = std::move(run);
}

void ProjectSession::stopReplay()
{
    if (m_replay) {
        // A card stopped in its own pause still loses its arrival data.
        if (m_replay->lit) {
            QHash<QUuid, FreshInfo> fresh = m_fresh;
            fresh.remove(*m_replay->lit);
            setFresh(std::move(fresh));
        }
        m_replay.reset();
    }
    // Safe to call with no replay running; focus and door cursor are cleared only while a replay
    // is still showing.
    if (m_replayVisible) {
        setReplayVisible(std::nullopt);
        setFocusID(std::nullopt);
        setDoorCursor(std::nullopt);
    }
}

void ProjectSession::replayNextCard()
{
    // If the visible set was cleared while the wait ran, the run is dropped and the chain ends
    // here.
    if (!m_replayVisible) {
        m_replay.reset();
        return;
    }
    ReplayRun& run = *m_replay;
    // After the last card, one closing pause leads to replayClose.
    if (run.next >= run.order.size()) {
        run.wait = m_clock.after(closingPause, [this] { replayClose(); });
        return;
    }
    const Card& card = run.order[run.next];
    const QRectF shot = ReplayShot::shot(card, run.order, m_project, m_viewport);
    // The camera moves only when this card's shot differs from the last one fitted, so cards
    // sharing a shot don't re-animate it.
    if (!run.shot || *run.shot != shot) {
        fit(shot, true, 1.0);
        run.shot = shot;
    }
    // For a card reached through one of its parent's doors, the parent is focused with the cursor
    // on that door for doorPause; otherwise the card appears at once.
    if (const std::optional<int> door = ReplayShot::doorIndex(card, m_project)) {
        setFocusID(*card.parentID);
        setDoorCursor(*door);
        run.wait = m_clock.after(doorPause, [this] { replayShowCard(); });
        return;
    }
    replayShowCard();
}

void ProjectSession::replayShowCard()
{
    if (!m_replayVisible) {
        m_replay.reset();
        return;
    }
    ReplayRun& run = *m_replay;
    // run.next still names the card picked by replayNextCard; it advances only in
    // replayAfterPause.
    const Card& card = run.order[run.next];

    QHash<QUuid, FreshInfo> fresh = m_fresh;
    // The card's arrival starts from ReplayShot's entry point, with a flag that is true only for
    // cards of Bridge origin.
    fresh.insert(card.id,
        FreshInfo { ReplayShot::entryPoint(card, m_project), 0, card.origin == CardOrigin::Bridge, false,
            std::nullopt, 0 });
    setFresh(std::move(fresh));
    QSet<QUuid> links = m_freshLinks;
    // Every link ending at this card becomes fresh with it; these links stay in m_freshLinks after
    // the card's pause.
    for (const Link& link : std::as_const(m_project.links)) {
        if (link.to == card.id)
            links.insert(link.id);
    }
    setFreshLinks(std::move(links));
    QSet<QUuid> visible = *m_replayVisible;
    visible.insert(card.id);
    setReplayVisible(std::move(visible));
    setFocusID(card.id);
    setDoorCursor(std::nullopt);

    // lit names the card whose fresh entry must be removed, by replayAfterPause or by stopReplay
    // if the run is stopped during the pause.
    run.lit = card.id;
    run.wait = m_clock.after(ReplayShot::pause(card), [this] { replayAfterPause(); });
}

void ProjectSession::replayAfterPause()
{
    // No visibility check here: this step relies on the run and its lit card that replayShowCard
    // set.
    ReplayRun& run = *m_replay;
    QHash<QUuid, FreshInfo> fresh = m_fresh;
    fresh.remove(*run.lit);
    setFresh(std::move(fresh));
    run.lit.reset();
    ++run.next;
    replayNextCard();
}

void ProjectSession::replayClose()
{
    // The run is dropped first. If the replay was already hidden, nothing else changes; otherwise
    // the table returns to all cards and a closing notice is shown.
    m_replay.reset();
    if (!m_replayVisible)
        return;
    setFocusID(std::nullopt);
    setDoorCursor(std::nullopt);
    setReplayVisible(std::nullopt);
    fitAll();
    notify(QStringLiteral("That's how you got here."));
}

} // namespace qh
