#pragma once

#include "Providers/AIError.h"
#include "Providers/AIRequest.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QString>

#include <functional>

namespace qh {

// Receives the whole reply text received so far (not only the newest piece). It runs on
// the thread that reads the reply; callers that touch the interface move to the main
// thread themselves.
using PartialTextCallback = std::function<void(const QString& textSoFar)>;

// A model back end. `complete` blocks the calling worker thread until the model answers,
// fails or the token is cancelled, and returns the reply text exactly as the model wrote
// it; parsing it is the caller's business. A back end may add the pages the reply cites
// to the request's citation box before it returns.
class AIProvider {
public:
    virtual ~AIProvider() = default;

    // With a callback, a back end that streams calls it with the text so far; one that
    // cannot stream may never call it.
    virtual Expected<QString, AIError> complete(const AIRequest& request,
        const PartialTextCallback& onPartial, const CancellationToken& token) const = 0;

    Expected<QString, AIError> complete(
        const AIRequest& request, const CancellationToken& token = CancellationToken::none()) const
    {
        return complete(request, PartialTextCallback(), token);
    }

    // The connection check: one tiny structured request; any reply text counts as
    // success. Blocks the calling worker thread like `complete`.
    virtual Expected<void, AIError> ping(const CancellationToken& token = CancellationToken::none()) const;

    // The request of a connection check.
    static AIRequest pingRequest();
};

} // namespace qh
