/*
 * Turns a JSON reply object, which may be incomplete while streaming, into a list of preview
 * cards. listFrom reads the "cards" array and cardOf reads each entry, filling only the fields
 * that arrive with the expected JSON type. The static helpers normalise each field: kind through
 * the loose card-kind parser, title through tidyTitle, and body and door labels through
 * Text::collapse.
 */
#include "Dealing/PartialCard.h"

#include "Support/Text.h"

#include <QJsonArray>

#include <algorithm>

namespace qh {
namespace {

std::optional<QString> stringMember(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // Missing keys and non-string values both count as absent.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool isListOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // Every element must be an object. One non-object entry makes the whole list count as
    // unusable, and an empty array passes.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); });
}

PartialCard cardOf(const QJsonObject& object)
{
    PartialCard card;
    if (const auto type = stringMember(object, QLatin1StringView("type")))
        card.kind = PartialCard::kindFrom(*type);
    if (const auto title = stringMember(object, QLatin1StringView("title")))
        card.title = PartialCard::titleFrom(*title);
    if (const auto body = stringMember(object, QLatin1StringView("body")))
        card.body = PartialCard::bodyFrom(*body);
    // Assigned directly, so a kicker that is absent or not a string clears the field.
    card.kicker = stringMember(object, QLatin1StringView("kicker"));
    const QJsonValue doors = object.value(QLatin1StringView("doors"));
    if (isListOfObjects(doors)) {
        for (const QJsonValue& door : doors.toArray()) {
            const QJsonObject fields = door.toObject();
            const QJsonValue label = fields.value(QLatin1StringView("label"));
            // A door is kept only once its label is a string and an "op" key exists, whatever the
            // op's value.
            if (label.isString() && fields.contains(QLatin1StringView("op")))
                card.doors.append(PartialCard::doorFrom(label.toString()));
        }
    }
    return card;
}

} // namespace

QList<PartialCard> PartialCard::listFrom(const QJsonObject& reply)
{
    const QJsonValue cards = reply.value(QLatin1StringView("cards"));
    // Returns no cards when "cards" is missing, not an array, or has any non-object entry.
    if (!isListOfObjects(cards))
        return {};
    QList<PartialCard> list;
    for (const QJsonValue& card : cards.toArray())
        list.append(cardOf(card.toObject()));
    return list;
}

std::optional<CardKind> PartialCard::kindFrom(const QString& type)
{
    return cardKindFromLoose(type);
}

std::optional<QString> PartialCard::titleFrom(const QString& title)
{
    QString tidy = Text::tidyTitle(title);
    // A title that tidies to empty counts as no title.
    if (tidy.isEmpty())
        return std::nullopt;
    return tidy;
}

QString PartialCard::bodyFrom(const QString& body)
{
    return Text::collapse(body);
}

QString PartialCard::doorFrom(const QString& label)
{
    return Text::collapse(label);
}

} // namespace qh
