#pragma once

#include "Model/BuildRun.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

// A queued or running build as its card shows it while it lasts; the card's stored run
// receives the whole record when the run completes.
struct LiveBuild {
    QUuid id; // the build card
    QUuid projectID;
    QString deckName;
    QString label;
    BuildRun run; // the working copy of the card's run record
    std::optional<QString> activity; // the status line while the run is active
    bool stopRequested = false;
    std::optional<QString> originalStamp; // the folder's change stamp before the run
    bool heard = false; // output arrived for the current launch
    QSet<QString> actionIDs; // keys of the actions already counted
    std::optional<QUuid> waitingOn; // the card whose run this queued build waits for

    // The last three steps that are neither messages nor plans.
    QList<BuildStep> recent() const;

    bool operator==(const LiveBuild&) const = default;
};

} // namespace qh
