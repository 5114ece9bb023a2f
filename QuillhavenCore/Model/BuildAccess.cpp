/*
 * Gives each access level its stored word, its name and blurb for the person, and the levels
 * offered per agent. Name and blurb put the edit-only text after the switch, so any value that no
 * case matches also reads as the edit-only level.
 */
#include "Model/BuildAccess.h"

namespace qh {

QList<BuildAccess> allBuildAccesses()
{
    return { BuildAccess::Edit, BuildAccess::Commands, BuildAccess::Full };
}

QString buildAccessWord(BuildAccess access)
{
    return enumCodec<BuildAccess>.encode(access);
}

std::optional<BuildAccess> buildAccessFromWord(QStringView word)
{
    return enumCodec<BuildAccess>.exact(word);
}

QString buildAccessName(BuildAccess access)
{
    switch (access) {
    case BuildAccess::Edit:
        // Edit breaks out of the switch to share the fallback text below.
        break;
    case BuildAccess::Commands:
        return QStringLiteral("Edit and run commands");
    case BuildAccess::Full:
        return QStringLiteral("Full access");
    }
    return QStringLiteral("Edit files");
}

QString buildAccessBlurb(BuildAccess access)
{
    switch (access) {
    case BuildAccess::Edit:
        break;
    case BuildAccess::Commands:
        return QStringLiteral(
            "Changes files and runs commands like installs, builds and tests, inside the folder.");
    case BuildAccess::Full:
        return QStringLiteral("No sandbox and no limits. Only for folders and agents you trust completely.");
    }
    return QStringLiteral(
        "Changes files in the folder. Before it runs a command or uses the web, it asks you on a card.");
}

// Only the first agent kind gets the edit-only level; every other agent starts at Commands.
QList<BuildAccess> buildAccessOptions(AgentKind agent)
{
    if (agent == AgentKind::ClaudeCode)
        return allBuildAccesses();
    return { BuildAccess::Commands, BuildAccess::Full };
}

} // namespace qh
