#pragma once

namespace qh {

class BuildWrites;
class ProjectSession;

// The build side's key to the session's build writes (ProjectSession::buildWrites): only
// the classes that place build cards and keep a run's records in the deck may turn it.
class BuildSideKey final {
public:
    BuildSideKey() = delete;

private:
    friend class AgentAnswers;
    friend class BuildActions;
    friend class BuildController;
    friend class BuildDeckAccess;
    friend class BuildRequests;
    friend class OwnCopies;

    static BuildWrites& writes(ProjectSession& session);
};

} // namespace qh
