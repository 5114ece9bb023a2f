#pragma once

#include "Providers/AIProvider.h"

#include <QMutex>
#include <QWaitCondition>

#include <memory>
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

// Holds the calls of a provider until it opens; a cancelled token ends a held call.
class ProviderGate {
public:
    void open()
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        m_changed.wakeAll();
    }
    // True when the gate opened, false when the token was cancelled first.
    bool pass(const CancellationToken& token)
    {
        const quint64 callback = token.onCancel([this] {
            QMutexLocker lock(&m_mutex);
            m_changed.wakeAll();
        });
        QMutexLocker lock(&m_mutex);
        ++m_held;
        while (!m_open && !token.isCancelled())
            m_changed.wait(&m_mutex);
        lock.unlock();
        token.removeCallback(callback);
        return !token.isCancelled();
    }
    // Calls that reached the gate so far.
    int held() const
    {
        QMutexLocker lock(&m_mutex);
        return m_held;
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    bool m_open = false;
    int m_held = 0;
};

// Answers from a script and remembers every request it was sent. With a gate, each call
// waits for it; a call whose token is cancelled answers AIError::cancelled().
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
        const CancellationToken& token) const override
    {
        if (gate && !gate->pass(token))
            return Unexpected(AIError::cancelled());
        if (token.isCancelled())
            return Unexpected(AIError::cancelled());
        QMutexLocker lock(&m_callsMutex);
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
    std::shared_ptr<ProviderGate> gate;

private:
    mutable QMutex m_callsMutex;
    QList<Reply> m_replies;
    QList<WebCitation> m_cites;
};

} // namespace qh
