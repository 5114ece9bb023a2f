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
constexpr Motion cameraMotion = Motion::spring(0.55, 0.9);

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
    fitAll();
}

// MARK: Camera and viewport

QPointF ProjectSession::worldPoint(QPointF viewPoint) const
{
    return CameraMath::worldPoint(m_view.camera(), m_view.viewport(), viewPoint);
}

QPointF ProjectSession::screenPoint(QPointF worldPoint) const
{
    return CameraMath::screenPoint(m_view.camera(), m_view.viewport(), worldPoint);
}

QRectF ProjectSession::visibleWorldRect() const
{
    return CameraMath::visibleWorldRect(m_view.camera(), m_view.viewport());
}

bool ProjectSession::composerVisible() const
{
    if (m_rootlessRevision != m_projectRevision) {
        m_rootlessRevision = m_projectRevision;
        m_rootless = !m_project.root();
    }
    return m_rootless;
}

void ProjectSession::zoom(double factor, QPointF anchor)
{
    m_view.setCamera(CameraMath::zoomed(m_view.camera(), m_view.viewport(), factor, anchor));
}

void ProjectSession::pan(QSizeF delta)
{
    m_view.setCamera(CameraMath::panned(m_view.camera(), delta));
}

void ProjectSession::zoomStep(bool in)
{
    moveCamera({ m_view.camera().centerX, m_view.camera().centerY,
                   CameraMath::steppedScale(m_view.camera().scale, in) },
        true);
    cameraSettled();
}

void ProjectSession::zoomToActual()
{
    moveCamera({ m_view.camera().centerX, m_view.camera().centerY, 1.0 }, true);
    cameraSettled();
}

void ProjectSession::fitAll()
{
    std::optional<QRectF> area = m_project.bounds();
    for (const PendingSlot& slot : std::as_const(m_dealingState.pending())) {
        // Not QRectF::united, which skips rectangles without area.
        area = area ? QRectF(
                   QPointF(std::min(area->left(), slot.rect.left()), std::min(area->top(), slot.rect.top())),
                   QPointF(std::max(area->right(), slot.rect.right()),
                       std::max(area->bottom(), slot.rect.bottom())))
                    : slot.rect;
    }
    if (area)
        fit(CameraMath::grown(*area, CameraMath::deckMargin), true, 1.0);
}

void ProjectSession::fit(const QRectF& rect, bool animated, double maxScale)
{
    const auto target = CameraMath::fitting(rect, m_view.viewport(), maxScale);
    if (!target)
        return;
    moveCamera(*target, animated);
    cameraSettled();
}

void ProjectSession::ensureVisible(const QRectF& rect, bool animated)
{
    const auto target = CameraMath::showing(rect, m_view.camera(), m_view.viewport());
    if (!target || *target == m_view.camera())
        return;
    moveCamera(*target, animated);
    cameraSettled();
}

void ProjectSession::reveal(const QUuid& id, bool center)
{
    QList<QUuid> unseen = m_view.unseenResponses();
    unseen.removeAll(id);
    m_view.setUnseenResponses(std::move(unseen));
    expandAncestors(id);
    const Card* card = m_project.cards.find(id);
    if (!card)
        return;
    const QRectF frame = card->frame();
    m_view.setSelection({ id });
    m_view.setFocusID(id);
    if (center && m_view.camera().scale < CameraMath::centringScale) {
        moveCamera({ frame.center().x(), frame.center().y(), 1.0 }, true);
        cameraSettled();
        return;
    }
    ensureVisible(CameraMath::grown(frame, CameraMath::cardMargin), true);
}

void ProjectSession::cameraSettled()
{
    if (m_view.camera() != m_lastSavedCamera && !m_project.cards.isEmpty())
        scheduleSave();
    if (!m_view.unseenResponses().isEmpty())
        forgetSeen();
}

void ProjectSession::moveCamera(const Camera& target, bool animated)
{
    animate(animated && !m_host.reduceMotion() ? cameraMotion : Motion::none(),
        [&] { m_view.setCamera(target); });
}

} // namespace qh
