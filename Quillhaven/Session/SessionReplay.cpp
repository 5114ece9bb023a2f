/*
 * Plays the open deck back card by card, keeping its progress in a ReplayState::Run held by the
 * replay state. startReplay() clears the panels and selection, shows only the root, and schedules
 * replayNextCard(). That then cycles with replayShowCard() and replayAfterPause() through the
 * clock's waits until replayClose(). Every step first checks that the replay's visible set still
 * exists, because stopReplay() clears it and drops the run. A card is marked fresh only while it
 * is lit and is cleared once its pause ends or the replay stops.
 */
#include "Session/SessionReplay.h"

#include "Session/DealingState.h"
#include "Session/PanelState.h"
#include "Session/ReplayShot.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"
#include "Support/SessionClock.h"

#include <QPointer>

namespace qh {

SessionReplay::SessionReplay(SessionSeams& seams)
    : m_seams(seams)
    , m_replay(seams.replayState())
{
}

// The on-canvas replay: the table cleared down to the starting card, then every other
// card appearing in the order it was made, the camera framing each with its hand. Each
// pause is a wait of the session's clock owned by the run, so stopping the replay (which
// drops the run) ends the pause at once and nothing after it happens.

namespace {

using namespace std::chrono_literals;

constexpr auto firstPause = 900ms;
constexpr auto doorPause = 380ms;
constexpr auto closingPause = 500ms;
// World points the camera centre sits below the root's centre, so the root shows above the middle
// of the view.
constexpr double rootBelowMiddle = 80;

} // namespace

void SessionReplay::startReplay()
{
    const std::optional<Card> root = m_seams.project().root();
    // A replay needs a root and at least one other card. Any run already going is stopped before
    // the new one starts.
    if (!root || m_seams.project().cards.size() < 2)
        return;
    stopReplay();

    m_seams.panelState().setOpenCardID(std::nullopt);
    m_seams.panelState().setDeckOpen(false);
    m_seams.open().edits().commitDraft();
    m_seams.panelState().setAddingDoorTo(std::nullopt);
    m_seams.viewState().setSelection({});
    m_seams.viewState().setFocusID(std::nullopt);

    auto run = std::make_unique<ReplayState::Run>();
    run->order = ReplayShot::order(m_seams.project());
    m_replay.setVisible(QSet<QUuid> { root->id });
    m_seams.open().navigator().moveCamera(
        { root->x + root->width * 0.5, root->y + root->height * 0.5 + rootBelowMiddle, 1 }, true);
    // The notice's Stop button can fire after the open deck is gone, so it acts only while the
    // deck's lifetime object still exists.
    const QPointer<QObject> alive(m_seams.open().lifetime());
    m_seams.notify(QStringLiteral("Replaying how you got here"), QStringLiteral("Stop"),
        OpenDeck::noticeSeconds, [this, alive] {
            if (alive)
                stopReplay();
        });
    // The run is stored after its first wait is scheduled. That wait holds the first card back by
    // firstPause.
    run->wait = m_seams.clock().after(firstPause, [this] { replayNextCard(); });
    m_replay.m_run = std::move(run);
}

void SessionReplay::stopReplay()
{
    if (m_replay.m_run) {
        // A card stopped in its own pause still loses its arrival data.
        if (m_replay.m_run->lit) {
            QHash<QUuid, CardEntrance> fresh = m_seams.dealingState().fresh();
            fresh.remove(*m_replay.m_run->lit);
            m_seams.dealingState().setFresh(std::move(fresh));
        }
        m_replay.m_run.reset();
    }
    // A visible set means the replay is showing. Clearing it gives the whole table back and drops
    // the replay's focus and door cursor.
    if (m_replay.visible()) {
        m_replay.setVisible(std::nullopt);
        m_seams.viewState().setFocusID(std::nullopt);
        m_seams.viewState().setDoorCursor(std::nullopt);
    }
}

void SessionReplay::replayNextCard()
{
    // A replay already stopped drops the run and goes no further.
    if (!m_replay.visible()) {
        m_replay.m_run.reset();
        return;
    }
    ReplayState::Run& run = *m_replay.m_run;
    // After the last card, the closing pause leads to replayClose().
    if (run.next >= run.order.size()) {
        run.wait = m_seams.clock().after(closingPause, [this] { replayClose(); });
        return;
    }
    const Card& card = run.order[run.next];
    const QRectF shot = ReplayShot::shot(card, run.order, m_seams.project(), m_seams.viewState().viewport());
    // The camera refits only when the framing shot changes, so cards that share a shot do not jerk
    // the camera.
    if (!run.shot || *run.shot != shot) {
        m_seams.open().navigator().fit(shot, true, 1.0);
        run.shot = shot;
    }
    // A card reached through a door first shows its parent focused with the cursor on that door,
    // for doorPause, before the card appears.
    if (const std::optional<int> door = ReplayShot::doorIndex(card, m_seams.project())) {
        m_seams.viewState().setFocusID(*card.parentID);
        m_seams.viewState().setDoorCursor(*door);
        run.wait = m_seams.clock().after(doorPause, [this] { replayShowCard(); });
        return;
    }
    replayShowCard();
}

void SessionReplay::replayShowCard()
{
    if (!m_replay.visible()) {
        m_replay.m_run.reset();
        return;
    }
    ReplayState::Run& run = *m_replay.m_run;
    const Card& card = run.order[run.next];

    QHash<QUuid, CardEntrance> fresh = m_seams.dealingState().fresh();
    // The card enters as fresh from its entry point, flagged when it was made as a bridge, and
    // every link ending at it is marked fresh too.
    fresh.insert(card.id,
        CardEntrance { ReplayShot::entryPoint(card, m_seams.project()), 0, card.origin == CardOrigin::Bridge,
            false, std::nullopt, 0 });
    m_seams.dealingState().setFresh(std::move(fresh));
    QSet<QUuid> links = m_seams.dealingState().freshLinks();
    for (const Link& link : std::as_const(m_seams.project().links)) {
        if (link.to == card.id)
            links.insert(link.id);
    }
    m_seams.dealingState().setFreshLinks(std::move(links));
    QSet<QUuid> visible = *m_replay.visible();
    visible.insert(card.id);
    m_replay.setVisible(std::move(visible));
    m_seams.viewState().setFocusID(card.id);
    m_seams.viewState().setDoorCursor(std::nullopt);

    // lit records the fresh entry so the end of the pause, or a stop, can remove it.
    run.lit = card.id;
    run.wait = m_seams.clock().after(ReplayShot::pause(card), [this] { replayAfterPause(); });
}

void SessionReplay::replayAfterPause()
{
    ReplayState::Run& run = *m_replay.m_run;
    QHash<QUuid, CardEntrance> fresh = m_seams.dealingState().fresh();
    fresh.remove(*run.lit);
    m_seams.dealingState().setFresh(std::move(fresh));
    run.lit.reset();
    // Moves on to the next card in the order and frames it.
    ++run.next;
    replayNextCard();
}

void SessionReplay::replayClose()
{
    // The run is dropped first. If the replay was already stopped, no fit or notice follows.
    m_replay.m_run.reset();
    if (!m_replay.visible())
        return;
    m_seams.viewState().setFocusID(std::nullopt);
    m_seams.viewState().setDoorCursor(std::nullopt);
    m_replay.setVisible(std::nullopt);
    m_seams.open().navigator().fitAll();
    m_seams.notify(QStringLiteral("That's how you got here."));
}

} // namespace qh
