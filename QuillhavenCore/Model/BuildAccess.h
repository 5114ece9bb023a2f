#pragma once

#include "Model/AgentKind.h"
#include "Support/EnumCodec.h"

#include <QList>

namespace qh {

// How much a coding agent may do in the workspace folder. An unknown stored word reads
// as the most restricted level.
enum class BuildAccess {
    Edit, // edit files only; commands and the web are asked for on a card
    Commands, // edit files and run commands inside the folder
    Full, // no sandbox at all
};

inline constexpr std::pair<BuildAccess, const char*> buildAccessWords[] = {
    { BuildAccess::Edit, "edit" },
    { BuildAccess::Commands, "commands" },
    { BuildAccess::Full, "full" },
};

template<>
inline constexpr EnumCodec<BuildAccess> enumCodec<BuildAccess> { buildAccessWords, BuildAccess::Edit };

QList<BuildAccess> allBuildAccesses();

// The stored word, also the level's identity.
QString buildAccessWord(BuildAccess access);

// The level whose stored word is exactly the text, or nothing.
std::optional<BuildAccess> buildAccessFromWord(QStringView word);

QString buildAccessName(BuildAccess access);
QString buildAccessBlurb(BuildAccess access);

// The levels offered for an agent, most restricted first. Codex and Gemini CLI cannot
// enforce editing without commands, so they are not offered the edit-only level.
QList<BuildAccess> buildAccessOptions(AgentKind agent);

} // namespace qh
