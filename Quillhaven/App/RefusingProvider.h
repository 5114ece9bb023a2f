#pragma once

#include "Providers/AIProvider.h"

namespace qh {

// A provider that sends nothing and answers every request with one error: what the
// settings build when they cannot name a safe place to send a request.
class RefusingProvider final : public AIProvider {
public:
    explicit RefusingProvider(AIError error);

    const AIError& error() const { return m_error; }

    using AIProvider::complete;
    Expected<QString, AIError> complete(const AIRequest& request, const PartialTextCallback& onPartial,
        const CancellationToken& token) const override;
    Expected<void, AIError> ping(const CancellationToken& token) const override;

private:
    AIError m_error;
};

} // namespace qh
