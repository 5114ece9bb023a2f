#pragma once

#include "Session/BuildAction.h"
#include "Session/RunningBuild.h"

#include <QList>
#include <QUuid>

#include <memory>

namespace qh {

class ProjectSession;
class SessionWays;
class Snapshots;

// The build side as the application reaches it on a session's behalf: the runs, a stop,
// the folder snapshots and a card's build request. The program's build controller
// answers; the application model only passes the calls on. GUI thread only.
class SessionBuilds {
public:
    virtual ~SessionBuilds() = default;

    // The queued and running builds, earliest started first.
    virtual QList<RunningBuild> runningBuilds() const = 0;
    virtual void stopBuild(const QUuid& cardID) = 0;
    // The store of the folders' snapshots.
    virtual std::shared_ptr<const Snapshots> workspaceSnapshots() const = 0;
    // A run that builds what that card of the session's deck says.
    virtual void buildCard(ProjectSession& session, const QUuid& cardID) = 0;
    // What a build card's control asks for its run.
    virtual void buildAction(ProjectSession& session, const QUuid& cardID, BuildAction action)
    {
        Q_UNUSED(session);
        Q_UNUSED(cardID);
        Q_UNUSED(action);
    }
    // A run under that build card answering its door, whose question becomes the run's
    // instruction.
    virtual void buildDoor(ProjectSession& session, const QUuid& doorID, const QUuid& cardID) = 0;
    // The own copies and side-by-side ways of the builds.
    virtual SessionWays* ways() const { return nullptr; }
};

} // namespace qh
