#include "Session/ProjectSession.h"

#include "Layout/CardLayout.h"
#include "Layout/TidyLayout.h"
#include "Session/CameraMath.h"
#include "Session/HeightMeasurer.h"
#include "Session/LayoutShape.h"
#include "Session/TidyPass.h"

namespace qh {

namespace {

constexpr qsizetype measureBatch = 40;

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
    // Measuring runs on the GUI thread, one batch per turn of the event loop, so events
    // and drawing go on while a large deck is measured.
    QMetaObject::invokeMethod(
        this, [this, ids = std::move(ids)] { measureBatchFrom(ids, 0); }, Qt::QueuedConnection);
}

void ProjectSession::measureBatchFrom(const QList<QUuid>& ids, qsizetype from)
{
    if (m_discarded)
        return;
    Project deck = m_project;
    m_measurer->remeasure(deck, ids.mid(from, measureBatch));
    replaceDeck(std::move(deck));

    const qsizetype next = from + measureBatch;
    QMetaObject::invokeMethod(
        this,
        [this, ids, next] {
            if (next < ids.size())
                measureBatchFrom(ids, next);
            else
                settleMeasured();
        },
        Qt::QueuedConnection);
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
    const std::optional<Card> root = m_project.root();
    if (!root || TidyLayout::isHandArranged(m_project, *root))
        return;
    if (m_tidyShape == LayoutShape::of(m_project, m_dealingState.pending()))
        return;

    TidyPass::Result tidied = TidyPass::run(m_project, m_dealingState.pending());
    const auto update = [&] {
        if (tidied.changed)
            changeTo(std::move(tidied.project), std::nullopt);
        if (!(tidied.pending == m_dealingState.pending()))
            m_dealingState.setPending(std::move(tidied.pending));
    };
    if (animated)
        animate(tidyMotion, update);
    else
        update();
    m_tidyShape = LayoutShape::of(m_project, m_dealingState.pending());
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
        m_rootless = !m_project.root();
    }
    return m_rootless;
}

} // namespace qh
