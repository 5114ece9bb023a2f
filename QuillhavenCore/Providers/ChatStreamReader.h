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
        // An event carried an error object (see `errorEvent`); later bytes are ignored.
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
    // The whole event that carried an "error" member, once the state is Failed.
    const QJsonObject& errorEvent() const { return m_errorEvent; }

private:
    void readLine(QByteArrayView line, const TextCallback& onText);
    void readEvent(const QJsonObject& event, const TextCallback& onText);

    CitationBox& m_citations;
    QByteArray m_unfinishedLine;
    QString m_text;
    QJsonObject m_errorEvent;
    State m_state = State::Reading;
};

} // namespace qh
