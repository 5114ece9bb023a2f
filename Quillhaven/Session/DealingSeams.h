#pragma once

#include "Providers/AIError.h"
#include "Session/Motion.h"
#include "Session/PendingSlot.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

// What the dealing controller asks of the open deck: the motion its changes carry, whether
// a model can be used, and the deals it starts again for a slot tried once more.
class DealingSeams {
public:
    // Runs `change` so that every signal it raises carries `motion`.
    virtual void runAnimated(const Motion& motion, const std::function<void()>& change) = 0;
    // missingKey while no model can be used.
    virtual std::optional<AIError> readinessError() const = 0;
    // The opening hand, dealt afresh.
    virtual void dealOpening() = 0;
    // The step that fills a walked door's slot, asked again.
    virtual void exploreAgain(const PendingSlot& slot) = 0;
    // The cards dealt from a source card, asked again.
    virtual void dealFromSource(const QUuid& sourceID) = 0;

protected:
    ~DealingSeams() = default;
};

} // namespace qh
