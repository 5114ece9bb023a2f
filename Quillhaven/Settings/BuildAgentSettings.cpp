/*
 * Builds the Building section: a segmented control for the agent and a host holding one
 * AgentModelPicker for the current build agent. The picker and its AgentModelChoice are replaced
 * whenever the stored agent choice or the agents' revision changes. Each new choice gets the
 * program's path from Preferences before it can load a list.
 */
#include "Settings/BuildAgentSettings.h"

#include "App/Preferences.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Settings/AgentModelPicker.h"

#include <QVBoxLayout>

namespace qh {

BuildAgentSettings::BuildAgentSettings(
    Preferences& prefs, const DeckTheme& theme, AgentModelChoice::Lister lister, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_theme(theme)
    , m_lister(std::move(lister))
{
    auto* section = new SoftSection(QStringLiteral("Building"), theme, std::nullopt);
    SoftOptions agents;
    for (const AgentKind kind : Preferences::builders())
        agents.append({ agentKindWord(kind), agentDisplayName(kind), std::nullopt });
    auto* picker = new SoftSegmented(agents, theme, true);
    picker->setSelection(agentKindWord(agentOf(prefs)));
    connect(picker, &SoftSegmented::chosen, this,
        [this](const QVariant& value) { m_prefs.setBuildAgentChoice(agentKindFromWord(value.toString())); });
    section->addRow(new SoftRow(QStringLiteral("Agent"),
        QStringLiteral("The program that builds in your folders."), theme, true, picker));
    m_pickerHost = new QWidget;
    auto* hostLayout = new QVBoxLayout(m_pickerHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    section->addRow(m_pickerHost);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
    // Both the segment and the picker follow the stored choice, whether it changed here or
    // elsewhere.
    connect(&prefs, &Preferences::buildAgentChoiceChanged, this, [this, picker] {
        picker->setSelection(agentKindWord(agentOf(m_prefs)));
        rebuildPicker();
    });
    connect(&prefs, &Preferences::agentRevisionChanged, this, &BuildAgentSettings::rebuildPicker);
    rebuildPicker();
}

AgentKind BuildAgentSettings::agentOf(const Preferences& prefs)
{
    // Without a stored choice the build agent is Claude Code.
    if (const auto chosen = prefs.buildAgentChoice())
        return *chosen;
    return AgentKind::ClaudeCode;
}

void BuildAgentSettings::rebuildPicker()
{
    // Deleting the old picker also deletes the choice it owns, together with any pending load;
    // deleting a null QPointer does nothing.
    delete m_picker;
    const AgentKind agent = agentOf(m_prefs);
    Preferences* prefs = &m_prefs;
    // The choice reads and writes this agent's model in the build models map, which is keyed by
    // the agent's word.
    auto* choice = new AgentModelChoice(
        agent, true, [prefs, agent] { return prefs->buildModels().value(agentKindWord(agent)); },
        [prefs, agent](const QString& model) { prefs->setBuildModel(agent, model); }, m_lister);
    m_picker = new AgentModelPicker(choice, m_theme);
    // When models change elsewhere, the choice re-announces them so the picker redraws. Using the
    // picker as context ends the connection when it is replaced.
    connect(&m_prefs, &Preferences::buildModelsChanged, m_picker, [choice] { Q_EMIT choice->changed(); });
    m_pickerHost->layout()->addWidget(m_picker);
    const QPointer<AgentModelChoice> target(choice);
    // The path arrives later. The QPointer drops it if the choice was replaced and deleted
    // meanwhile.
    m_prefs.lookUpBuildPath(agent, choice, [target](const std::optional<QString>& path) {
        if (target)
            target->setBinary(path);
    });
}

} // namespace qh
