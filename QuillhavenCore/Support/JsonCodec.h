#pragma once

#include "Support/EnumCodec.h"
#include "Support/JsonContext.h"
#include "Support/JsonError.h"
#include "Support/UuidMap.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <type_traits>

namespace qh {

class JsonReader;
class JsonWriter;

// How one type is written to and read from a JSON value. Reading is strict: a value of
// the wrong JSON type is an error, never a silent default. Writing refuses what JSON
// cannot hold (non-finite numbers). Both throw JsonError; Json::decode and Json::encode
// turn that into a value at the boundary.
//
// Records take part by declaring their fields once:
//     template<class V> void describe(V& v) { v("id", id); v("label", label); ... }
// A std::optional field is optional in JSON (written only when present, missing or
// null reads as absent); every other field is required (null counts as missing).
template<class T, class Enable = void>
struct JsonCodec;

namespace detail {
template<class T>
concept JsonRecord = requires(T& value, JsonReader& reader)
{
    value.describe(reader);
};

// An enumeration stored as words: one that has its enumCodec.
template<class T>
concept JsonEnum = std::is_enum_v<T> && !enumCodec<T>.words().empty();

template<class T>
struct IsOptional : std::false_type {
};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type {
};

[[noreturn]] void throwWrongType(const QJsonValue& value, const char* expected);
} // namespace detail

template<>
struct JsonCodec<QString> {
    static QJsonValue write(const QString& value, const JsonContext&) { return value; }
    static QString read(const QJsonValue& value, const JsonContext&)
    {
        if (!value.isString())
            detail::throwWrongType(value, "text");
        return value.toString();
    }
};

template<>
struct JsonCodec<bool> {
    static QJsonValue write(bool value, const JsonContext&) { return value; }
    static bool read(const QJsonValue& value, const JsonContext&)
    {
        if (!value.isBool())
            detail::throwWrongType(value, "a flag");
        return value.toBool();
    }
};

template<>
struct JsonCodec<qint64> {
    static QJsonValue write(qint64 value, const JsonContext&) { return value; }
    static qint64 read(const QJsonValue& value, const JsonContext&);
};

template<>
struct JsonCodec<int> {
    static QJsonValue write(int value, const JsonContext&) { return value; }
    static int read(const QJsonValue& value, const JsonContext&);
};

template<>
struct JsonCodec<double> {
    static QJsonValue write(double value, const JsonContext&);
    static double read(const QJsonValue& value, const JsonContext&);
};

template<>
struct JsonCodec<QUuid> {
    static QJsonValue write(const QUuid& value, const JsonContext&);
    static QUuid read(const QJsonValue& value, const JsonContext&);
};

template<>
struct JsonCodec<QDateTime> {
    static QJsonValue write(const QDateTime& value, const JsonContext& context);
    static QDateTime read(const QJsonValue& value, const JsonContext& context);
};

template<detail::JsonEnum E>
struct JsonCodec<E> {
    static QJsonValue write(E value, const JsonContext&) { return enumCodec<E>.encode(value); }
    static E read(const QJsonValue& value, const JsonContext&)
    {
        if (!value.isString())
            detail::throwWrongType(value, "text");
        const QString word = value.toString();
        if (auto decoded = enumCodec<E>.decode(word))
            return *decoded;
        throw JsonError(QStringLiteral("unknown value \"%1\"").arg(word));
    }
};

template<class T>
struct JsonCodec<QList<T>> {
    static QJsonValue write(const QList<T>& list, const JsonContext& context)
    {
        QJsonArray array;
        for (const T& element : list)
            array.append(JsonCodec<T>::write(element, context));
        return array;
    }
    static QList<T> read(const QJsonValue& value, const JsonContext& context)
    {
        if (!value.isArray())
            detail::throwWrongType(value, "a list");
        const QJsonArray array = value.toArray();
        QList<T> list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                list.append(JsonCodec<T>::read(array.at(i), context));
            } catch (const JsonError& error) {
                throw error.atIndex(i);
            }
        }
        return list;
    }
};

