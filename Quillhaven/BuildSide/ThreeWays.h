#pragma once

#include "BuildSide/BuildRequests.h"

#include <QObject>
#include <QString>
#include <QUuid>

namespace qh {

class BuildManager;
class OwnCopies;
class Preferences;
class ProjectSession;
class TaskRunner;

// One request built several ways side by side, each way a run in its own copy of the
// folder told to take its own approach, and the way the person keeps brought into the
// main folder. The copies of one request lie in a folder of their own, one numbered
// folder per way; when not every copy can be made, none is kept and nothing starts. GUI
// thread only.
class ThreeWays final {
public:
    static constexpr int ways = 3;

    ThreeWays(Preferences& prefs, BuildManager& manager, BuildRequests& requests, TaskRunner& runner);

    // Builds the instruction `count` ways (two or more) under card `from`, each in its
    // own copy of the workspace, or of the undecided way `from` belongs to. Returns at
    // once; the copies are made on the task runner.
    void tryWays(ProjectSession& session, const QString& instruction, const QUuid& from, int count = ways);
    // A card's request tried three ways: what "Build this" would build, or a build card's
    // instruction again.
    void tryCard(ProjectSession& session, const QUuid& cardID);
    // Brings the card's way into the main folder and marks it kept; the build manager asks
    // first when the main folder changed the same files since.
    void keepWay(ProjectSession& session, const QUuid& cardID);

    // The instruction "Build this" hands the agent for a card.
    static QString instructionFor(const Card& card);

    static QString needsGitText();
    static QString copyingText(const QString& folder, int count);
    static QString couldntCopyText();

private:
    // Makes the copies, then starts one way in each.
    void copyAndStart(ProjectSession& session, const QString& instruction, const QUuid& from, int count,
        const QString& workspace);

    Preferences& m_prefs;
    BuildManager& m_manager;
    BuildRequests& m_requests;
    TaskRunner& m_runner;
    // Answers that come after this object reach nothing.
    QObject m_life;
};

} // namespace qh
