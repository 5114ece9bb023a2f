#pragma once

#include "Session/ReplayState.h"

namespace qh {

class SessionSeams;

// The on-canvas replay of how the deck grew, stepping ReplayState on the session's
// clock.
class SessionReplay final {
public:
    explicit SessionReplay(SessionSeams& seams);
    SessionReplay(const SessionReplay&) = delete;
    SessionReplay& operator=(const SessionReplay&) = delete;

    // The replay of how the deck grew.
    void startReplay();
    void stopReplay();
    bool isReplaying() const { return m_replay.isRunning(); }

private:
    // The replay's steps, each after the pause before it.
    void replayNextCard();
    void replayShowCard();
    void replayAfterPause();
    void replayClose();

    SessionSeams& m_seams;
    ReplayState& m_replay;
};

} // namespace qh
