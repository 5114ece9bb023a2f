/*
 * Reads the raw card members out of a completed reply object without tidying any strings. listFrom
 * first checks that "cards" is an array holding only objects, then fieldsOf takes each member only
 * when it is a string, so a missing, null or non-string member stays absent. Door labels are
 * gathered the same way, and only when "doors" itself holds objects only.
 */
#include "Dealing/PartialCardFields.h"

#include <QJsonArray>

#include <algorithm>

namespace qh {
namespace {

// Missing keys, nulls, numbers and nested values all give nothing; for example "title": 3 leaves
// title absent.
std::optional<QString> stringMember(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// An empty array passes because all_of holds over no elements, while one non-object element, such
// as a string, rejects the whole array.
bool isListOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); });
}

PartialCardFields fieldsOf(const QJsonObject& card)
{
    PartialCardFields fields;
    fields.type = stringMember(card, QLatin1StringView("type"));
    fields.title = stringMember(card, QLatin1StringView("title"));
    fields.body = stringMember(card, QLatin1StringView("body"));
    fields.kicker = stringMember(card, QLatin1StringView("kicker"));
    const QJsonValue doors = card.value(QLatin1StringView("doors"));
    if (isListOfObjects(doors)) {
        for (const QJsonValue& door : doors.toArray()) {
            const QJsonObject object = door.toObject();
            const QJsonValue label = object.value(QLatin1StringView("label"));
            // Only the presence of "op" is checked, so its value may be anything, even null.
            if (label.isString() && object.contains(QLatin1StringView("op")))
                fields.doorLabels.append(label.toString());
        }
    }
    return fields;
}

} // namespace

QList<PartialCardFields> PartialCardFields::listFrom(const QJsonObject& reply)
{
    const QJsonValue cards = reply.value(QLatin1StringView("cards"));
    // A single non-object card empties the whole result instead of being skipped.
    if (!isListOfObjects(cards))
        return {};
    QList<PartialCardFields> list;
    for (const QJsonValue& card : cards.toArray())
        list.append(fieldsOf(card.toObject()));
    return list;
}

} // namespace qh
