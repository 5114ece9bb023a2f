/*
 * Builds the JSON schemas of the reply records from a few small builders. objectSchema marks every
 * listed property as required and forbids any others, so an optional member is written as a
 * string-or-null type rather than left out. The door, source reference and card schemas are shared
 * by the public schemas. cardKind takes its allowed words from cardKindWords.
 */
#include "Dealing/Schemas.h"

#include "Model/CardKind.h"

#include <QJsonArray>

#include <initializer_list>
#include <utility>

namespace qh::Prompts {
namespace {

using Property = std::pair<const char*, QJsonValue>;

// The required list keeps the order the properties were given in, and a duplicated name would
// appear twice in it.
QJsonObject objectSchema(std::initializer_list<Property> properties)
{
    QJsonObject byName;
    QJsonArray required;
    for (const auto& [name, schema] : properties) {
        byName.insert(QLatin1StringView(name), schema);
        required.append(QLatin1StringView(name));
    }
    return QJsonObject { { "type", "object" }, { "properties", byName }, { "required", required },
        { "additionalProperties", false } };
}

QJsonObject text()
{
    return QJsonObject { { "type", "string" } };
}

QJsonObject flag()
{
    return QJsonObject { { "type", "boolean" } };
}

// Lets a member be present but null, since objectSchema gives no way to leave a member out.
QJsonObject textOrNull()
{
    return QJsonObject { { "type", QJsonArray { "string", "null" } } };
}

QJsonObject listOf(const QJsonObject& items)
{
    return QJsonObject { { "type", "array" }, { "items", items } };
}

// The words of the card kinds in declaration order, so a new kind enters the schema.
QJsonObject cardKind()
{
    QJsonArray words;
    for (const auto& [kind, word] : cardKindWords)
        words.append(QLatin1StringView(word));
    return QJsonObject { { "type", "string" }, { "enum", words } };
}

QJsonObject doorSchema()
{
    return objectSchema({ { "label", text() }, { "op", text() } });
}

QJsonObject sourceRefSchema()
{
    return objectSchema({ { "url", text() }, { "title", text() }, { "claim", text() } });
}

QJsonObject cardSchema()
{
    // The body is a plain string here, while kicker and source may be null. The card's type must
    // be one of the card kind words.
    return objectSchema({ { "type", cardKind() }, { "title", text() }, { "body", text() },
        { "kicker", textOrNull() }, { "source", textOrNull() }, { "doors", listOf(doorSchema()) },
        { "ends", flag() }, { "sources", listOf(sourceRefSchema()) } });
}

} // namespace

QJsonObject cardsSchema()
{
    // The schema sets no limit on the number of cards; cards() enforces maxCards when parsing.
    return objectSchema({ { "deckTitle", textOrNull() }, { "cards", listOf(cardSchema()) } });
}

QJsonObject doorsSchema()
{
    return objectSchema({ { "doors", listOf(doorSchema()) } });
}

QJsonObject textSchema()
{
    return objectSchema({ { "text", text() }, { "sources", listOf(sourceRefSchema()) } });
}

QJsonObject landingSchema()
{
    return objectSchema({ { "title", text() }, { "kind", text() }, { "markdown", text() } });
}

QJsonObject bridgeSchema()
{
    // The schema allows any number of cards, although bridge() reads only the first.
    return objectSchema(
        { { "found", flag() }, { "from", text() }, { "to", text() }, { "cards", listOf(cardSchema()) } });
}

} // namespace qh::Prompts
