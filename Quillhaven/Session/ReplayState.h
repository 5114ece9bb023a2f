#pragma once

#include "Model/Card.h"
#include "Session/Motion.h"
#include "Support/SessionClock.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

namespace qh {

// The replay of how the open deck grew: the cards shown so far while it runs, and the
// run itself (the session steps it). A signal carries the motion of the session's change;
// the field signals only when its value really changes.
class ReplayState final : public QObject {
    Q_OBJECT

public:
    explicit ReplayState(const Motion& motion);
    ~ReplayState() override;

    // The cards the replay shows; none while no replay is on the table.
    const std::optional<QSet<QUuid>>& visible() const { return m_visible; }
    bool isRunning() const { return m_run != nullptr; }

    // Only the session calls it: it alone holds this object other than const.
    void setVisible(std::optional<QSet<QUuid>> value);

Q_SIGNALS:
    void visibleChanged(qh::Motion motion);

private:
    friend class ProjectSession;
    friend class SessionReplay;

    struct Run {
        QList<Card> order; // taken when the replay starts
        qsizetype next = 0; // the card about to appear
        std::optional<QRectF> shot; // what the camera last fitted
        std::optional<QUuid> lit; // the card in its own pause
        std::unique_ptr<SessionClock::Wait> wait;
    };

    const Motion& m_motion;
    std::optional<QSet<QUuid>> m_visible;
    std::unique_ptr<Run> m_run;
};

} // namespace qh
