#pragma once

#include "Providers/AIError.h"
#include "Session/CardEntrance.h"
#include "Session/Motion.h"
#include "Session/PendingSlot.h"
#include "Support/SessionClock.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

// What the open deck's dealing shows while it works: the pending slots, the entrances of cards
// and links that just arrived, the missing key, the cards being researched, making sense of
// several cards, the bridge search, a gathering, the kept pulse, the echo search and the
// thinking panel's run. A signal carries the motion of the session's change; a setter signals
// only when the value really changes. Assigning the slots, equal or not, asks for a tidy; the
// thinking panel's start time follows its busy flag.
class DealingState final : public QObject {
    Q_OBJECT

public:
    DealingState(const Motion& motion, SessionClock& clock, std::function<void()> slotsAssigned);

    const QList<PendingSlot>& pending() const { return m_pending; }
    const QHash<QUuid, CardEntrance>& fresh() const { return m_fresh; }
    const QSet<QUuid>& freshLinks() const { return m_freshLinks; }
    bool needsKey() const { return m_needsKey; }
    const QSet<QUuid>& busyCards() const { return m_busyCards; }
    const QSet<QUuid>& researching() const { return m_researching; }
    const QSet<QUuid>& webResearching() const { return m_webResearching; }
    bool synthesizing() const { return m_synthesizing; }
    const QList<QRectF>& synthesisSlots() const { return m_synthesisSlots; }
    int synthesisCount() const { return m_synthesisCount; }
    const std::optional<AIError>& synthesisError() const { return m_synthesisError; }
    bool bridgeSearching() const { return m_bridgeSearching; }
    const QList<QUuid>& gathering() const { return m_gathering; }
    const QPointF& gatherCenter() const { return m_gatherCenter; }
    const std::optional<QUuid>& keptPulse() const { return m_keptPulse; }
    bool echoSearching() const { return m_echoSearching; }
    bool harnessBusy() const { return m_harnessBusy; }
    const std::optional<QDateTime>& harnessStartedAt() const { return m_harnessStartedAt; }
    const std::optional<QString>& harnessError() const { return m_harnessError; }

    // Only the session calls these: it alone holds this object other than const.
    void setPending(QList<PendingSlot> value);
    // The same slots with new cards drawn on them (the caller has seen that they differ):
    // told without comparing every slot again, and with no tidy, since no slot moved.
    void setPreviews(QList<PendingSlot> value);
    void setFresh(QHash<QUuid, CardEntrance> value);
    void setFreshLinks(QSet<QUuid> value);
    void setNeedsKey(bool value);
    void setBusyCards(QSet<QUuid> value);
    void setResearching(QSet<QUuid> value);
    void setWebResearching(QSet<QUuid> value);
    void setSynthesizing(bool value);
    void setSynthesisSlots(QList<QRectF> value);
    void setSynthesisCount(int value);
    void setSynthesisError(std::optional<AIError> value);
    void setBridgeSearching(bool value);
    void setGathering(QList<QUuid> value);
    void setGatherCenter(QPointF value);
    void setKeptPulse(std::optional<QUuid> value);
    void setEchoSearching(bool value);
    void setHarnessBusy(bool value);
    void setHarnessStartedAt(std::optional<QDateTime> value);
    void setHarnessError(std::optional<QString> value);

Q_SIGNALS:
    void pendingChanged(qh::Motion motion);
    void freshChanged(qh::Motion motion);
    void freshLinksChanged(qh::Motion motion);
    void needsKeyChanged(qh::Motion motion);
    void busyCardsChanged(qh::Motion motion);
    void researchingChanged(qh::Motion motion);
    void webResearchingChanged(qh::Motion motion);
    void synthesizingChanged(qh::Motion motion);
    void synthesisSlotsChanged(qh::Motion motion);
    void synthesisCountChanged(qh::Motion motion);
    void synthesisErrorChanged(qh::Motion motion);
    void bridgeSearchingChanged(qh::Motion motion);
    void gatheringChanged(qh::Motion motion);
    void gatherCenterChanged(qh::Motion motion);
    void keptPulseChanged(qh::Motion motion);
    void echoSearchingChanged(qh::Motion motion);
    void harnessBusyChanged(qh::Motion motion);
    void harnessStartedAtChanged(qh::Motion motion);
    void harnessErrorChanged(qh::Motion motion);

private:
    std::function<void()> m_slotsAssigned;
    SessionClock& m_clock;
    const Motion& m_motion;
    QList<PendingSlot> m_pending;
    QHash<QUuid, CardEntrance> m_fresh;
    QSet<QUuid> m_freshLinks;
    bool m_needsKey { false };
    QSet<QUuid> m_busyCards;
    QSet<QUuid> m_researching;
    QSet<QUuid> m_webResearching;
    bool m_synthesizing { false };
    QList<QRectF> m_synthesisSlots;
    int m_synthesisCount { 0 };
    std::optional<AIError> m_synthesisError;
    bool m_bridgeSearching { false };
    QList<QUuid> m_gathering;
    QPointF m_gatherCenter;
    std::optional<QUuid> m_keptPulse;
    bool m_echoSearching { false };
    bool m_harnessBusy { false };
    std::optional<QDateTime> m_harnessStartedAt;
    std::optional<QString> m_harnessError;
};

} // namespace qh
