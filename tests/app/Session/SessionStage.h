#pragma once

#include "Session/DealingState.h"
#include "Session/ProjectSession.h"

namespace qh {

// Lets a test stage what the session's own work would set (slots, arrivals, a focus
// without its reveal) through the seams the session hands its owners, with the key the
// session keeps for tests alone.
struct SessionStage {
    static SessionSeams& seams(ProjectSession& session) { return session.seams(Badge<SessionStage> {}); }
    // The build side's writes, as the build manager makes them.
    static BuildWrites& buildWrites(ProjectSession& session)
    {
        return session.buildWrites(Badge<SessionStage> {});
    }
    static SessionViewState& view(ProjectSession& session) { return seams(session).viewState(); }
    static PanelState& panels(ProjectSession& session) { return seams(session).panelState(); }
    static DealingState& dealing(ProjectSession& session) { return seams(session).dealingState(); }
    static DeckSearch& search(ProjectSession& session) { return seams(session).searchState(); }
    static ReplayState& replay(ProjectSession& session) { return seams(session).replayState(); }
    // The deck's change funnel, for a test that stages a deck as the session's own work
    // would change it.
    template<class F>
    static void change(ProjectSession& session, const QString& undoName, F&& edit)
    {
        seams(session).change(undoName, std::forward<F>(edit));
    }
    template<class F>
    static void changeWithoutUndo(ProjectSession& session, F&& edit)
    {
        seams(session).changeWithoutUndo(std::forward<F>(edit));
    }
    template<class F>
    static void changeAndSave(ProjectSession& session, const std::optional<QString>& undoName, F&& edit,
        std::function<void(bool saved)> done)
    {
        session.changeAndSave(Badge<SessionStage> {}, undoName, std::forward<F>(edit), std::move(done));
    }
    template<class F>
    static void rewriteDeck(ProjectSession& session, F&& edit)
    {
        session.rewriteDeck(Badge<SessionStage> {}, std::forward<F>(edit));
    }
    static void replaceDeck(ProjectSession& session, Project deck)
    {
        session.replaceDeck(Badge<SessionStage> {}, std::move(deck));
    }
    // The last step of placing a walked door's card.
    static void scoutEcho(ProjectSession& session, const QUuid& after)
    {
        session.scoutEcho(Badge<SessionStage> {}, after);
    }
};

} // namespace qh
