/*
 * Turns a whole chat-completions reply body into the reply text or a ChatFailure. read checks the
 * status first, then the JSON shape, then an "error" member that a 200 reply may still carry, and
 * finally takes the first choice's message. objects and collectCitations are also used by the
 * stream reader for arrays and annotations.
 */
#include "Providers/ChatReplyReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qh::ChatReplyReader {

namespace {

// Anything but a JSON object gives nothing, including an empty or truncated body or a top-level
// array.
std::optional<QJsonObject> parseObject(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString stringOrEmpty(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// Handles content sent as an array of parts: the "text" strings of all parts are joined in order,
// and parts without one are skipped. A non-array, or any part that is not an object, gives empty
// text.
QString joinedPartTexts(const QJsonValue& content)
{
    const auto parts = objects(content);
    if (!parts)
        return QString();
    QString text;
    for (const QJsonObject& part : *parts) {
        const QJsonValue piece = part.value(QLatin1StringView("text"));
        if (piece.isString())
            text += piece.toString();
    }
    return text;
}

} // namespace

std::optional<QList<QJsonObject>> objects(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    // One non-object element rejects the whole array, so [{"a":1}, 2] gives nothing rather than
    // one object.
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        result.append(element.toObject());
    }
    return result;
}

Expected<QString, ChatFailure> read(int status, const QByteArray& body, bool structured,
    const ChatFailureMapper& mapper, CitationBox& citations)
{
    const std::optional<QJsonObject> json = parseObject(body);
    // Non-200 replies go to the mapper even when the body is not JSON; the mapper then works from
    // the status alone.
    if (status != 200)
        return Unexpected(mapper.mapReply(status, json, structured));
    if (!json)
        return Unexpected(ChatFailure { AIError::unreadable() });
    // Some services report errors with status 200; the mapper then uses the error's own code when
    // it is a whole number, else 200.
    if (json->contains(QLatin1StringView("error")))
        return Unexpected(mapper.mapReply(200, json, structured));

    const auto choices = objects(json->value(QLatin1StringView("choices")));
    if (!choices || choices->isEmpty())
        return Unexpected(ChatFailure { AIError::unreadable() });
    const QJsonValue messageValue = choices->first().value(QLatin1StringView("message"));
    if (!messageValue.isObject())
        return Unexpected(ChatFailure { AIError::unreadable() });
    const QJsonObject message = messageValue.toObject();

    // Citations are gathered before the content is checked, so they stay in the box even when the
    // reply turns out unreadable.
    collectCitations(message.value(QLatin1StringView("annotations")), citations);

    const QJsonValue content = message.value(QLatin1StringView("content"));
    if (content.isString() && !content.toString().isEmpty())
        return content.toString();
    const QString joined = joinedPartTexts(content);
    if (!joined.isEmpty())
        return joined;
    return Unexpected(ChatFailure { AIError::unreadable() });
}

void collectCitations(const QJsonValue& annotations, CitationBox& citations)
{
    const auto entries = objects(annotations);
    if (!entries)
        return;
    for (const QJsonObject& entry : *entries) {
        const QJsonValue citationValue = entry.value(QLatin1StringView("url_citation"));
        if (!citationValue.isObject())
            continue;
        const QJsonObject citation = citationValue.toObject();
        const QString url = stringOrEmpty(citation, QLatin1StringView("url"));
        if (url.isEmpty())
            continue;
        citations.add(WebCitation { url, stringOrEmpty(citation, QLatin1StringView("title")),
            stringOrEmpty(citation, QLatin1StringView("content")), std::nullopt, std::nullopt });
    }
}

} // namespace qh::ChatReplyReader
