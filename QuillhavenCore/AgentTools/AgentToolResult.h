#pragma once

#include "Support/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// What every tool of the agent endpoint returns.
struct AgentToolResult {
    struct Part {
        enum class Kind { Text, Image };
        Kind kind = Kind::Text;
        QString text;
        QByteArray image;
        QString mimeType;

        static Part fromText(const QString& text) { return { Kind::Text, text, {}, {} }; }
        static Part fromImage(const QByteArray& bytes, const QString& mimeType)
        {
            return { Kind::Image, {}, bytes, mimeType };
        }
        bool operator==(const Part&) const = default;
    };

    QList<Part> parts;
    bool isError = false;
    std::optional<QByteArray> structuredContent; // a JSON copy of the result

    static AgentToolResult text(const QString& text) { return { { Part::fromText(text) }, false, {} }; }
    static AgentToolResult error(const QString& text) { return { { Part::fromText(text) }, true, {} }; }

    // The text, with the value as structured content; a value that can't be encoded is
    // left out and the text stays.
    template<class T>
    static AgentToolResult structured(const QString& text, const T& value)
    {
        AgentToolResult result = AgentToolResult::text(text);
        if (const auto encoded = Json::encodeValue(value))
            result.structuredContent = Json::serializeValue(*encoded);
        return result;
    }

    bool operator==(const AgentToolResult&) const = default;
};

} // namespace qh
