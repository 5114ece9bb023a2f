/*
 * Writes a record's fields into one JSON object, as the counterpart of JsonReader. Each field call
 * turns the value into JSON through its JsonCodec and inserts it under its key. A JsonError from a
 * nested value is rethrown with that key added to its path.
 */
#pragma once

#include "Support/JsonContext.h"
#include "Support/JsonError.h"
#include "Support/SharedOptional.h"

#include <QJsonObject>
#include <QLatin1StringView>

#include <optional>

namespace qh {

template<class T, class Enable>
struct JsonCodec;

// Writes the fields of a record into one JSON object: required fields always, optional
// fields only when present (never as null).
class JsonWriter {
public:
    JsonWriter(QJsonObject& object, const JsonContext& context)
        : m_object(object)
        , m_context(context)
    {
    }

    const JsonContext& context() const { return m_context; }
    static constexpr bool isReading = false;

    template<class T>
    void operator()(const char* key, const T& field) const
    {
        write(key, field);
    }

    // An absent optional writes no key at all, and JsonReader reads a missing key back as absent.
    template<OptionalField O>
    void operator()(const char* key, const O& field) const
    {
        if (field)
            write(key, *field);
    }

    // The fallback only matters when reading, so the field is written even when it equals the
    // fallback.
    template<class T>
    void operator()(const char* key, const T& field, const T&) const
    {
        write(key, field);
    }

private:
    template<class T>
    void write(const char* key, const T& value) const
    {
        try {
            m_object.insert(QLatin1StringView(key), JsonCodec<T, void>::write(value, m_context));
        } catch (const JsonError& error) {
            throw error.inKey(key);
        }
    }

    QJsonObject& m_object;
    const JsonContext& m_context;
};

} // namespace qh
