#pragma once

#include "Model/Card.h"
#include "Support/Json.h"

#include <QJsonValue>

#include <optional>

namespace qh {

// The revision of a card: a digest of what the card means (its words, kind and origin,
// the person's marks, its scope and place in the tree, its sources, the outcome of its
// build run and the person's answer to an agent), leaving out layout, doors, timestamps
// and bookkeeping. Digests are SHA-256 over canonical JSON (keys sorted, no white space,
// dates in seconds since 1970), written as 64 lower-case hexadecimal digits.
namespace CardRevision {

QString of(const Card& card);

// The text that the build run contributes to its card's revision.
QString buildSummary(const BuildRun& run);

QString digest(const QJsonValue& value);

template<class T>
QString digestOf(const T& value)
{
    const auto encoded = Json::encodeValue(value, JsonContext { DateStyle::SecondsSince1970 });
    return encoded ? digest(*encoded) : digest(QJsonValue(QJsonValue::Undefined));
}

// An absent value is digested as JSON null.
template<class T>
QString digestOf(const std::optional<T>& value)
{
    return value ? digestOf(*value) : digest(QJsonValue(QJsonValue::Null));
}

// The canonical bytes behind a digest; nothing for a value that cannot be written.
QByteArray canonicalJson(const QJsonValue& value);

// For tests: how many card revisions are remembered.
qsizetype cachedRevisionCount();

} // namespace CardRevision
} // namespace qh
