#pragma once

#include "Model/BuildStep.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// One of the ten tools a running agent can call on this program, by its raw name.
class AgentTool {
public:
    enum Case {
        LookAtPage,
        ShowPage,
        ReadCanvas,
        AskPerson,
        QueryWorkspace,
        AttachToCard,
        ReadGoal,
        DealMany,
        ProposeChanges,
        Approve,
    };

    // The name the tools are served under; Claude Code shows them as "mcp__quillhaven__…".
    static constexpr const char* server = "quillhaven";

    constexpr AgentTool(Case value)
        : m_value(value)
    {
    }

    // The catalogue, in the order the tools are listed.
    static const QList<AgentTool>& allCases();
    // Exactly a raw name such as "look_at_page".
    static std::optional<AgentTool> fromRawName(const QString& name);
    // A name as Claude Code reports it, "mcp__quillhaven__" and the raw name; nothing else.
    static std::optional<AgentTool> fromQualified(const QString& name);

    Case value() const { return m_value; }
    QString rawName() const;
    QString title() const;
    // The published definition: name, title, description, input schema, hints.
    QJsonObject definition() const;
    // The schema of a card as an agent drafts it.
    static QJsonObject draftSchema();

    // The step that tells one call of this tool on the run's card.
    BuildStep step(
        const QJsonObject& input, const QString& id, const QString& folder, const QDateTime& now) const;

    bool operator==(const AgentTool&) const = default;

private:
    Case m_value;
};

} // namespace qh
