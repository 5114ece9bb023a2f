#include "Session/SessionReplay.h"

#include "Session/ProjectSession.h"
#include "Session/ReplayShot.h"

#include <QPointer>

namespace qh {

SessionReplay::SessionReplay(ProjectSession& session)
    : m_session(session)
    , m_replay(session.m_replay)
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
constexpr double rootBelowMiddle = 80;

} // namespace

void SessionReplay::startReplay()
{
    const std::optional<Card> root = m_session.project().root();
    if (!root || m_session.project().cards.size() < 2)
        return;
    stopReplay();

    m_session.m_panels.setOpenCardID(std::nullopt);
    m_session.m_panels.setDeckOpen(false);
    m_session.edits().commitDraft();
    m_session.m_panels.setAddingDoorTo(std::nullopt);
    m_session.m_view.setSelection({});
    m_session.m_view.setFocusID(std::nullopt);

    auto run = std::make_unique<ReplayState::Run>();
    run->order = ReplayShot::order(m_session.project());
    m_replay.setVisible(QSet<QUuid> { root->id });
    m_session.navigator().moveCamera(
        { root->x + root->width * 0.5, root->y + root->height * 0.5 + rootBelowMiddle, 1 }, true);
    QPointer<ProjectSession> self(&m_session);
    m_session.notify(QStringLiteral("Replaying how you got here"), QStringLiteral("Stop"),
        ProjectSession::noticeSeconds, [self] {
            if (self)
                self->replayer().stopReplay();
        });
    run->wait = m_session.clock().after(firstPause, [this] { replayNextCard(); });
    m_replay.m_run = std::move(run);
}

void SessionReplay::stopReplay()
{
    if (m_replay.m_run) {
        // A card stopped in its own pause still loses its arrival data.
        if (m_replay.m_run->lit) {
            QHash<QUuid, CardEntrance> fresh = m_session.m_dealingController.state().fresh();
            fresh.remove(*m_replay.m_run->lit);
            m_session.m_dealingController.state().setFresh(std::move(fresh));
        }
        m_replay.m_run.reset();
    }
    if (m_replay.visible()) {
        m_replay.setVisible(std::nullopt);
        m_session.m_view.setFocusID(std::nullopt);
        m_session.m_view.setDoorCursor(std::nullopt);
    }
}

void SessionReplay::replayNextCard()
{
    if (!m_replay.visible()) {
        m_replay.m_run.reset();
        return;
    }
    ReplayState::Run& run = *m_replay.m_run;
    if (run.next >= run.order.size()) {
        run.wait = m_session.clock().after(closingPause, [this] { replayClose(); });
        return;
    }
    const Card& card = run.order[run.next];
    const QRectF shot = ReplayShot::shot(card, run.order, m_session.project(), m_session.m_view.viewport());
    if (!run.shot || *run.shot != shot) {
        m_session.navigator().fit(shot, true, 1.0);
        run.shot = shot;
    }
    if (const std::optional<int> door = ReplayShot::doorIndex(card, m_session.project())) {
        m_session.m_view.setFocusID(*card.parentID);
        m_session.m_view.setDoorCursor(*door);
        run.wait = m_session.clock().after(doorPause, [this] { replayShowCard(); });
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

    QHash<QUuid, CardEntrance> fresh = m_session.m_dealingController.state().fresh();
    fresh.insert(card.id,
        CardEntrance { ReplayShot::entryPoint(card, m_session.project()), 0,
            card.origin == CardOrigin::Bridge, false, std::nullopt, 0 });
    m_session.m_dealingController.state().setFresh(std::move(fresh));
    QSet<QUuid> links = m_session.m_dealingController.state().freshLinks();
    for (const Link& link : std::as_const(m_session.project().links)) {
        if (link.to == card.id)
            links.insert(link.id);
    }
    m_session.m_dealingController.state().setFreshLinks(std::move(links));
    QSet<QUuid> visible = *m_replay.visible();
    visible.insert(card.id);
    m_replay.setVisible(std::move(visible));
    m_session.m_view.setFocusID(card.id);
    m_session.m_view.setDoorCursor(std::nullopt);

    run.lit = card.id;
    run.wait = m_session.clock().after(ReplayShot::pause(card), [this] { replayAfterPause(); });
}

void SessionReplay::replayAfterPause()
{
    ReplayState::Run& run = *m_replay.m_run;
    QHash<QUuid, CardEntrance> fresh = m_session.m_dealingController.state().fresh();
    fresh.remove(*run.lit);
    m_session.m_dealingController.state().setFresh(std::move(fresh));
    run.lit.reset();
    ++run.next;
    replayNextCard();
}

void SessionReplay::replayClose()
{
    m_replay.m_run.reset();
    if (!m_replay.visible())
        return;
    m_session.m_view.setFocusID(std::nullopt);
    m_session.m_view.setDoorCursor(std::nullopt);
    m_replay.setVisible(std::nullopt);
    m_session.navigator().fitAll();
    m_session.notify(QStringLiteral("That's how you got here."));
}

} // namespace qh
