#pragma once

#include "Support/Expected.h"
#include "Support/JsonCodec.h"

#include <QByteArray>
#include <QJsonDocument>

#include <optional>

namespace qh {

// The one way values become JSON bytes and back. Keys come out sorted; the container
// picks compact or indented text and the date style.
namespace Json {

enum class Layout { Compact, Indented };

// Parses bytes into a JSON object; anything else (not JSON, an array at the top) fails.
Expected<QJsonObject, JsonError> parseObject(const QByteArray& bytes);

// Parses bytes whose top level is an object or an array; anything else fails.
Expected<QJsonDocument, JsonError> parseContainer(const QByteArray& bytes);

QByteArray serialize(const QJsonObject& object, Layout layout = Layout::Compact);

// A JSON number that is a whole number within the exact range of a double, or nothing.
std::optional<qint64> integer(const QJsonValue& value);

// Any value written alone and compact, as it would stand inside a document (a string
// with its quotes, a number as a number); nothing for an undefined value.
QByteArray serializeValue(const QJsonValue& value);

template<class T>
Expected<T, JsonError> decodeValue(const QJsonValue& value, const JsonContext& context = {})
{
    try {
        return JsonCodec<T>::read(value, context);
    } catch (const JsonError& error) {
        return Unexpected(error);
    }
}

template<class T>
Expected<T, JsonError> decode(const QByteArray& bytes, const JsonContext& context = {})
{
    auto object = parseObject(bytes);
    if (!object)
        return Unexpected(object.error());
    return decodeValue<T>(QJsonValue(*object), context);
}

template<class T>
Expected<QJsonValue, JsonError> encodeValue(const T& value, const JsonContext& context = {})
{
    try {
        return JsonCodec<T>::write(value, context);
    } catch (const JsonError& error) {
        return Unexpected(error);
    }
}

template<class T>
Expected<QByteArray, JsonError> encode(
    const T& value, const JsonContext& context = {}, Layout layout = Layout::Compact)
{
    auto encoded = encodeValue(value, context);
    if (!encoded)
        return Unexpected(encoded.error());
    if (!encoded->isObject())
        return Unexpected(JsonError(QStringLiteral("only objects can be written as a document")));
    return serialize(encoded->toObject(), layout);
}

} // namespace Json
} // namespace qh
