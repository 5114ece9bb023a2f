#pragma once

#include "Support/JsonContext.h"
#include "Support/JsonError.h"
#include "Support/SharedOptional.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>

#include <optional>

namespace qh {

template<class T, class Enable>
struct JsonCodec;

// Reads the fields of one JSON object into a record, strictly: a required key that is
// missing or null, or any value of the wrong type, throws JsonError naming the key.
// Unknown keys are ignored.
class JsonReader {
public:
    JsonReader(const QJsonObject& object, const JsonContext& context)
        : m_object(object)
        , m_context(context)
    {
    }

    const JsonContext& context() const { return m_context; }
    const QJsonObject& object() const { return m_object; }
    static constexpr bool isReading = true;

    // A required field.
    template<class T>
    void operator()(const char* key, T& field) const
    {
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            throw JsonError(QStringLiteral("missing")).inKey(key);
        field = readValue<T>(key, value);
    }

    // An optional field: missing or null reads as absent.
    template<OptionalField O>
    void operator()(const char* key, O& field) const
    {
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            field.reset();
        else
            field = readValue<typename O::value_type>(key, value);
    }

    // A field that older records may lack: missing or null reads as fallback.
    template<class T>
    void operator()(const char* key, T& field, const T& fallback) const
    {
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            field = fallback;
        else
            field = readValue<T>(key, value);
    }

private:
    template<class T>
    T readValue(const char* key, const QJsonValue& value) const
    {
        try {
            return JsonCodec<T, void>::read(value, m_context);
        } catch (const JsonError& error) {
            throw error.inKey(key);
        }
    }

    const QJsonObject& m_object;
    const JsonContext& m_context;
};

} // namespace qh
