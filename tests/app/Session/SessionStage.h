#pragma once

#include "Session/ProjectSession.h"

namespace qh {

// Lets a test stage what the session's own work would set (slots, arrivals, a focus
// without its reveal) through the objects the session alone changes.
struct SessionStage {
    static SessionViewState& view(ProjectSession& session) { return session.m_view; }
    static PanelState& panels(ProjectSession& session) { return session.m_panels; }
    static DealingState& dealing(ProjectSession& session) { return session.m_dealingState; }
    static DeckSearch& search(ProjectSession& session) { return session.m_search; }
    static ReplayState& replay(ProjectSession& session) { return session.m_replay; }
    // The last step of placing a walked door's card.
    static void scoutEcho(ProjectSession& session, const QUuid& after) { session.scoutEcho(after); }
};

} // namespace qh
