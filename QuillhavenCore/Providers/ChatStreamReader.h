#pragma once

#include "Providers/CitationBox.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace qh {

// Reads a streamed chat-completions reply (server-sent events) as its bytes arrive, in
// chunks split anywhere. Lines end with a line feed or a carriage return and line feed;
// only "data:" lines carry events, whose content pieces make the reply text and whose
// annotations name cited pages. Each byte is looked at once: a chunk is scanned only
// for its own line breaks, and only an unfinished last line is kept back.
class ChatStreamReader {
public:
    enum class State {
        Reading,
        // The end marker arrived; later bytes are ignored.
        Ended,
        // An event reported a failure (see `errorEvent`); later bytes are ignored.
        Failed,
    };

    // Runs after each content piece with the whole text so far.
    using TextCallback = std::function<void(const QString& textSoFar)>;

    explicit ChatStreamReader(CitationBox& citations)
        : m_citations(citations)
    {
    }

    State feed(QByteArrayView bytes, const TextCallback& onText = {});
    // The body ended: an unfinished last line is read as a line.
    State finish(const TextCallback& onText = {});

    State state() const { return m_state; }
    const QString& text() const { return m_text; }
    // Once the state is Failed, the event that reported the failure as an error reply:
    // an event with an "error" member as it came; an error response sent as an event
    // ("object": "error") or a choice that finished with the reason "error", with an
    // "error" member added that holds the server's message where there was one.
    const QJsonObject& errorEvent() const { return m_errorEvent; }

private:
    void readLine(QByteArrayView line, const TextCallback& onText);
    void readEvent(const QJsonObject& event, const TextCallback& onText);
    void fail(QJsonObject errorEvent);

    CitationBox& m_citations;
    QByteArray m_unfinishedLine;
    QString m_text;
    QJsonObject m_errorEvent;
    State m_state = State::Reading;
};

} // namespace qh
