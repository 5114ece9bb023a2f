#pragma once

#include "Controls/SoftOption.h"

#include <QString>

namespace qh {

class Preferences;

// Where cards come from, as the Model pane's picker shows it: "openRouter", an agent
// program's word, or "custom". It is no setting of its own but read from, and written
// to, the agent program choice and the chat-completions service.
namespace ModelBackend {

// The five choices, OpenRouter first, then the agent programs, then Custom.
SoftOptions options();

// The chosen agent program's word while one is chosen; else "custom" or "openRouter".
QString read(const Preferences& prefs);

// An agent's word chooses that program and leaves the service as it is; anything else
// clears the program and chooses the custom endpoint for "custom", OpenRouter otherwise.
void write(Preferences& prefs, const QString& backend);

// The choices of the two OpenRouter model dropdowns: every preset, then the current
// identifier as "Custom model" when no preset has it.
SoftOptions modelOptions(const QString& current);

// The note of the preset with that identifier; nothing for another identifier.
std::optional<QString> presetNote(const QString& id);

// A typed model identifier with spaces and tabs taken off both ends (line breaks stay:
// a field of one line holds none).
QString trimmedModelID(const QString& typed);

// How many catalogue models "Browse" lists at most.
inline constexpr int browseLimit = 120;

} // namespace ModelBackend
} // namespace qh
