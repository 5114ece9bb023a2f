// ProjectSession's members for card heights, the tidy and the starting-thought composer.
#include "Session/ProjectSession.h"

#include "Layout/CardLayout.h"
#include "Layout/TidyLayout.h"
#include "Session/CameraMath.h"
#include "Session/HeightMeasurer.h"
#include "Session/LayoutShape.h"
#include "Session/SessionNavigator.h"
#include "Session/TidyPass.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace qh {

namespace {

constexpr qsizetype measureBatch = 40;
// The quiet after a slice's frame, for input and the next frame, before the next slice.
constexpr int measureGapMs = 4;

// Runs `job` once the calls queued before it have run and then the calls those queue
// (the tidy, the table's update and its frame), so that what waits after it is only
// this; then lets the event loop rest `gapMs` first. The frame is drawn after the queued
// calls, while the rest is already counting: a frame longer than the rest leaves none,
// so a rest that ends late is taken once more from where the frame ended.
void afterTheFrame(QObject* context, int hops, int gapMs, std::function<void()> job)
{
    if (hops == 0) {
        QElapsedTimer resting;
        resting.start();
        QTimer::singleShot(gapMs, Qt::PreciseTimer, context, [context, gapMs, resting, job = std::move(job)] {
            if (resting.elapsed() > 2 * gapMs)
                QTimer::singleShot(gapMs, Qt::PreciseTimer, context, job);
            else
                job();
        });
        return;
    }
    QMetaObject::invokeMethod(
        context,
        [context, hops, gapMs, job = std::move(job)]() mutable {
            afterTheFrame(context, hops - 1, gapMs, std::move(job));
        },
        Qt::QueuedConnection);
}

constexpr Motion tidyMotion = Motion::spring(0.5, 0.86);
constexpr Motion tidyUpMotion = Motion::spring(0.55, 0.86);

} // namespace

// MARK: Card heights

HeightMeasurer& ProjectSession::heightMeasurer() const
{
    return *m_measurer;
}

void ProjectSession::measureMissingHeights()
{
    QList<QUuid> ids = HeightMeasurer::cardsToMeasure(m_project);
    if (ids.isEmpty())
        return;
    // Measuring runs on the GUI thread in slices, so events and drawing go on while a
    // large deck is measured; the first waits, as the later ones do, for the frame that
    // follows the construction (the new deck's first) and a moment of quiet after it.
    afterTheFrame(this, 2, measureGapMs, [this, ids = std::move(ids)] { measureBatchFrom(ids, 0); });
}

void ProjectSession::measureBatchFrom(const QList<QUuid>& ids, qsizetype from)
{
    if (m_discarded)
        return;
    // Batches of forty until the slice's time is up, and then one change of the deck:
    // every change tidies, draws the table again and looks the deck over, which on a
    // large deck costs more than measuring a batch.
    QElapsedTimer slice;
    slice.start();
    const qint64 sliceNs = qint64(m_measurer->sliceLength().count());
    Project deck = m_project;
    qsizetype next = from;
    do {
        m_measurer->remeasure(deck, ids.mid(next, measureBatch));
        next += measureBatch;
    } while (next < ids.size() && slice.nsecsElapsed() < sliceNs);
    replaceDeck(std::move(deck));

    if (next >= ids.size()) {
        QMetaObject::invokeMethod(
            this, [this] { settleMeasured(); }, Qt::QueuedConnection);
        return;
    }
    // The next slice waits for this one's tidy and frame, and a moment of quiet after.
    afterTheFrame(this, 2, measureGapMs, [this, ids, next] { measureBatchFrom(ids, next); });
}

void ProjectSession::settleMeasured()
{
    if (m_discarded)
        return;
    Project deck = m_project;
    CardLayout::settle(deck, settleGap, settlePasses);
    if (!(deck == m_project))
        replaceDeck(std::move(deck));
}

void ProjectSession::makeRoom()
{
    Project settled = m_project;
    CardLayout::settle(settled, settleGap, settlePasses);
    if (settled == m_project)
        return;
    animate(Motion::spring(0.45, 0.86), [&] { changeTo(std::move(settled), std::nullopt); });
}

// MARK: Tidy

void ProjectSession::scheduleTidy()
{
    if (m_tidyScheduled)
        return;
    m_tidyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tidyScheduled = false;
            tidy(true);
        },
        Qt::QueuedConnection);
}

void ProjectSession::tidy(bool animated)
{
    if (!m_view.dragOffsets().isEmpty() || m_replay.visible())
        return;
    const Card* root = rootCard();
    if (!root || TidyLayout::isHandArranged(m_project, *root))
        return;
    if (m_tidyShape == LayoutShape::of(m_project, m_dealingController.state().pending()))
        return;

    TidyPass::Result tidied = TidyPass::run(m_project, m_dealingController.state().pending());
    const auto update = [&] {
        if (tidied.changed)
            changeTo(std::move(tidied.project), std::nullopt);
        if (!(tidied.pending == m_dealingController.state().pending()))
            m_dealingController.state().setPending(std::move(tidied.pending));
    };
    if (animated)
        animate(tidyMotion, update);
    else
        update();
    m_tidyShape = LayoutShape::of(m_project, m_dealingController.state().pending());
}

const Card* ProjectSession::rootCard()
{
    // The starting card as the last look found it stays the starting card unless it
    // changed, or one of the cards changed since is a starting card: a tidy after a
    // change of a few cards looks at those alone.
    TidyRoot& known = m_tidyRoot;
    const UuidMap<Card>& cards = m_project.cards;
    const std::optional<QSet<QUuid>> changed = cards.keysChangedSince(known.contents);
    bool walk = !changed;
    for (const QUuid& id : changed.value_or(QSet<QUuid> {})) {
        const Card* now = cards.find(id);
        if (id == known.id || (now && now->origin == CardOrigin::Root))
            walk = true;
    }
    if (walk) {
        const std::optional<Card> root = m_project.root();
        known.id = root ? std::optional(root->id) : std::nullopt;
    }
    known.contents = cards.contents();
    return known.id ? cards.find(*known.id) : nullptr;
}

void ProjectSession::adoptPreparedTidy(bool moved, const LayoutShape& shape)
{
    // The deck was tidied before the session was made; a tidy that moved cards is a
    // change of the deck, dated and saved as the tidy here would have made it.
    if (moved) {
        m_project.updatedAt = m_clock.now();
        afterProjectChange();
        Q_EMIT projectChanged(m_motion);
    }
    m_tidyShape = shape;
}

void ProjectSession::tidyUp()
{
    animate(tidyUpMotion,
        [&] { change(QStringLiteral("Tidy Up"), [](Project& deck) { TidyLayout::tidyUp(deck); }); });
    // The tidy the change queued lays out the pending slots too.
    m_tidyShape.reset();
    navigator().fitAll();
}

// MARK: Camera and viewport

bool ProjectSession::composerVisible() const
{
    if (m_rootlessRevision != m_projectRevision) {
        m_rootlessRevision = m_projectRevision;
        // The starting card as followed through the changes, while it is of these cards.
        if (m_tidyRoot.contents == m_project.cards.contents())
            m_rootless = !m_tidyRoot.id;
        else
            m_rootless = !m_project.root();
    }
    return m_rootless;
}

} // namespace qh
