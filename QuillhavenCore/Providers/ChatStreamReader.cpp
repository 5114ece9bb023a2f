#include "Providers/ChatStreamReader.h"

#include "Providers/ChatReplyReader.h"

#include <QJsonDocument>

namespace qh {

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The payload without white space at either end. Unicode space separators (which only
// occur in multi-byte sequences) are handled through QString on the rare line that has
// a non-ASCII byte at an end.
QByteArray trimmedPayload(QByteArrayView payload)
{
    while (!payload.isEmpty() && isAsciiSpace(payload.front()))
        payload = payload.sliced(1);
    while (!payload.isEmpty() && isAsciiSpace(payload.back()))
        payload.chop(1);
    const bool wideEnds
        = !payload.isEmpty() && (uchar(payload.front()) >= 0x80 || uchar(payload.back()) >= 0x80);
    if (wideEnds)
        return QString::fromUtf8(payload).trimmed().toUtf8();
    return payload.toByteArray();
}

// The event as an error reply the failure mapper reads: with an "error" member holding
// the server's message when it is a string.
QJsonObject asErrorReply(QJsonObject event, const QJsonValue& message)
{
    QJsonObject error;
    if (message.isString())
        error.insert(QLatin1StringView("message"), message);
    event.insert(QLatin1StringView("error"), error);
    return event;
}

} // namespace

ChatStreamReader::State ChatStreamReader::feed(QByteArrayView bytes, const TextCallback& onText)
{
    while (m_state == State::Reading && !bytes.isEmpty()) {
        const qsizetype lineFeed = bytes.indexOf('\n');
        if (lineFeed < 0) {
            m_unfinishedLine.append(bytes);
            break;
        }
        const QByteArrayView head = bytes.first(lineFeed);
        bytes = bytes.sliced(lineFeed + 1);
        if (m_unfinishedLine.isEmpty()) {
            readLine(head, onText);
        } else {
            m_unfinishedLine.append(head);
            const QByteArray line = std::exchange(m_unfinishedLine, QByteArray());
            readLine(line, onText);
        }
    }
    return m_state;
}

ChatStreamReader::State ChatStreamReader::finish(const TextCallback& onText)
{
    if (m_state == State::Reading && !m_unfinishedLine.isEmpty()) {
        const QByteArray line = std::exchange(m_unfinishedLine, QByteArray());
        readLine(line, onText);
    }
    return m_state;
}

void ChatStreamReader::readLine(QByteArrayView line, const TextCallback& onText)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.startsWith("data:"))
        return;
    const QByteArray payload = trimmedPayload(line.sliced(5));
    if (payload == "[DONE]") {
        m_state = State::Ended;
        return;
    }
    if (!payload.startsWith('{'))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (document.isObject())
        readEvent(document.object(), onText);
}

void ChatStreamReader::readEvent(const QJsonObject& event, const TextCallback& onText)
{
    if (event.contains(QLatin1StringView("error")))
        return fail(event);
    // Some servers (vLLM among them) send their whole error response as an event.
    if (event.value(QLatin1StringView("object")).toString() == QLatin1StringView("error"))
        return fail(asErrorReply(event, event.value(QLatin1StringView("message"))));
    const auto choices = ChatReplyReader::objects(event.value(QLatin1StringView("choices")));
    if (!choices || choices->isEmpty())
        return;
    const QJsonObject& choice = choices->first();
    // Others end the choice with the reason "error" and say nothing more; the text so far
    // is then no reply.
    if (choice.value(QLatin1StringView("finish_reason")).toString() == QLatin1StringView("error"))
        return fail(asErrorReply(event, QJsonValue()));
    const QJsonValue deltaValue = choice.value(QLatin1StringView("delta"));
    if (!deltaValue.isObject())
        return;
    const QJsonObject delta = deltaValue.toObject();

    ChatReplyReader::collectCitations(delta.value(QLatin1StringView("annotations")), m_citations);
    const QJsonValue message = choice.value(QLatin1StringView("message"));
    if (message.isObject())
        ChatReplyReader::collectCitations(
            message.toObject().value(QLatin1StringView("annotations")), m_citations);

    const QJsonValue content = delta.value(QLatin1StringView("content"));
    if (!content.isString())
        return;
    const QString piece = content.toString();
    if (piece.isEmpty())
        return;
    m_text += piece;
    if (onText)
        onText(m_text);
}

void ChatStreamReader::fail(QJsonObject errorEvent)
{
    m_errorEvent = std::move(errorEvent);
    m_state = State::Failed;
}

} // namespace qh
