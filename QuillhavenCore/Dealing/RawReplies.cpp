/*
 * Reads and writes the door records found in model replies. Reading accepts either a bare string
 * or an object whose label and operation may appear under several member names.
 */
#include "Dealing/RawReplies.h"

namespace qh {
namespace {

// Returns the value of the first listed key that holds a string. Keys that are missing or hold
// another type are skipped, and nothing is returned when no key qualifies.
std::optional<QString> firstString(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue value = object.value(QLatin1StringView(key));
        if (value.isString())
            return value.toString();
    }
    return std::nullopt;
}

} // namespace

QJsonValue JsonCodec<RawDoor>::write(const RawDoor& door, const JsonContext&)
{
    QJsonObject object { { "label", door.label } };
    // An absent operation is left out of the object rather than written as null.
    if (door.op)
        object.insert(QStringLiteral("op"), *door.op);
    return object;
}

RawDoor JsonCodec<RawDoor>::read(const QJsonValue& value, const JsonContext&)
{
    if (value.isString())
        return RawDoor { value.toString(), std::nullopt };
    if (!value.isObject())
        detail::throwWrongType(value, "a door (text or an object)");
    const QJsonObject object = value.toObject();
    // An object with no string label gets an empty label, and cleanDoors later drops doors with
    // empty labels.
    return RawDoor { firstString(object, { "label", "text" }).value_or(QString()),
        firstString(object, { "op", "reasoningOperation", "operation" }) };
}

} // namespace qh
