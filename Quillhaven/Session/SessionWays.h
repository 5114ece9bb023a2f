#pragma once

#include <QString>
#include <QUuid>

namespace qh {

class ProjectSession;

// The builds' own copies and side-by-side ways as the session's commands reach them.
// The program's build side answers. GUI thread only.
class SessionWays {
public:
    virtual ~SessionWays() = default;

    // The card's request built three ways at once, each in its own copy of the folder.
    virtual void tryThreeWays(ProjectSession& session, const QUuid& cardID) = 0;
    // An instruction built three ways from that card, each in its own copy of the folder.
    virtual void tryWays(ProjectSession& session, const QString& instruction, const QUuid& from)
    {
        Q_UNUSED(session);
        Q_UNUSED(instruction);
        Q_UNUSED(from);
    }
    // Whether the card's queued run waits behind another branch's run, and may move into
    // its own copy of the folder.
    virtual bool couldRunInOwnCopy(const ProjectSession& session, const QUuid& cardID) const = 0;
    virtual void runInOwnCopy(ProjectSession& session, const QUuid& cardID) = 0;
    // Brings the card's way into the main folder and marks it kept.
    virtual void keepWay(ProjectSession& session, const QUuid& cardID) = 0;
};

} // namespace qh
