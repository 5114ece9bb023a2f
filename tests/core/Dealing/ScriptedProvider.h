#pragma once

#include "Providers/AIProvider.h"

#include <vector>

namespace qh {

// One scripted answer: reply text or a failure.
struct Reply {
    Reply(QString reply)
        : text(std::move(reply))
    {
    }
    Reply(AIError failure)
        : error(std::move(failure))
    {
    }
    Expected<QString, AIError> get() const
    {
        if (text)
            return *text;
        return Unexpected(error);
    }
    std::optional<QString> text;
    AIError error;
};

// Answers from a script and remembers every request it was sent.
class ScriptedProvider : public AIProvider {
public:
    struct Call {
        AIRequest request;
        bool hadCallback;
    };

    explicit ScriptedProvider(QList<Reply> replies, QList<WebCitation> cites = {})
        : m_replies(std::move(replies))
        , m_cites(std::move(cites))
    {
    }

    using AIProvider::complete;
    Expected<QString, AIError> complete(const AIRequest& request, const PartialTextCallback& onPartial,
        const CancellationToken&) const override
    {
        calls.push_back(Call { request, bool(onPartial) });
        for (const WebCitation& cite : m_cites)
            request.citations().add(cite);
        const Reply scripted = m_replies.value(qsizetype(calls.size()) - 1, Reply(AIError::server({})));
        const Expected<QString, AIError> reply = scripted.get();
        if (onPartial && reply)
            onPartial(reply->left(reply->size() / 2));
        return reply;
    }

    mutable std::vector<Call> calls;

private:
    QList<Reply> m_replies;
    QList<WebCitation> m_cites;
};

} // namespace qh
