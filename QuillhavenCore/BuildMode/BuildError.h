/*
 * Holds why a run couldn't start as a kind, an optional path or reason, and an agent. The full
 * constructor is private, so the static factories are the only way to set these fields.
 */
#pragma once

#include "Model/AgentKind.h"

#include <QString>

namespace qh {

// Why a run could not be started. The message is what the person reads.
class BuildError {
public:
    enum class Kind { NotInstalled, FolderMissing, CouldNotStart, EditOnlyUnsupported, Unsupported };

    BuildError() = default;
    static BuildError notInstalled(AgentKind agent) { return BuildError(Kind::NotInstalled, {}, agent); }
    static BuildError folderMissing(const QString& path) { return BuildError(Kind::FolderMissing, path); }
    static BuildError couldNotStart(const QString& reason) { return BuildError(Kind::CouldNotStart, reason); }
    static BuildError editOnlyUnsupported() { return BuildError(Kind::EditOnlyUnsupported); }
    static BuildError unsupported() { return BuildError(Kind::Unsupported); }

    Kind kind() const { return m_kind; }
    // The path, the reason, or empty.
    const QString& detail() const { return m_detail; }
    QString message() const;

    bool operator==(const BuildError&) const = default;

private:
    // Only the not-installed factory passes an agent; the others keep Claude Code. Equality
    // compares all three fields, so agents can differ only on that kind.
    explicit BuildError(Kind kind, QString detail = {}, AgentKind agent = AgentKind::ClaudeCode)
        : m_kind(kind)
        , m_detail(std::move(detail))
        , m_agent(agent)
    {
    }

    Kind m_kind = Kind::CouldNotStart;
    QString m_detail;
    AgentKind m_agent = AgentKind::ClaudeCode;
};

} // namespace qh
