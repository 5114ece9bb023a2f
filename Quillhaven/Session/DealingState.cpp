/*
 * Holds what the dealing shows and publishes each change with the session's current motion. Most
 * setters pass the value and their own signal to publishField. setPending also calls back for a
 * tidy. setPreviews stores and signals directly. setHarnessBusy drives the start time through
 * setHarnessStartedAt. The motion and clock are held by reference, so both must outlive this
 * object.
 */
#include "Session/DealingState.h"

#include "Session/PublishedField.h"

namespace qh {

// Only references to the motion and clock are kept, so each signal carries whatever motion the
// session holds when it is emitted, not the motion at construction.
DealingState::DealingState(const Motion& motion, SessionClock& clock, std::function<void()> slotsAssigned)
    : m_slotsAssigned(std::move(slotsAssigned))
    , m_clock(clock)
    , m_motion(motion)
{
}

void DealingState::setPending(QList<PendingSlot> value)
{
    publishField(*this, m_pending, std::move(value), &DealingState::pendingChanged, m_motion);
    // The callback runs after the new list is stored, so pending() already gives the new slots
    // inside it.
    m_slotsAssigned();
}

void DealingState::setPreviews(QList<PendingSlot> value)
{
    // Skips publishField's comparison and the tidy callback: an unchanged list passed here would
    // still raise pendingChanged.
    m_pending = std::move(value);
    Q_EMIT pendingChanged(m_motion);
}

void DealingState::setFresh(QHash<QUuid, CardEntrance> value)
{
    publishField(*this, m_fresh, std::move(value), &DealingState::freshChanged, m_motion);
}

void DealingState::setFreshLinks(QSet<QUuid> value)
{
    publishField(*this, m_freshLinks, std::move(value), &DealingState::freshLinksChanged, m_motion);
}

void DealingState::setNeedsKey(bool value)
{
    publishField(*this, m_needsKey, std::move(value), &DealingState::needsKeyChanged, m_motion);
}

void DealingState::setBusyCards(QSet<QUuid> value)
{
    publishField(*this, m_busyCards, std::move(value), &DealingState::busyCardsChanged, m_motion);
}

void DealingState::setResearching(QSet<QUuid> value)
{
    publishField(*this, m_researching, std::move(value), &DealingState::researchingChanged, m_motion);
}

void DealingState::setWebResearching(QSet<QUuid> value)
{
    publishField(*this, m_webResearching, std::move(value), &DealingState::webResearchingChanged, m_motion);
}

void DealingState::setSynthesizing(bool value)
{
    publishField(*this, m_synthesizing, std::move(value), &DealingState::synthesizingChanged, m_motion);
}

void DealingState::setSynthesisSlots(QList<QRectF> value)
{
    publishField(*this, m_synthesisSlots, std::move(value), &DealingState::synthesisSlotsChanged, m_motion);
}

void DealingState::setSynthesisCount(int value)
{
    publishField(*this, m_synthesisCount, std::move(value), &DealingState::synthesisCountChanged, m_motion);
}

void DealingState::setSynthesisError(std::optional<AIError> value)
{
    publishField(*this, m_synthesisError, std::move(value), &DealingState::synthesisErrorChanged, m_motion);
}

void DealingState::setBridgeSearching(bool value)
{
    publishField(*this, m_bridgeSearching, std::move(value), &DealingState::bridgeSearchingChanged, m_motion);
}

void DealingState::setGathering(QList<QUuid> value)
{
    publishField(*this, m_gathering, std::move(value), &DealingState::gatheringChanged, m_motion);
}

void DealingState::setGatherCenter(QPointF value)
{
    publishField(*this, m_gatherCenter, std::move(value), &DealingState::gatherCenterChanged, m_motion);
}

void DealingState::setKeptPulse(std::optional<QUuid> value)
{
    publishField(*this, m_keptPulse, std::move(value), &DealingState::keptPulseChanged, m_motion);
}

void DealingState::setEchoSearching(bool value)
{
    publishField(*this, m_echoSearching, std::move(value), &DealingState::echoSearchingChanged, m_motion);
}

void DealingState::setHarnessBusy(bool value)
{
    // Read before publishing, since publishField overwrites m_harnessBusy and the transition needs
    // the old value.
    const bool wasBusy = m_harnessBusy;
    publishField(*this, m_harnessBusy, std::move(value), &DealingState::harnessBusyChanged, m_motion);
    // Traced: false to true stamps the clock's now; true to true keeps the first start time; any
    // call with false clears it, even when the flag was already false.
    if (m_harnessBusy && !wasBusy)
        setHarnessStartedAt(m_clock.now());
    else if (!m_harnessBusy)
        setHarnessStartedAt(std::nullopt);
}

void DealingState::setHarnessStartedAt(std::optional<QDateTime> value)
{
    publishField(
        *this, m_harnessStartedAt, std::move(value), &DealingState::harnessStartedAtChanged, m_motion);
}

void DealingState::setHarnessError(std::optional<QString> value)
{
    publishField(*this, m_harnessError, std::move(value), &DealingState::harnessErrorChanged, m_motion);
}

} // namespace qh
