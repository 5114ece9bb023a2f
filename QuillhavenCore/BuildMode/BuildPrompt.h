#pragma once

#include "Model/BuildVariant.h"
#include "Model/Project.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

// The texts every build run hands its agent: the standing system text, the message (the
// instruction with material from the canvas) and the schema of the report it ends with.
namespace BuildPrompt {

// The standing system text: how to behave inside the canvas and how to report.
const QString& base();

// The system text, with the paragraph on this program's tools when the run gets them.
QString guidance(bool tools);

// The report schema, and the same as compact JSON with keys sorted at every level.
const QJsonObject& schema();
const QString& schemaText();

// The instruction alone, or followed by the separator and the brief.
QString message(const QString& instruction, const QString& brief);

// The canvas context of a build from a card, with any request material after it.
QString brief(const Project& project, const std::optional<QUuid>& from, const QString& instruction,
    const std::optional<QString>& extra, const std::optional<BuildVariant>& lane,
    const std::optional<QString>& folder, const std::optional<QUuid>& doorID);

} // namespace BuildPrompt
} // namespace qh
