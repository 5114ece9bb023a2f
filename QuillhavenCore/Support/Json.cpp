/*
 * Parses JSON bytes into documents or objects and writes them back. Every parse goes through one
 * Qt parse, whose failures become a JsonError carrying Qt's message and the byte offset. The
 * public parsers then reject top-level shapes they don't take.
 */
#include "Support/Json.h"

#include <cmath>

namespace qh::Json {

namespace {

// Any JSON document at all; the callers say which shapes they take.
Expected<QJsonDocument, JsonError> parseDocument(const QByteArray& bytes)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // For example, a truncated object gives "not valid JSON (<Qt's reason> at offset 17)".
    if (parseError.error != QJsonParseError::NoError)
        return Unexpected(JsonError(QStringLiteral("not valid JSON (%1 at offset %2)")
                                        .arg(parseError.errorString())
                                        .arg(parseError.offset)));
    return document;
}

} // namespace

Expected<QJsonObject, JsonError> parseObject(const QByteArray& bytes)
{
    const auto document = parseDocument(bytes);
    if (!document)
        return Unexpected(document.error());
    // An array at the top parses but is refused here.
    if (!document->isObject())
        return Unexpected(JsonError(QStringLiteral("expected a JSON object")));
    return document->object();
}

Expected<QJsonDocument, JsonError> parseContainer(const QByteArray& bytes)
{
    auto document = parseDocument(bytes);
    // A parse failure passes through with its own message; only a parsed document of another shape
    // gets this error.
    if (document && !document->isObject() && !document->isArray())
        return Unexpected(JsonError(QStringLiteral("expected a JSON object or array")));
    return document;
}

QByteArray serialize(const QJsonObject& object, Layout layout)
{
    return QJsonDocument(object).toJson(
        layout == Layout::Compact ? QJsonDocument::Compact : QJsonDocument::Indented);
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 9007199254740992 is 2^53, the largest range where every whole number is exact in a double:
    // 3.5 fails the truncation test and 1e16 fails the bound.
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

QByteArray serializeValue(const QJsonValue& value)
{
    // Undefined has no JSON text, so it yields empty bytes.
    if (value.isUndefined())
        return QByteArray();
    // A document holds only arrays and objects: write the value inside an array and take
    // the brackets off again.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // For example, the value 42 becomes "[42]" and then "42"; the text hi becomes ["hi"] and then
    // "hi" with its quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace qh::Json
