#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace qh {

// Turns the unfinished text of a streamed JSON reply into a complete JSON text by closing
// what is still open. A string still being written is dropped whole (it is shown only once
// its closing quote has arrived) and a bare number or word at the end is dropped too,
// because it may still grow.
namespace PartialJson {

// The completed text, or nothing when the text holds no "{". The result is not always
// valid JSON (text that is not a prefix of JSON stays broken).
std::optional<QString> complete(QStringView text);

// The completion read as a JSON object, or nothing when there is none or it is not valid.
std::optional<QJsonObject> parse(QStringView text);

} // namespace PartialJson
} // namespace qh
