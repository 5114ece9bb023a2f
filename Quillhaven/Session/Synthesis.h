#pragma once

#include "Support/SessionClock.h"

#include <QList>
#include <QUuid>

#include <memory>

namespace qh {

class SessionSeams;
struct GeneratedCard;

// Making sense of several cards, one of the model's operations beside the dealing
// controller: slots open above the chosen cards, the cards gather, and the model's cards
// land in the slots' place, linked to the cards they came from. It asks the session only
// through SessionSeams.
class Synthesis final {
public:
    explicit Synthesis(SessionSeams& seams);
    Synthesis(const Synthesis&) = delete;
    Synthesis& operator=(const Synthesis&) = delete;

    // Makes sense of the given cards: at least two still shown, one synthesis at a time.
    void synthesize(const QList<QUuid>& ids);

private:
    void finish(const QList<GeneratedCard>& generated, const QList<QUuid>& sources);

    SessionSeams& m_seams;
    // The chosen cards gather a moment after the slots open.
    std::unique_ptr<SessionClock::Wait> m_gather;
};

} // namespace qh
