#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// The one way tool arguments and proposed changes are read out of a JSON object. Lenient
// about types: a value of the wrong kind reads as missing.
namespace ToolArguments {

// The string trimmed at both ends; nothing when missing, not a string or blank.
std::optional<QString> string(const QJsonObject& object, const QString& key);

// A JSON number cut toward zero (finite, below 2^63 in size), or a string of an optional
// sign and digits only; nothing otherwise.
std::optional<qint64> integer(const QJsonObject& object, const QString& key);

// True only for the JSON boolean true.
bool boolean(const QJsonObject& object, const QString& key);

// The strings of an array, in order, trimmed of spaces and tabs; blank ones dropped.
QList<QString> strings(const QJsonObject& object, const QString& key);

} // namespace ToolArguments
} // namespace qh
