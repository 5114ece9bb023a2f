#include "Support/Json.h"

namespace qh::Json {

Expected<QJsonObject, JsonError> parseObject(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Unexpected(JsonError(QStringLiteral("not valid JSON (%1 at offset %2)")
                                        .arg(parseError.errorString())
                                        .arg(parseError.offset)));
    if (!document.isObject())
        return Unexpected(JsonError(QStringLiteral("expected a JSON object")));
    return document.object();
}

QByteArray serialize(const QJsonObject& object, Layout layout)
{
    return QJsonDocument(object).toJson(
        layout == Layout::Compact ? QJsonDocument::Compact : QJsonDocument::Indented);
}

} // namespace qh::Json
