#pragma once

#include "Support/CancellationToken.h"

namespace qh {

// What `TaskRunner::runFor` hands back. Cancelling drops the answer that hasn't been
// delivered yet and asks work that reads the token to stop early. Copies share one task;
// a default handle belongs to no task and cancelling it does nothing that matters.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(CancellationToken token)
        : m_token(std::move(token))
    {
    }

    void cancel() const { m_token.cancel(); }
    bool isCancelled() const { return m_token.isCancelled(); }
    const CancellationToken& token() const { return m_token; }

private:
    CancellationToken m_token;
};

} // namespace qh