// Maps keyed by text are JSON objects.
template<class T>
struct JsonCodec<QMap<QString, T>> {
    static QJsonValue write(const QMap<QString, T>& map, const JsonContext& context)
    {
        QJsonObject object;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            object.insert(it.key(), JsonCodec<T>::write(it.value(), context));
        return object;
    }
    static QMap<QString, T> read(const QJsonValue& value, const JsonContext& context)
    {
        if (!value.isObject())
            detail::throwWrongType(value, "an object");
        const QJsonObject object = value.toObject();
        QMap<QString, T> map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            try {
                map.insert(it.key(), JsonCodec<T>::read(it.value(), context));
            } catch (const JsonError& error) {
                throw error.inKey(it.key());
            }
        }
        return map;
    }
};

// Maps keyed by UUID are one array alternating key and value: [id, value, id, value, …].
// Entries are written in key order so the same map always gives the same bytes.
template<class T>
struct JsonCodec<UuidMap<T>> {
    static QJsonValue write(const UuidMap<T>& map, const JsonContext& context)
    {
        QJsonArray array;
        for (const QUuid& id : map.sortedKeys()) {
            array.append(JsonCodec<QUuid>::write(id, context));
            array.append(JsonCodec<T>::write(*map.find(id), context));
        }
        return array;
    }
    static UuidMap<T> read(const QJsonValue& value, const JsonContext& context)
    {
        if (!value.isArray())
            detail::throwWrongType(value, "a list alternating keys and values");
        const QJsonArray array = value.toArray();
        if (array.size() % 2 != 0)
            throw JsonError(QStringLiteral("a key without a value (odd number of elements)"));
        UuidMap<T> map;
        map.reserve(array.size() / 2);
        for (qsizetype i = 0; i < array.size(); i += 2) {
            try {
                const QUuid id = JsonCodec<QUuid>::read(array.at(i), context);
                map.insert(id, JsonCodec<T>::read(array.at(i + 1), context));
            } catch (const JsonError& error) {
                throw error.atIndex(i);
            }
        }
        return map;
    }
};

} // namespace qh

#include "Support/JsonReader.h"
#include "Support/JsonWriter.h"

namespace qh {

namespace detail {
// What every record's codec does, through describe(). Small records use it inline; a
// large one hides it behind JsonCodecCompiledOnce.
template<class T>
struct RecordCodec {
    static QJsonValue write(const T& value, const JsonContext& context)
    {
        QJsonObject object;
        JsonWriter writer(object, context);
        // describe() only reads the fields when handed a writer.
        const_cast<T&>(value).describe(writer);
        return object;
    }
    static T read(const QJsonValue& value, const JsonContext& context)
    {
        if (!value.isObject())
            detail::throwWrongType(value, "an object");
        const QJsonObject object = value.toObject();
        JsonReader reader(object, context);
        T record {};
        record.describe(reader);
        return record;
    }
};
} // namespace detail

template<detail::JsonRecord T>
struct JsonCodec<T> : detail::RecordCodec<T> {
};

// The codec of a large record, compiled once in a source of the record's own instead of
// in every source that reads or writes one (in a source that holds cards, compiling
// the card's codec took most of the time). The record's header declares, right after
// the record:
//     template<>
//     struct JsonCodec<Card> : JsonCodecCompiledOnce<Card> {
//     };
//     extern template struct JsonCodecCompiledOnce<Card>;
// and its codec source includes "Support/JsonCodecCompiledOnce.h" and says
//     template struct JsonCodecCompiledOnce<Card>;
// The definitions are seen only by codec sources, and the extern declaration keeps a
// codec source from compiling another record's codec again (a deck's holds cards).
template<class T>
struct JsonCodecCompiledOnce {
    static QJsonValue write(const T& value, const JsonContext& context);
    static T read(const QJsonValue& value, const JsonContext& context);
};

} // namespace qh
