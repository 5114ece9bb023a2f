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
    if (event.contains(QLatin1StringView("error"))) {
        m_errorEvent = event;
        m_state = State::Failed;
        return;
    }
    const auto choices = ChatReplyReader::objects(event.value(QLatin1StringView("choices")));
    if (!choices || choices->isEmpty())
        return;
    const QJsonObject& choice = choices->first();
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

} // namespace qh
