#pragma once

#include "Session/ProjectSession.h"

namespace qh {

// Lets a test stage what the session's own work would set (slots, arrivals, a focus
// without its reveal) through the objects the session alone changes.
struct SessionStage {
    static SessionViewState& view(ProjectSession& session) { return session.m_view; }
    static PanelState& panels(ProjectSession& session) { return session.m_panels; }
    static DealingState& dealing(ProjectSession& session) { return session.m_dealingController.state(); }
    static DeckSearch& search(ProjectSession& session) { return session.m_search; }
    static ReplayState& replay(ProjectSession& session) { return session.m_replay; }
    // The deck's change funnel, for a test that stages a deck as the session's own work
    // would change it.
    template<class F>
    static void change(ProjectSession& session, const QString& undoName, F&& edit)
    {
        session.change(undoName, std::forward<F>(edit));
    }
    template<class F>
    static void changeWithoutUndo(ProjectSession& session, F&& edit)
    {
        session.changeWithoutUndo(std::forward<F>(edit));
    }
    template<class F>
    static void changeAndSave(ProjectSession& session, const std::optional<QString>& undoName, F&& edit,
        std::function<void(bool saved)> done)
    {
        session.changeAndSave(undoName, std::forward<F>(edit), std::move(done));
    }
    template<class F>
    static void rewriteDeck(ProjectSession& session, F&& edit)
    {
        session.rewriteDeck(std::forward<F>(edit));
    }
    static void replaceDeck(ProjectSession& session, Project deck) { session.replaceDeck(std::move(deck)); }
    // The last step of placing a walked door's card.
    static void scoutEcho(ProjectSession& session, const QUuid& after) { session.scoutEcho(after); }
};

} // namespace qh
