#pragma once

#include <QString>
#include <QUuid>

namespace qh {

// A build the build manager has queued or is running, as the session sees it: the card
// that shows it and the deck it belongs to.
struct RunningBuild {
    RunningBuild() = default;
    // The folder may be left out where it does not matter.
    RunningBuild(const QUuid& card, const QUuid& project, QString in = {})
        : id(card)
        , projectID(project)
        , folder(std::move(in))
    {
    }

    QUuid id; // the build's card
    QUuid projectID;
    QString folder; // the folder it works in

    bool operator==(const RunningBuild&) const = default;
};

} // namespace qh
