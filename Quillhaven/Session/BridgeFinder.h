#pragma once

#include <QList>
#include <QUuid>

#include <optional>

namespace qh {

class AIError;
class SessionSeams;
struct Card;
struct FoundBridge;
struct GeneratedCard;
struct Project;
template<class T, class E>
class Expected;

// Bridges between distant branches, one of the model's operations beside the dealing
// controller: after each landed card, once the deck's counters say it is time, the
// candidates are gathered off the GUI thread and the model asked for a card that links
// two of them; a forced look asks now and says why it found none. It asks the session
// only through SessionSeams.
class BridgeFinder final {
public:
    explicit BridgeFinder(SessionSeams& seams);
    BridgeFinder(const BridgeFinder&) = delete;
    BridgeFinder& operator=(const BridgeFinder&) = delete;

    // Looks for a bridge; `force` asks even when one was just found, and tells the outcome.
    void scout(bool force);

private:
    // Records the look in the deck and asks the model for a bridge among the candidates.
    void look(const Project& snapshot, QList<Card> candidates, bool force);
    void finish(bool force, const Expected<std::optional<FoundBridge>, AIError>& found);
    void place(const QUuid& from, const QUuid& to, const GeneratedCard& generated);

    SessionSeams& m_seams;
};

} // namespace qh
