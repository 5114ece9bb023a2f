/*
 * Builds one OwnCopies and one ThreeWays from the same manager, requests and runner, and answers
 * the SessionWays commands by forwarding each call. The three-way, ways and keep-way commands go
 * to ThreeWays; the own-copy check and move go to OwnCopies.
 */
#pragma once

#include "BuildSide/OwnCopies.h"
#include "BuildSide/ThreeWays.h"
#include "Session/SessionWays.h"

namespace qh {

// The own copies and the side-by-side ways of the open deck's builds, together, as the
// session's commands reach them. GUI thread only.
class BuildWays final : public SessionWays {
public:
    // OwnCopies keeps references to the manager, requests and runner, so these must outlive this
    // object.
    BuildWays(Preferences& prefs, BuildManager& manager, BuildRequests& requests, TaskRunner& runner)
        : m_copies(manager, requests, runner)
        , m_ways(prefs, manager, requests, runner)
    {
    }

    OwnCopies& copies() { return m_copies; }
    ThreeWays& ways() { return m_ways; }

    void tryThreeWays(ProjectSession& session, const QUuid& cardID) override
    {
        // The session's three-way command maps to tryCard here, not to a method of the same name.
        m_ways.tryCard(session, cardID);
    }
    void tryWays(ProjectSession& session, const QString& instruction, const QUuid& from) override
    {
        m_ways.tryWays(session, instruction, from);
    }
    bool couldRunInOwnCopy(const ProjectSession& session, const QUuid& cardID) const override
    {
        return m_copies.couldRunInOwnCopy(session, cardID);
    }
    void runInOwnCopy(ProjectSession& session, const QUuid& cardID) override
    {
        m_copies.runInOwnCopy(session, cardID);
    }
    void keepWay(ProjectSession& session, const QUuid& cardID) override { m_ways.keepWay(session, cardID); }

private:
    OwnCopies m_copies;
    ThreeWays m_ways;
};

} // namespace qh
