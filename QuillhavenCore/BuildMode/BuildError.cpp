/*
 * Turns a BuildError into the sentence the person reads, worded by its kind; only the
 * not-installed case names the agent, and only the folder and start cases insert the detail.
 */
#include "BuildMode/BuildError.h"

namespace qh {

QString BuildError::message() const
{
    switch (m_kind) {
    case Kind::NotInstalled:
        return agentDisplayName(m_agent) + QStringLiteral(" isn't installed on this computer.");
    case Kind::FolderMissing:
        return QStringLiteral("The folder ") + m_detail + QStringLiteral(" isn't there any more.");
    case Kind::CouldNotStart:
        return QStringLiteral("Couldn't start: ") + m_detail;
    case Kind::EditOnlyUnsupported:
        return QStringLiteral("Codex cannot enforce editing without commands. Choose command access "
                              "explicitly before building.");
    case Kind::Unsupported:
        return QStringLiteral("Only Claude Code and Codex can build.");
    }
    // Reached only for a kind value outside the enumerators, which gives an empty message.
    return {};
}

} // namespace qh
