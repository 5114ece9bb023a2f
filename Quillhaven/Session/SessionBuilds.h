#pragma once

#include "Model/BuildGoal.h"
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
    // A build card's action, whether it may run now, a walked door of a build card, an
    // answer to an agent's question and a goal's first run.
    virtual void performBuild(ProjectSession& session, const BuildAction& action, const QUuid& cardID) = 0;
    virtual bool canPerformBuild(
        const ProjectSession& session, const BuildAction& action, const QUuid& cardID) const = 0;
    virtual void buildNext(ProjectSession& session, const QUuid& doorID, const QUuid& cardID) = 0;
    virtual void answerAgent(ProjectSession& session, const QUuid& askCardID, const QString& answer) = 0;
    // The starting thought of an empty deck as a build, once or `ways` ways.
    virtual void submitBuildRoot(ProjectSession& session, const QString& text, int ways)
    {
        Q_UNUSED(session);
        Q_UNUSED(text);
        Q_UNUSED(ways);
    }
    virtual void startGoalBuild(
        ProjectSession& session, const QString& instruction, const QUuid& from, const BuildGoal& goal)
        = 0;
    // The own copies and side-by-side ways of the builds.
    virtual SessionWays* ways() const { return nullptr; }
};

} // namespace qh
