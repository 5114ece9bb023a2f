#pragma once

#include "BuildMode/BuildManager.h"
#include "Model/BuildRun.h"
#include "Model/Card.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

// The one maker of a build card and of the manager's job for its run: a request, a retry
// and a goal's follow-up all come here, then measure and place the card as they need.
class BuildCard final {
public:
    static constexpr double width = 300;
    static constexpr double height = 220; // until measured

    // A build card carrying `run` under `parent` (through its door `via`), on the parent's
    // branch, before it is measured or placed.
    static Card make(const Card& parent, const QString& title, const std::optional<QUuid>& via, BuildRun run,
        const QDateTime& now);

    // The job of `run` on card `cardID` of the deck: the run's folder, agent, instruction,
    // model and access; its fresh message (the instruction, then the brief and the goal);
    // and its dollar cap, the goal's or else `personBudget` (none at zero or less).
    static BuildManager::Job job(const QUuid& cardID, const QUuid& projectID, const QString& deckName,
        const QString& label, const QString& binary, const BuildRun& run, double personBudget);
    // The message a run starts a new agent session with.
    static QString freshMessage(const BuildRun& run);
};

} // namespace qh
