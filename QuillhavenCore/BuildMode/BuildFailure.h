#pragma once

#include "Model/AgentKind.h"

#include <QString>

#include <optional>

namespace qh {

// A failed run's failure in words: a message and a hint for the card, and the technical
// detail the message doesn't already say.
namespace BuildFailure {

struct Explanation {
    QString message;
    std::optional<QString> hint;
    bool operator==(const Explanation&) const = default;
};

// Whether the text says the agent session a run tried to resume no longer exists.
bool lostSession(const QString& text);

// The first row of a fixed, ordered table of phrases that the text contains (letter case
// ignored), else the last short plain problem line of the text.
Explanation explain(const QString& text, AgentKind agent);

// The failure text and the error output, without what repeats or was already shown; the
// exit code when neither says anything. At most 4000 characters, the end kept.
std::optional<QString> detail(const std::optional<QString>& failure, const QString& errors,
    const std::optional<int>& exitCode, const QString& shown);

} // namespace BuildFailure
} // namespace qh
