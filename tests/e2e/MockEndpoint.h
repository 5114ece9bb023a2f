#pragma once

#include "core/Providers/LoopbackHttpServer.h"

#include <QUrl>

#include <atomic>
#include <chrono>

namespace qh::e2e {

// An OpenAI-compatible chat-completions service on 127.0.0.1 that answers every request
// with the offline dealer's reply for the request's schema, streamed when asked.
class MockEndpoint {
public:
    MockEndpoint();

    // The base address a custom provider is given ("…/v1").
    QUrl baseURL() const;
    // How many completions it has answered.
    qsizetype completions() const;
    // From now on a streamed reply comes in `pieces` pieces, `pause` apart, as a slow
    // model writes; none: in four pieces at once.
    void trickle(int pieces, std::chrono::milliseconds pause);
    // From now on a streamed reply never comes: the service sends empty pieces, a second
    // apart, for ten minutes, as a model that keeps thinking; its step waits all along.
    void stall();

private:
    test::ScriptedReply complete(const test::RecordedRequest& request) const;

    test::LoopbackHttpServer m_server;
    std::atomic<int> m_pieces { 4 };
    std::atomic<int> m_pauseMs { 0 };
    std::atomic<bool> m_stalled { false };
};

} // namespace qh::e2e
