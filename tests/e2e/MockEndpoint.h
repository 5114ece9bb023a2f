#pragma once

#include "core/Providers/LoopbackHttpServer.h"

#include <QUrl>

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

private:
    test::LoopbackHttpServer m_server;
};

} // namespace qh::e2e
